#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>

class QWidget;

namespace tarvu {

// Dialog templates give positions in dialog units: a quarter of the dialog font's average
// character width across, an eighth of its height down. The conversion follows the platform the
// templates were written for, so the layouts come out as they were drawn.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);

    int baseX() const { return baseX_; }
    int baseY() const { return baseY_; }

    int x(int units) const { return mulDiv(units, baseX_, 4); }
    int y(int units) const { return mulDiv(units, baseY_, 8); }
    QRect rect(int left, int top, int width, int height) const { return QRect(x(left), y(top), x(width), y(height)); }

    // a * b / c rounded to the nearest integer, halves away from zero.
    static int mulDiv(int a, int b, int c);

private:
    int baseX_;
    int baseY_;
};

// The screen point at `offset` from the top left of the owner's client area, where a dialog template's
// position is measured from: in the main window that is below the menu bar, not the window's own top.
QPoint dialogOrigin(QWidget* owner, QPoint offset);

} // namespace tarvu
