/*
 * Converts dialog-template units to pixels from a font's measured metrics, and finds the screen
 * point that template positions start from. The constructor measures the font once; x, y and rect
 * then scale through mulDiv.
 */
#include "settings/DialogUnits.h"

#include <QFontMetrics>
#include <QMainWindow>

#include <cstdint>
#include <cstdlib>

namespace tarvu {

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    baseX_ = qMax(1, (width / 26 + 1) / 2); // the average over 52 letters, rounded
    baseY_ = qMax(1, metrics.height());
}

QPoint dialogOrigin(QWidget* owner, QPoint offset) {
    QWidget* client = owner;
    if (auto* window = qobject_cast<QMainWindow*>(owner); window && window->centralWidget())
        client = window->centralWidget();
    return client ? client->mapToGlobal(offset) : offset;
}

int DialogUnits::mulDiv(int a, int b, int c) {
    if (c == 0)
        return -1;
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    const std::int64_t half = std::llabs(c) / 2;
    // The magnitude is rounded first and the sign applied after, so halves go away from zero:
    // mulDiv(-5, 7, 4) is -((35 + 2) / 4) = -9. A zero divisor gives -1.
    const bool negative = (product < 0) != (c < 0);
    const std::int64_t magnitude = (std::llabs(product) + half) / std::llabs(c);
    return static_cast<int>(negative ? -magnitude : magnitude);
}

} // namespace tarvu
