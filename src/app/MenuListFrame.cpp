/*
 * Builds the floating menu list: a framed panel with a bold caption label above a list widget, and
 * a size grip kept in its bottom-right corner. The frame filters the caption's mouse events and
 * turns a left-button press, the moves after it and the release into dragging the whole frame
 * inside its parent, while the grip resizes the frame itself. Item clicks and double-clicks are
 * passed on as notified(1) and notified(2). Text goes in either at a clamped index or at its
 * case-insensitive sorted place.
 */
#include "MenuListFrame.h"

#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QSizeGrip>
#include <QVBoxLayout>

namespace tarvu {

namespace {
// Used both as the frame's line width and as the layout's margins, so the caption and list sit
// just inside the drawn border and leave it free to be seen and grabbed.
constexpr int borderWidth = 3;
}

MenuListFrame::MenuListFrame(QWidget* parent) : QFrame(parent) {
    // A sub-window to the size grip, which then resizes this frame instead of the main window.
    setWindowFlags(Qt::SubWindow);
    // The sizing border is grey like any window's, so that it can be seen and grabbed.
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(borderWidth);
    setAutoFillBackground(true);
    QPalette borderPalette = palette();
    borderPalette.setColor(QPalette::Window, QColor(192, 192, 192));
    borderPalette.setColor(QPalette::WindowText, QColor(160, 160, 160));
    setPalette(borderPalette);

    caption_ = new QLabel(this);
    caption_->setObjectName(QStringLiteral("MenuListCaption"));
    caption_->setAutoFillBackground(true);
    QPalette captionPalette = caption_->palette();
    captionPalette.setColor(QPalette::Window, QColor(0, 0, 128));
    captionPalette.setColor(QPalette::WindowText, Qt::white);
    caption_->setPalette(captionPalette);
    QFont captionFont = caption_->font();
    captionFont.setBold(true);
    caption_->setFont(captionFont);
    caption_->setContentsMargins(4, 1, 4, 1);
    caption_->setCursor(Qt::ArrowCursor);
    caption_->installEventFilter(this);

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("MenuListItems"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setUniformItemSizes(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(borderWidth, borderWidth, borderWidth, borderWidth);
    layout->setSpacing(0);
    layout->addWidget(caption_);
    layout->addWidget(list_, 1);

    // The grip is not put in the layout; resizeEvent places it, and raising it keeps it drawn
    // above the list.
    grip_ = new QSizeGrip(this);
    grip_->resize(grip_->sizeHint());
    grip_->raise();

    // Every click on an item sends 1, even on an item that is already selected.
    connect(list_, &QListWidget::itemClicked, this, [this] { emit notified(1); });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { emit notified(2); });
}

void MenuListFrame::setCaption(const QString& caption) {
    caption_->setText(caption);
    setWindowTitle(caption);
}

void MenuListFrame::clear() {
    list_->clear();
}

void MenuListFrame::insertAt(int index, const QString& text) {
    // A negative index or one past the end appends; an index equal to count() is a normal append.
    if (index < 0 || index > list_->count()) {
        index = list_->count();
    }
    list_->insertItem(index, text);
}

void MenuListFrame::addSorted(const QString& text) {
    // Binary search for the place after every item that does not sort after the new one.
    int low = 0;
    // The search assumes the items are already in order; items placed with insertAt need not be.
    // Example: items apple, Beta, cherry, adding "beta": middle 1 compares equal, so low becomes
    // 2; middle 2 "cherry" sorts after, so high becomes 2; the new item goes at 2, after the equal
    // one.
    int high = list_->count();
    while (low < high) {
        const int middle = (low + high) / 2;
        if (QString::compare(list_->item(middle)->text(), text, Qt::CaseInsensitive) <= 0) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    list_->insertItem(low, text);
}

QString MenuListFrame::selectedText() const {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    // The list allows single selection, so the first selected item is the only one.
    return selected.isEmpty() ? QString() : selected.first()->text();
}

int MenuListFrame::count() const {
    return list_->count();
}

QString MenuListFrame::itemText(int row) const {
    const QListWidgetItem* item = list_->item(row);
    return item != nullptr ? item->text() : QString();
}

bool MenuListFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched != caption_) {
        return QFrame::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            dragging_ = true;
            // The press point in the frame's own coordinates, so the frame keeps that point under
            // the pointer while it moves.
            dragOffset_ = mapFromGlobal(mouse->globalPosition().toPoint());
            return true;
        }
        break;
    }
    case QEvent::MouseMove:
        if (dragging_ && parentWidget() != nullptr) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // The pointer in parent coordinates minus the press offset gives the frame's new
            // top-left corner.
            QPoint target = parentWidget()->mapFromGlobal(mouse->globalPosition().toPoint()) - dragOffset_;
            // Keep the caption bar reachable: the list stays inside the main window.
            const QRect area = parentWidget()->rect();
            // Example: parent 800 wide, frame 300 wide, so x stays in 0..500; std::max keeps the
            // upper bound at 0 when the frame is wider than the parent, which pins x to 0.
            target.setX(std::clamp(target.x(), 0, std::max(0, area.width() - width())));
            target.setY(std::clamp(target.y(), 0, std::max(0, area.height() - caption_->height())));
            move(target);
            return true;
        }
        break;
    // A release of any button ends a drag; returning true keeps the label from handling the press,
    // moves and release of a drag.
    case QEvent::MouseButtonRelease:
        if (dragging_) {
            dragging_ = false;
            return true;
        }
        break;
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}

void MenuListFrame::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // Since the grip is outside the layout, it has to be moved back to the corner after every
    // resize.
    grip_->move(width() - grip_->width(), height() - grip_->height());
    grip_->raise();
}

} // namespace tarvu
