/*
 * Exercises the view commands run through runCommand and the mouse gestures on the panes. Results
 * are read through the views object, the clipboard and two fixture records: commands, which holds
 * (command, code) pairs, and picks, which holds the strings that right-click picks produced. Text
 * set through views uses CR LF line breaks, while the clipboard holds bare line feeds, as the Copy
 * expectations show. Quoting wraps text as >>text<< followed by a line break and inserts it at the
 * editor's caret or over its selection.
 */
#include <QLabel>
#include <QListWidget>
#include <QTextBlock>

#include "ClientArea.h"
#include "WindowFixture.h"
#include "commands/ViewOps.h"

namespace tarvu::testing {
namespace {

class ViewCommandsTest : public WindowFixture {
protected:
    // Puts the caret into the given line (0-based) of TerminalView.
    void caretToLine(int line) {
        // Takes the given line's block and moves the caret two characters into it; in a two-letter
        // line such as "ab" the caret lands at the line's end.
        QTextCursor cursor(window->terminalView()->document()->findBlockByNumber(line));
        cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 2);
        window->terminalView()->setTextCursor(cursor);
    }
    void rightClick(QPlainTextEdit* pane, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Clicks a fixed viewport point, so the caret set beforehand decides what a gesture works
        // on.
        QTest::mouseClick(pane->viewport(), Qt::RightButton, modifiers, QPoint(40, 10));
    }
};

// Switch shows the editor, puts a notice into CommandLine and focuses the editor.
TEST_F(ViewCommandsTest, SwitchShowsTheEditorAndBackLeavesCommandLineEmpty) {
    start();
    window->showTerminal();
    window->runCommand(Command::Switch);
    EXPECT_EQ(window->viewState().mode, ViewMode::Editor);
    EXPECT_TRUE(window->terminalView()->isHidden());
    EXPECT_FALSE(window->editorView()->isHidden());
    EXPECT_EQ(window->commandLine()->text(), "You are now in the EDIT window.");
    EXPECT_EQ(QApplication::focusWidget(), window->editorView());

    // Stacking, bottom first: the other pane, the list, the editor (the user types there), then CommandLine.
    const QObjectList& stack = window->clientArea()->children();
    // children() lists the stacking order, bottom first, so a lower index means further back.
    const auto level = [&](QObject* child) { return stack.indexOf(child); };
    EXPECT_LT(level(window->terminalView()), level(window->menuList()));
    EXPECT_LT(level(window->menuList()), level(window->editorView()));
    EXPECT_LT(level(window->editorView()), level(window->commandLine()));
    window->menuList()->show();
    // With the list shown, the widget at the list's centre belongs to the editor, which proves
    // that the editor covers the list.
    EXPECT_TRUE(
        window->editorView()->isAncestorOf(window->clientArea()->childAt(window->menuList()->geometry().center())));

    window->commandLine()->setText("typed meanwhile");
    // Switching back empties CommandLine even of newly typed text and reverses the stack order of
    // the editor and terminal.
    window->runCommand(Command::Switch);
    EXPECT_EQ(window->viewState().mode, ViewMode::Terminal);
    EXPECT_FALSE(window->terminalView()->isHidden());
    EXPECT_TRUE(window->editorView()->isHidden());
    EXPECT_EQ(window->commandLine()->text(), "");
    EXPECT_EQ(QApplication::focusWidget(), window->commandLine());
    EXPECT_LT(level(window->editorView()), level(window->terminalView()));
    EXPECT_LT(level(window->terminalView()), level(window->menuList()));
    EXPECT_LT(level(window->menuList()), level(window->commandLine()));
}

// Neither Tab nor Backtab inserts anything or moves the focus, so "hel" and "lo" join into one
// word.
TEST_F(ViewCommandsTest, TabInCommandLineDoesNothing) {
    start();
    window->showTerminal();
    QTest::keyClicks(QApplication::focusWidget(), "hel");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClicks(QApplication::focusWidget(), "lo");
    EXPECT_EQ(window->commandLine()->text(), "hello");
    EXPECT_EQ(window->terminalView()->toPlainText(), "");
    EXPECT_EQ(QApplication::focusWidget(), window->commandLine());
}

TEST_F(ViewCommandsTest, EditCommandsInTerminalMode) {
    start();
    window->terminalView()->setPlainText("host text");
    window->editorView()->setPlainText("draft");
    setClipboard("clip\nboard");

    // Copy with nothing selected quotes what the clipboard already held, at the editor's caret.
    window->runCommand(Command::Copy);
    // The caret sits at the editor's start after setPlainText, so the quote goes before "draft";
    // the clipboard's line feed becomes CR LF.
    EXPECT_EQ(views->editorText(), ">>clip\r\nboard<<\r\ndraft");

    // Cut and Paste change nothing here.
    window->runCommand(Command::Cut);
    window->runCommand(Command::Paste);
    EXPECT_EQ(views->terminalText(), "host text");
    EXPECT_EQ(views->editorText(), ">>clip\r\nboard<<\r\ndraft");
    EXPECT_EQ(window->commandLine()->text(), "");

    // A selection is copied and quoted, replacing the editor's selection.
    QTextCursor cursor = window->terminalView()->textCursor();
    // Positions 5 to 9 of "host text" select "text", which replaces the whole editor selection.
    cursor.setPosition(5);
    cursor.setPosition(9, QTextCursor::KeepAnchor);
    window->terminalView()->setTextCursor(cursor);
    window->editorView()->selectAll();
    window->runCommand(Command::Copy);
    EXPECT_EQ(views->editorText(), ">>text<<\r\n");
    EXPECT_EQ(clipboard(), "text");
    EXPECT_EQ(QApplication::focusWidget(), window->commandLine());

    // Clear empties the terminal also while text is buffered.
    window->runCommand(Command::BufferText);
    window->runCommand(Command::Clear);
    EXPECT_EQ(views->terminalText(), "");
    EXPECT_EQ(views->editorText(), ">>text<<\r\n");
}

// In editor mode Copy, Cut and Paste act on the editor. Cutting positions 0 to 4 removes "one ",
// and pasting it back at the caret restores the text. Clear empties only the editor and leaves the
// focus there.
TEST_F(ViewCommandsTest, EditCommandsInEditorMode) {
    start();
    window->runCommand(Command::Switch);
    views->setEditorText("one two");
    window->editorView()->selectAll();
    window->runCommand(Command::Copy);
    EXPECT_EQ(clipboard(), "one two");
    QTextCursor cursor = window->editorView()->textCursor();
    cursor.setPosition(0);
    cursor.setPosition(4, QTextCursor::KeepAnchor);
    window->editorView()->setTextCursor(cursor);
    window->runCommand(Command::Cut);
    EXPECT_EQ(views->editorText(), "two");
    EXPECT_EQ(clipboard(), "one ");
    window->runCommand(Command::Paste);
    EXPECT_EQ(views->editorText(), "one two");
    views->setTerminalText("kept");
    window->runCommand(Command::Clear);
    EXPECT_EQ(views->editorText(), "");
    EXPECT_EQ(views->terminalText(), "kept");
    EXPECT_EQ(QApplication::focusWidget(), window->editorView());
}

// showTerminal hides the list. clearTerminalUnlessBuffered empties the terminal only while
// buffering is off.
TEST_F(ViewCommandsTest, ShowTerminalAndClearUnlessBuffered) {
    start();
    window->showTerminal();
    EXPECT_TRUE(window->menuList()->isHidden());
    EXPECT_FALSE(window->terminalView()->isHidden());
    EXPECT_EQ(window->viewState().mode, ViewMode::Terminal);

    views->setTerminalText("line\r\n");
    clearTerminalUnlessBuffered(*views, window->viewState());
    EXPECT_EQ(views->terminalText(), "");
    window->runCommand(Command::BufferText);
    views->setTerminalText("line\r\n");
    clearTerminalUnlessBuffered(*views, window->viewState());
    EXPECT_EQ(views->terminalText(), "line\r\n");
}

// Added items are kept sorted without regard to case, and equal ones stay in the order added, so
// "forum" comes before "Forum". Insert ignores that order: index 0 goes first, and 99, past the
// end, appends "aaa" as the seventh item.
TEST_F(ViewCommandsTest, MenuListSortsAddsKeepsInsertsAndReportsDoubleClicks) {
    start();
    views->menuListClear();
    for (const char* item : {"forum", "Mail", "ENTERTAINMENT", "alpha", "Forum"}) {
        views->menuListAdd(item);
    }
    MenuListFrame& list = *window->menuList();
    QStringList items;
    for (int i = 0; i < list.count(); ++i) {
        items << list.itemText(i);
    }
    EXPECT_EQ(items, (QStringList{"alpha", "ENTERTAINMENT", "forum", "Forum", "Mail"}));

    views->menuListInsert(0, "zulu");
    views->menuListInsert(99, "aaa");
    EXPECT_EQ(list.itemText(0), "zulu");
    EXPECT_EQ(list.itemText(6), "aaa");

    commands.clear();
    QListWidget* widget = list.list();
    // Item 3 is "forum" once "zulu" has shifted the others down.
    const QRect itemRect = widget->visualItemRect(widget->item(3));
    QTest::mouseClick(widget->viewport(), Qt::LeftButton, {}, itemRect.center());
    QTest::mouseDClick(widget->viewport(), Qt::LeftButton, {}, itemRect.center());
    ASSERT_FALSE(commands.empty());
    // The double click must end with MenuListNotify and code 2; every record, the single click's
    // included, must be MenuListNotify.
    EXPECT_EQ(commands.back(), std::make_pair(Command::MenuListNotify, 2));
    EXPECT_EQ(views->menuListSelectedText(), "forum");
    for (const auto& [command, code] : commands) {
        EXPECT_EQ(command, Command::MenuListNotify);
    }
}

TEST_F(ViewCommandsTest, TheListCanBeDraggedAndIsPutBackByTheNextLayout) {
    start();
    MenuListFrame* list = window->menuList();
    const QRect home = list->geometry();
    QWidget* caption = list->captionBar();
    // A drag from (10, 5) to (60, 45) on the caption must move the list by (50, 40).
    QTest::mousePress(caption, Qt::LeftButton, {}, QPoint(10, 5));
    // The move event is built by hand so that it carries the held left button.
    QMouseEvent move(QEvent::MouseMove, QPointF(60, 45), caption->mapToGlobal(QPointF(60, 45)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(caption, &move);
    QTest::mouseRelease(caption, Qt::LeftButton, {}, QPoint(60, 45));
    EXPECT_EQ(list->pos(), home.topLeft() + QPoint(50, 40));
    // Any resize lays the list out again at its home place, here 10 pixels taller.
    window->resize(window->size() + QSize(0, 10));
    EXPECT_EQ(list->geometry(), home.adjusted(0, 0, 0, 10));
}

// With no selection, a right click pastes "X" at caret 5. With positions 6 to 12 selected, it cuts
// " world" to the clipboard and leaves the caret at 6 with no selection.
TEST_F(ViewCommandsTest, RightButtonOverEditorPastesOrCuts) {
    start();
    window->runCommand(Command::Switch);
    QPlainTextEdit* editor = window->editorView();
    views->setEditorText("hello world");
    setClipboard("X");
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(5);
    editor->setTextCursor(cursor);
    rightClick(editor);
    EXPECT_EQ(views->editorText(), "helloX world");

    cursor.setPosition(6);
    cursor.setPosition(12, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
    rightClick(editor);
    EXPECT_EQ(views->editorText(), "helloX");
    EXPECT_EQ(clipboard(), " world");
    EXPECT_EQ(editor->textCursor().position(), 6);
    EXPECT_FALSE(editor->textCursor().hasSelection());
}

TEST_F(ViewCommandsTest, RightButtonOverTerminalPicksOrWithCtrlQuotes) {
    start();
    window->showTerminal();
    views->setTerminalText("123456 A message\r\nab\r\ncdefgh\r\n");

    caretToLine(0);
    rightClick(window->terminalView());
    caretToLine(1); // a short line: the pick ends with it
    rightClick(window->terminalView());
    EXPECT_EQ(picks, (std::vector<std::string>{"123456", "ab"}));
    EXPECT_EQ(clipboard(), "ab\ncd"); // six characters, the line break counting two
    EXPECT_EQ(window->scratchEdit()->text(), "");

    // A selection is picked whole, up to 79 characters of its first line.
    const std::string longLine(100, 'x');
    views->setTerminalText("first\r\n" + longLine + "\r\n");
    QTextCursor cursor = window->terminalView()->textCursor();
    cursor.setPosition(7);
    // The selection covers 90 x's, but the pick keeps only the first 79.
    cursor.setPosition(7 + 90, QTextCursor::KeepAnchor);
    window->terminalView()->setTextCursor(cursor);
    rightClick(window->terminalView());
    EXPECT_EQ(picks.back(), std::string(79, 'x'));
    cursor.setPosition(1);
    // Positions 1 to 10 span "irst", the line break and four x's; only the first line's part is
    // picked.
    cursor.setPosition(10, QTextCursor::KeepAnchor);
    window->terminalView()->setTextCursor(cursor);
    rightClick(window->terminalView());
    EXPECT_EQ(picks.back(), "irst");

    // With Ctrl the selection is quoted into the editor instead, and nothing is picked.
    const std::size_t pickCount = picks.size();
    // Ctrl quotes the same selection, line break included, into the editor and records neither a
    // pick nor a command.
    rightClick(window->terminalView(), Qt::ControlModifier);
    EXPECT_EQ(picks.size(), pickCount);
    EXPECT_EQ(views->editorText(), ">>irst\r\nxxxx<<\r\n");
    EXPECT_TRUE(commands.empty());
}

TEST_F(ViewCommandsTest, LeftButtonAndPressesAreNoGestures) {
    start();
    window->showTerminal();
    views->setTerminalText("123456\r\n");
    QTest::mouseClick(window->terminalView()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    // A right press without its release picks nothing.
    QTest::mousePress(window->terminalView()->viewport(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_TRUE(picks.empty());
    // Released outside the pane: nothing either.
    QTest::mouseRelease(window->terminalView()->viewport(), Qt::RightButton, {}, QPoint(-20, -20));
    EXPECT_TRUE(picks.empty());
}

} // namespace
} // namespace tarvu::testing
