/*
 * Builds the fixed-size About dialog, placing every control in dialog units taken from its
 * 12-point font. Frames are made before the labels, icon and button so they lie beneath them. The
 * icon comes from the resources, or else is painted at 32 pixels. The default button closes the
 * dialog through accept, and runAboutBox runs it modally.
 */
#include "settings/AboutBox.h"

#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace tarvu {

namespace {

// Pixel size of the icon, both painted and shown; it is not scaled by dialog units.
constexpr int iconSize = 32;

// Makes a one-pixel plain box whose line is forced to black through the palette's window-text
// colour, tagged with "frame<id>" and the controlId property.
QFrame* blackFrame(QWidget* parent, int id, const QRect& rect) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("frame%1").arg(id));
    frame->setProperty("controlId", id);
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    frame->setLineWidth(1);
    QPalette palette = frame->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    frame->setPalette(palette);
    frame->setGeometry(rect);
    return frame;
}

// Makes a label centred horizontally and set to the top of rect, tagged "static<id>" with the
// controlId property.
QLabel* centredText(QWidget* parent, int id, const QString& text, const QRect& rect) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("static%1").arg(id));
    label->setProperty("controlId", id);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setGeometry(rect);
    return label;
}

} // namespace

QFont AboutBox::dialogFont() {
    QFont font(QStringLiteral("Times New Roman"));
    font.setPointSize(12);
    return font;
}

QIcon AboutBox::programIcon() {
    const QString path = QStringLiteral(":/tarvu/icon.png");
    // Falls through to the painted picture when the resource is missing or gives a null icon.
    if (QFile::exists(path)) {
        QIcon icon(path);
        if (!icon.isNull())
            return icon;
    }
    // Stand-in: a small terminal screen.
    QPixmap pixmap(iconSize, iconSize);
    // The transparent fill leaves everything outside the drawn rectangles showing whatever lies
    // beneath the icon.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    painter.setBrush(QColor(0, 0, 128));
    painter.drawRect(2, 3, 27, 20);
    painter.setPen(Qt::white);
    painter.drawLine(6, 8, 16, 8);
    painter.drawLine(6, 12, 22, 12);
    painter.drawLine(6, 16, 12, 16);
    painter.setPen(Qt::black);
    painter.setBrush(QColor(192, 192, 192));
    painter.drawRect(8, 24, 15, 5);
    painter.end();
    return QIcon(pixmap);
}

AboutBox::AboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      units_(dialogFont()) {
    setWindowTitle(QStringLiteral("Tarvu"));
    setFont(dialogFont());
    setFixedSize(units_.x(124), units_.y(59));
    // Placed at 12 by 6 dialog units from the origin dialogOrigin gives for the parent; with no
    // parent the window system's placement stands.
    if (parent)
        move(dialogOrigin(parent, QPoint(units_.x(12), units_.y(6))));

    // The frames are made first so that they lie beneath what they surround.
    blackFrame(this, 301, units_.rect(6, 6, 112, 49));
    blackFrame(this, 302, units_.rect(63, 19, 48, 23));
    blackFrame(this, 303, units_.rect(13, 19, 48, 23));

    centredText(this, 101, QStringLiteral("This Is Tarvu"), units_.rect(1, 8, 123, 10));
    centredText(this, 102, QStringLiteral("Written by the Tarvu developers"), units_.rect(0, 44, 124, 8));

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("icon"));
    icon->setAccessibleName(QStringLiteral("Tarvu icon: a modem under a lightning bolt"));
    icon->setPixmap(programIcon().pixmap(iconSize, iconSize));
    // Position is in dialog units but width and height are pixels, so the icon keeps its 32 by 32
    // size whatever the font.
    icon->setGeometry(units_.x(29), units_.y(24), iconSize, iconSize);

    auto* button = new QPushButton(QStringLiteral("Big Deal"), this);
    button->setObjectName(QStringLiteral("button1"));
    button->setProperty("controlId", 1);
    button->setGeometry(units_.rect(69, 23, 36, 16));
    button->setDefault(true);
    button->setFocus();
    connect(button, &QPushButton::clicked, this, &QDialog::accept);
}

// The box lives on the stack; exec blocks until it is closed, and the box is destroyed on return.
void runAboutBox(QWidget* parent) {
    AboutBox box(parent);
    box.exec();
}

} // namespace tarvu
