/*
 * Gives the main window's controls screen-reader names and descriptions. nameControls sets fixed
 * texts on the panes, then walks buttonTexts and the nine Personal buttons. Each button
 * description gets the command's key from the accelerator table, looked up by keyOf and joined by
 * withKey. describeClock later touches only the Enter button's description.
 */
#include "AccessibleNames.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include "MainWindow.h"
#include "MenuListFrame.h"
#include "TextConversion.h"
#include "commands/CommandTable.h"
#include "settings/SettingsRecord.h"

namespace tarvu {

namespace {

// One row of buttonTexts: the command that finds the button, its accessible name, and its
// description before the key is added. An empty `what` leaves the description empty.
struct ButtonText {
    Command command;
    const char* name;
    const char* what;
};

// The buttons whose captions say too little or nothing to a listener get a name of their own; every
// description says what the button does and which key does the same.
constexpr ButtonText buttonTexts[] = {
    {Command::LogOff, "LogOff", "Logs off and hangs up"},
    {Command::Paste, "Paste", "In the editor, pastes the clipboard"},
    {Command::Cut, "Cut", "In the editor, cuts the selection"},
    {Command::Copy, "Copy", "Quotes the selected host text into the editor; in the editor, copies"},
    {Command::Follow, "Follow", "Sends Follow"},
    {Command::BufferText, "Buffer Text", "Keeps the host text instead of emptying it before each command"},
    {Command::Dload, "Download a file", "With XMODEM, once the host has been asked to send it; Alt+G"},
    {Command::Uload, "Upload a file", "With XMODEM, once the host has been asked to receive it; Alt+U"},
    {Command::Delete, "Delete a file", "Asks first"},
    {Command::PlusPlusPlus, "Hang up with +++", "Puts the modem in command mode and hangs up"},
    {Command::LogOn, "LogOn", "Dials and logs on"},
    {Command::Cancel, "Cancel", "Sends Ctrl-C; stops a message being typed or a transfer"},
    {Command::CtrlZ, "Send Ctrl-Z", "Ends a message or a listing on the host"},
    {Command::HostExit, "Exit", "Leaves the host menu; at the main menu, logs off"},
    {Command::Enter, "Enter", ""}, // described by the clock
    {Command::Send, "Send", "Sends the command line, or types the editor's message into the host"},
    {Command::Dir, "Dir", "Lists messages"},
    {Command::Read, "Read", "Reads messages"},
    {Command::Reply, "Reply", "Replies in the editor"},
    {Command::Clear, "Clear", "Empties the visible pane"},
    {Command::Switch, "Switch", "Between the host text and the message editor"},
    {Command::Open, "Open", "Opens a file into the visible pane"},
    {Command::Save, "Save", "Saves the visible pane to a file"},
    {Command::Print, "Print", "Prints the visible pane"},
};

// The command's key as the accelerator table has it, "" for none.
QString keyOf(Command command) {
    // The first accelerator carrying the command wins. A Ctrl modifier with letter value 'C' gives
    // "Ctrl+C"; Function with value 5 and no modifier gives "F5".
    for (const Accelerator& accelerator : accelerators()) {
        if (accelerator.command != command)
            continue;
        QString key = accelerator.modifier == KeyModifier::Ctrl  ? QStringLiteral("Ctrl+")
                      : accelerator.modifier == KeyModifier::Alt ? QStringLiteral("Alt+")
                                                                 : QString();
        switch (accelerator.key.kind) {
        case AcceleratorKey::Kind::Letter:
            return key + QChar(accelerator.key.value);
        case AcceleratorKey::Kind::Insert:
            return key + QStringLiteral("Insert");
        case AcceleratorKey::Kind::Return:
            return key + QStringLiteral("Return");
        case AcceleratorKey::Kind::Function:
            return key + QStringLiteral("F%1").arg(accelerator.key.value);
        }
    }
    // Reached when no accelerator carries the command; withKey then leaves the description without
    // a key.
    return {};
}

QString withKey(const QString& what, Command command) {
    const QString key = keyOf(command);
    // The key follows after "; ", so a reader hears what the button does before the key.
    return key.isEmpty() ? what : what + QStringLiteral("; ") + key;
}

void name(QWidget* widget, const QString& name, const QString& description) {
    widget->setAccessibleName(name);
    widget->setAccessibleDescription(description);
}

} // namespace

void nameControls(MainWindow& window, const SettingsRecord& settings) {
    name(window.terminalView(), QStringLiteral("Host text"),
         QStringLiteral("What the host sends. Shift+F10 sends the first six characters of the caret's line; "
                        "Escape goes back"));
    name(window.editorView(), QStringLiteral("Message editor"),
         QStringLiteral("A message written offline; Send types it into the host"));
    name(window.commandLine(), QStringLiteral("Command line"),
         QStringLiteral("Return sends it to the host. F11: host menu; F12: host text; Shift+F12: the last host "
                        "text again"));
    // The frame gets only a name. The description goes on the inner list, the control that takes
    // the focus.
    name(window.menuList(), QStringLiteral("Menu"), QString());
    name(window.menuList()->list(), QStringLiteral("Host menu"),
         QStringLiteral("Return sends the selected item's first three letters; Escape goes back"));

    // Commands the window has no button for are skipped. Enter's empty `what` gives it an empty
    // description, which describeClock fills later.
    for (const ButtonText& text : buttonTexts) {
        if (QPushButton* button = window.button(text.command))
            name(button, QString::fromLatin1(text.name),
                 *text.what ? withKey(QString::fromLatin1(text.what), text.command) : QString());
    }
    for (int n = 1; n <= 9; ++n) {
        // Custom1 to Custom9 are taken as consecutive command numbers. For example, n = 3 gives
        // Custom1's number plus 2 and reads settings.custom[2].
        const auto command = static_cast<Command>(commandNumber(Command::Custom1) + n - 1);
        const std::string& value = settings.custom[static_cast<std::size_t>(n - 1)];
        // An empty setting reads "Personal 3: empty". Otherwise the setting's text, converted from
        // Latin-1, follows the number.
        name(window.button(command),
             QStringLiteral("Personal %1: %2").arg(n).arg(value.empty() ? QStringLiteral("empty") : fromLatin1(value)),
             withKey(QStringLiteral("Sends it with a Return"), command));
    }
}

void describeClock(QWidget* enterButton, const std::string& description) {
    // The comparison uses the converted text, so a clock that repeats the same string on each tick
    // sets nothing.
    const QString text = fromLatin1(description);
    if (enterButton->accessibleDescription() != text)
        enterButton->setAccessibleDescription(text);
}

} // namespace tarvu
