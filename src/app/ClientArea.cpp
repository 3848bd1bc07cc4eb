#include "ClientArea.h"

#include <QPainter>

namespace tarvu {

ClientArea::ClientArea(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ClientArea"));
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, Qt::white);
    setPalette(background);
}

void ClientArea::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!picture_.isNull()) {
        painter.drawPixmap(pictureOrigin_.x, pictureOrigin_.y, picture_);
    }
    painter.setPen(QPen(Qt::black, 0));
    // The line stops short of its end point, x 639, and does not follow the window's width.
    painter.drawLine(0, separatorY, separatorLastX - 1, separatorY);
}

void ClientArea::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (onResize_) {
        onResize_();
    }
}

} // namespace tarvu
