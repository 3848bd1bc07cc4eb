#pragma once

#include <QKeyCombination>
#include <QObject>
#include <functional>
#include <vector>

class QKeyEvent;

namespace tarvu {

class MainWindow;

// The keys that make the window usable without a mouse, beyond the accelerator table:
// - F11: into the Menu list (shown if hidden); Return there picks the selected item, as a double-click does;
// - F12: into the host text (TerminalView, shown if hidden; from the editor this switches back first);
//   Shift+F10 or the Menu key there picks the caret's line, as the right button does;
// - Escape: back to where typing goes (CommandLine, or EditorView in Editor mode);
// - Shift+F12: says the last host text again;
// - Alt+G and Alt+U: the Dload and Uload buttons (get and upload a file).
// None of them is in the accelerator table (Ctrl or Alt with a letter, Ctrl+Insert, Return and F1-F10, matched
// with their exact modifiers) or a menu mnemonic, and none is Tab, which moves nothing here; Return only
// where a list item is the thing to pick.
// Installed on the application after the accelerator filter, so it sees the keys first.
class KeyboardAccess : public QObject {
    Q_OBJECT
public:
    KeyboardAccess(MainWindow& window, std::function<void()> repeatHostText);
    ~KeyboardAccess() override;

    // The keys above, with their modifiers, for whoever checks that they collide with nothing.
    static const std::vector<QKeyCombination>& keys();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool handle(const QKeyEvent& key);

    MainWindow& window_;
    std::function<void()> repeatHostText_;
};

} // namespace tarvu
