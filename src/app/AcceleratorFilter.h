#pragma once

#include <QObject>
#include <functional>
#include <optional>

#include "Command.h"

class QKeyEvent;
class QWidget;

namespace tarvu {

// Looks the accelerator table up before the focused control sees the key. Edits claim keys such as
// Ctrl+C, Ctrl+Z and Return through ShortcutOverride, so this filter, installed on the application,
// takes both ShortcutOverride and KeyPress for the table's keys while the main window has the key.
// Menu-bar mnemonics are shortcuts too, so accelerators beat them (Alt+C is a command, not a popup).
class AcceleratorFilter : public QObject {
    Q_OBJECT
public:
    AcceleratorFilter(QWidget* mainWindow, std::function<void(Command)> run);

    // The command of a key event, if it is an accelerator.
    static std::optional<Command> commandFor(const QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool addressedToMainWindow(QObject* watched) const;

    QWidget* mainWindow_;
    std::function<void(Command)> run_;
};

} // namespace tarvu
