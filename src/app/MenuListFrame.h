#pragma once

#include <QFrame>
#include <QPoint>
#include <string>

class QLabel;
class QListWidget;
class QSizeGrip;

namespace tarvu {

// MenuList: a list with its own caption bar ("Menu") and a sizing border, which the user can drag and
// resize inside the main window; the next layout puts it back. Adding sorts case-insensitively,
// inserting at an index keeps the index.
class MenuListFrame : public QFrame {
    Q_OBJECT
public:
    explicit MenuListFrame(QWidget* parent);

    QListWidget* list() const { return list_; }
    QLabel* captionBar() const { return caption_; }

    void setCaption(const QString& caption);
    void clear();
    void insertAt(int index, const QString& text); // index out of range: at the end
    void addSorted(const QString& text);
    QString selectedText() const; // empty when nothing is selected
    int count() const;
    QString itemText(int row) const;

signals:
    // The list's notifications: 1 selection changed by the user, 2 double-click.
    void notified(int code);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* caption_;
    QListWidget* list_;
    QSizeGrip* grip_;
    QPoint dragOffset_;
    bool dragging_ = false;
};

} // namespace tarvu
