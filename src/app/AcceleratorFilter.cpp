#include "AcceleratorFilter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

#include "commands/CommandTable.h"

namespace tarvu {

AcceleratorFilter::AcceleratorFilter(QWidget* mainWindow, std::function<void(Command)> run)
    : QObject(mainWindow), mainWindow_(mainWindow), run_(std::move(run)) {}

std::optional<Command> AcceleratorFilter::commandFor(const QKeyEvent& event) {
    // The keypad flag says where the key is, not which modifier is held.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    KeyModifier modifier;
    if (modifiers == Qt::NoModifier) {
        modifier = KeyModifier::None;
    } else if (modifiers == Qt::ControlModifier) {
        modifier = KeyModifier::Ctrl;
    } else if (modifiers == Qt::AltModifier) {
        modifier = KeyModifier::Alt;
    } else {
        return std::nullopt;
    }

    const int key = event.key();
    AcceleratorKey accelerator;
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        accelerator = {AcceleratorKey::Kind::Letter, 'A' + (key - Qt::Key_A)};
    } else if (key == Qt::Key_Insert) {
        accelerator = {AcceleratorKey::Kind::Insert, 0};
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        accelerator = {AcceleratorKey::Kind::Return, 0};
    } else if (key >= Qt::Key_F1 && key <= Qt::Key_F10) {
        accelerator = {AcceleratorKey::Kind::Function, 1 + (key - Qt::Key_F1)};
    } else {
        return std::nullopt;
    }
    return findAccelerator(modifier, accelerator);
}

bool AcceleratorFilter::addressedToMainWindow(QObject* watched) const {
    // Not while a modal box or dialog is up, nor while the window is disabled (a print job), nor while
    // a menu is open: it hands the keys it does not know to the menu bar, which is in the window.
    if (QApplication::activeModalWidget() != nullptr || QApplication::activePopupWidget() != nullptr ||
        !mainWindow_->isEnabled()) {
        return false;
    }
    if (watched->isWidgetType()) {
        return static_cast<QWidget*>(watched)->window() == mainWindow_;
    }
    if (watched->isWindowType()) {
        return watched == mainWindow_->windowHandle();
    }
    return false;
}

bool AcceleratorFilter::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) {
        return false;
    }
    const auto* keyEvent = static_cast<QKeyEvent*>(event);
    const std::optional<Command> command = commandFor(*keyEvent);
    if (!command || !addressedToMainWindow(watched)) {
        return false;
    }
    if (type == QEvent::ShortcutOverride) {
        // Claim the key so that no shortcut (menu mnemonic) runs; the key press follows.
        event->accept();
        return true;
    }
    run_(*command);
    return true;
}

} // namespace tarvu
