#include "KeyboardAccess.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QWindow>
#include <algorithm>

#include "MainWindow.h"
#include "MenuListFrame.h"

namespace tarvu {

KeyboardAccess::KeyboardAccess(MainWindow& window, std::function<void()> repeatHostText)
    : window_(window), repeatHostText_(std::move(repeatHostText)) {
    qApp->installEventFilter(this);
}

KeyboardAccess::~KeyboardAccess() {
    qApp->removeEventFilter(this);
}

const std::vector<QKeyCombination>& KeyboardAccess::keys() {
    static const std::vector<QKeyCombination> all = {
        Qt::Key_F11,  Qt::Key_F12,         Qt::SHIFT | Qt::Key_F12, Qt::Key_Escape, Qt::SHIFT | Qt::Key_F10,
        Qt::Key_Menu, Qt::ALT | Qt::Key_G, Qt::ALT | Qt::Key_U,
    };
    return all;
}

bool KeyboardAccess::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    // As for the accelerators: not while a box, a dialog or a menu is open, nor during a print job. The key
    // reaches the window's QWindow before its focused widget; either is taken.
    if (QApplication::activeModalWidget() != nullptr || QApplication::activePopupWidget() != nullptr ||
        !window_.isEnabled())
        return false;
    const bool ours = watched->isWidgetType() ? static_cast<QWidget*>(watched)->window() == &window_
                                              : watched == window_.windowHandle();
    return ours && handle(*static_cast<QKeyEvent*>(event));
}

bool KeyboardAccess::handle(const QKeyEvent& key) {
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    const bool plain = modifiers == Qt::NoModifier;
    const bool shift = modifiers == Qt::ShiftModifier;
    // The window's own focus widget: the application's is none while the window is not the active one (no
    // window manager, or one that has not activated it yet), and keys still reach it then.
    const QWidget* focus = window_.focusWidget();
    QListWidget* list = window_.menuList()->list();
    QPlainTextEdit* hostText = window_.terminalView();

    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!plain || focus != list)
            return false; // Return elsewhere stays Enter/More
        // The bytes of a double-click; with nothing selected there is nothing to pick.
        if (!list->selectedItems().isEmpty())
            window_.runCommand(Command::MenuListNotify, 2);
        return true;
    case Qt::Key_F11:
        if (!plain)
            return false;
        window_.menuList()->show();
        list->setFocus(Qt::ShortcutFocusReason);
        // The list tells a reader of its current item only when that changes while it has the focus; made
        // anew, the item is said after the list.
        if (list->count() > 0) {
            const int row = std::max(0, list->currentRow());
            list->setCurrentRow(-1);
            list->setCurrentRow(row);
        }
        return true;
    case Qt::Key_F12:
        if (shift) {
            repeatHostText_();
            return true;
        }
        if (!plain)
            return false;
        if (window_.viewState().mode == ViewMode::Editor)
            window_.runCommand(Command::Switch);
        window_.showTerminal();
        hostText->setFocus(Qt::ShortcutFocusReason);
        return true;
    case Qt::Key_Escape:
        if (!plain)
            return false;
        window_.focusMain();
        return true;
    case Qt::Key_G:
    case Qt::Key_U:
        // Dload and Uload are buttons only, and no key reaches a button here.
        if (modifiers != Qt::AltModifier)
            return false;
        window_.runCommand(key.key() == Qt::Key_G ? Command::Dload : Command::Uload);
        return true;
    case Qt::Key_F10:
    case Qt::Key_Menu:
        // The keyboard's right button: on the host text, the line pick.
        if (focus != hostText || !(key.key() == Qt::Key_F10 ? shift : plain))
            return false;
        window_.pickLine();
        return true;
    default:
        return false;
    }
}

} // namespace tarvu
