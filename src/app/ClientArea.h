#pragma once

#include <QPixmap>
#include <QWidget>
#include <functional>

#include "Layout.h"

namespace tarvu {

// The main window's client area: white, with the picture and the separator line painted on it.
// Its size is the client size every layout works from.
class ClientArea : public QWidget {
    Q_OBJECT
public:
    explicit ClientArea(QWidget* parent);

    void setPicture(const QPixmap& picture) { picture_ = picture; }
    void setPictureOrigin(Point origin) { pictureOrigin_ = origin; }
    Point pictureOrigin() const { return pictureOrigin_; }
    void setResizeHandler(std::function<void()> handler) { onResize_ = std::move(handler); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPixmap picture_;
    Point pictureOrigin_;
    std::function<void()> onResize_;
};

} // namespace tarvu
