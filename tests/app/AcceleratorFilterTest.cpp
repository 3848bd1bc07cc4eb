/*
 * Drives the main window with made-up key presses to check that the accelerator table reaches its
 * commands. qtKey turns each table entry into the Qt key and modifiers that a press would carry.
 * handledByWindow sets aside the commands the window runs itself; other tests check those by their
 * visible effects instead. Each fixture test calls start() first, then clears the recorded
 * commands before each press it counts, so recorded() holds only that press's result. The last
 * test needs no window: it checks the keyboard-access keys against AcceleratorFilter::commandFor
 * and against the menu bar's Alt mnemonics.
 */
#include <QMenu>
#include <QPushButton>

#include "AcceleratorFilter.h"
#include "KeyboardAccess.h"
#include "WindowFixture.h"
#include "commands/CommandTable.h"

namespace tarvu::testing {
namespace {

class AcceleratorTest : public WindowFixture {};

// The key event a user's press of an accelerator makes.
std::pair<Qt::Key, Qt::KeyboardModifiers> qtKey(const Accelerator& accelerator) {
    // Key_unknown stays only for a kind that the switch below does not list.
    Qt::Key key = Qt::Key_unknown;
    switch (accelerator.key.kind) {
    case AcceleratorKey::Kind::Letter:
        // Letters map by their offset from 'A', so the value is taken as an uppercase letter; for
        // example 'D' gives Key_A + 3, which is Key_D, because Qt numbers its letter keys
        // consecutively.
        key = static_cast<Qt::Key>(Qt::Key_A + (accelerator.key.value - 'A'));
        break;
    case AcceleratorKey::Kind::Insert:
        key = Qt::Key_Insert;
        break;
    case AcceleratorKey::Kind::Return:
        key = Qt::Key_Return;
        break;
    case AcceleratorKey::Kind::Function:
        // Function keys count from 1: a value of 5 gives Key_F1 + 4, which is Key_F5.
        key = static_cast<Qt::Key>(Qt::Key_F1 + accelerator.key.value - 1);
        break;
    }
    // Only Ctrl and Alt are translated; any other modifier value sends the key with no modifier.
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    if (accelerator.modifier == KeyModifier::Ctrl) {
        modifiers = Qt::ControlModifier;
    } else if (accelerator.modifier == KeyModifier::Alt) {
        modifiers = Qt::AltModifier;
    }
    return {key, modifiers};
}

// The commands the window runs itself, whose effects the tests below look at instead.
bool handledByWindow(Command command) {
    switch (command) {
    case Command::Exit:
    case Command::Copy:
    case Command::Clear:
    case Command::BufferText:
    case Command::ShowMenus:
    case Command::Switch:
        return true;
    default:
        return false;
    }
}

// Runs the whole table twice: first with CommandLine focused, then after Switch with EditorView
// focused. Switch is among the skipped commands, so no press in the loop changes the view under
// it.
TEST_F(AcceleratorTest, EveryKeyRunsItsCommandFromCommandLineAndEditorView) {
    start();
    for (const bool editor : {false, true}) {
        if (editor) {
            window->runCommand(Command::Switch);
        }
        QWidget* focus = editor ? static_cast<QWidget*>(window->editorView()) : window->commandLine();
        // ASSERT stops here, so that a wrong focus does not turn into one failure for every key.
        ASSERT_EQ(QApplication::focusWidget(), focus);
        for (const Accelerator& accelerator : accelerators()) {
            if (handledByWindow(accelerator.command)) {
                continue;
            }
            // Clearing before each press lets the expectation demand exactly one command.
            commands.clear();
            const auto [key, modifiers] = qtKey(accelerator);
            QTest::keyClick(focus, key, modifiers);
            EXPECT_EQ(recorded(), std::vector<Command>{accelerator.command})
                << "key " << key << " modifiers " << modifiers.toInt()
                << (editor ? " in EditorView" : " in CommandLine");
            // A key such as an Alt letter must run its command without also opening a menu popup.
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a menu opened for key " << key;
        }
    }
    // The keys went to the commands, not into the edits.
    EXPECT_EQ(window->editorView()->toPlainText(), "");
}

// Checks each command the window runs itself by its effect. Ctrl+B turns buffering on, and Alt+M
// turns menus off, since menus are shown at start. Alt+X empties the terminal, Ctrl+Insert quotes
// the clipboard into the editor, and Alt+S switches mode both ways. The empty record at the end
// shows that none of them was passed on.
TEST_F(AcceleratorTest, WindowCommandsRunFromTheirKeys) {
    start();
    QLineEdit* line = window->commandLine();
    QTest::keyClick(line, Qt::Key_B, Qt::ControlModifier);
    EXPECT_TRUE(window->viewState().bufferText);
    QTest::keyClick(line, Qt::Key_M, Qt::AltModifier);
    EXPECT_FALSE(window->viewState().showMenus);

    window->terminalView()->setPlainText("received");
    QTest::keyClick(line, Qt::Key_X, Qt::AltModifier); // Clear, Buffer Text or not
    EXPECT_EQ(window->terminalView()->toPlainText(), "");

    setClipboard("earlier");
    QTest::keyClick(line, Qt::Key_Insert, Qt::ControlModifier); // Copy quotes into the editor
    EXPECT_EQ(window->editorView()->toPlainText(), ">>earlier<<\n");

    QTest::keyClick(line, Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(window->viewState().mode, ViewMode::Editor);
    QTest::keyClick(window->editorView(), Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(window->viewState().mode, ViewMode::Terminal);
    EXPECT_TRUE(commands.empty());
}

// Ctrl+C records Cancel, and the selected text does not replace the clipboard's "before".
TEST_F(AcceleratorTest, CtrlCCancelsAndCopiesNothing) {
    start();
    setClipboard("before");
    window->commandLine()->setText("typed text");
    window->commandLine()->selectAll();
    QTest::keyClick(window->commandLine(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(recorded(), std::vector<Command>{Command::Cancel});
    EXPECT_EQ(clipboard(), "before");

    // Ctrl+Z is the host's Ctrl-Z, not the edit's undo.
    commands.clear();
    QTest::keyClicks(window->commandLine(), "abc");
    QTest::keyClick(window->commandLine(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(recorded(), std::vector<Command>{Command::CtrlZ});
    // Unchanged text shows that the edit's undo did not run.
    EXPECT_EQ(window->commandLine()->text(), "abc");
}

// Ctrl+V and Shift+Insert each paste once, hence two copies; Shift+Delete cuts the editor's
// selection back into the clipboard. None of these keys records a command.
TEST_F(AcceleratorTest, PasteAndCutKeysReachTheFocusedEdit) {
    start();
    setClipboard("pasted");
    QTest::keyClick(window->commandLine(), Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(window->commandLine(), Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(window->commandLine()->text(), "pastedpasted");

    window->runCommand(Command::Switch);
    QPlainTextEdit* editor = window->editorView();
    QTest::keyClick(editor, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(editor->toPlainText(), "pasted");
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(editor->toPlainText(), "");
    EXPECT_EQ(clipboard(), "pasted");
    // Shift+Return is no accelerator either.
    QTest::keyClick(editor, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_TRUE(commands.empty());
}

// Return and keypad Enter both record Enter, whether CommandLine, a button or the list has focus;
// the object name in the message tells which widget failed.
TEST_F(AcceleratorTest, ReturnInAnyChildRunsEnter) {
    start();
    const std::vector<QWidget*> targets = {window->commandLine(), window->button(Command::Dir),
                                           window->menuList()->list()};
    for (QWidget* target : targets) {
        target->setFocus();
        commands.clear();
        QTest::keyClick(target, Qt::Key_Return);
        QTest::keyClick(target, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_EQ(recorded(), (std::vector<Command>{Command::Enter, Command::Enter}))
            << target->objectName().toStdString();
    }
}

// Alt+C is an accelerator and runs SetConfiguration without a popup, while Alt+P only opens the
// "&Personal" menu. F2 inside that popup adds nothing to the record.
TEST_F(AcceleratorTest, MnemonicsThatAreNoAcceleratorsStillOpenTheirPopup) {
    start();
    QTest::keyClick(window->commandLine(), Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(recorded(), std::vector<Command>{Command::SetConfiguration});
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    QTest::keyClick(window->commandLine(), Qt::Key_P, Qt::AltModifier); // "&Personal"
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(qobject_cast<QMenu*>(popup) != nullptr);
    EXPECT_EQ(qobject_cast<QMenu*>(popup)->title(), "&Personal");
    // Keys inside the open popup are the popup's: no accelerator runs.
    QTest::keyClick(popup, Qt::Key_F2);
    EXPECT_EQ(recorded(), std::vector<Command>{Command::SetConfiguration});
    // Closing the popup keeps it from staying open after the test.
    popup->close();
}

// A second close after the first must not call the hook again.
TEST_F(AcceleratorTest, CloseBoxCallsTheCloseHookOnce) {
    start();
    window->close();
    EXPECT_EQ(closeHookCalls, 1);
    window->close();
    EXPECT_EQ(closeHookCalls, 1);
}

// The keys for a person without a mouse take nothing from the table or from the menu bar's mnemonics.
TEST(KeyboardAccessKeys, CollideWithNoAcceleratorAndNoMnemonic) {
    // Each key is turned into a press event that commandFor must not map to any command.
    for (const QKeyCombination combination : KeyboardAccess::keys()) {
        const QKeyEvent press(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
        const QString name = QKeySequence(combination).toString();
        EXPECT_FALSE(AcceleratorFilter::commandFor(press)) << name.toStdString();
        for (const MenuPopup& popup : menuPopups()) {
            // The mnemonic is "Alt+" plus the first character after the title's first '&'; for
            // example, "&Personal" gives "Alt+P", compared without regard to case.
            const QString mnemonic = QStringLiteral("Alt+") + QString::fromLatin1(popup.title).section('&', 1).left(1);
            EXPECT_NE(name.compare(mnemonic, Qt::CaseInsensitive), 0) << name.toStdString();
        }
    }
}

} // namespace
} // namespace tarvu::testing
