/*
 * Exercises the Qt window's views through WindowFixture, where start() builds the window and its
 * views. Text holding every non-null byte with CR LF breaks keeps its bytes in the terminal,
 * editor and command line. Terminal selections and editor carets are counted in CR LF terms, and
 * pause keeps serving queued calls while it holds.
 */
#include <QPushButton>
#include <QTimer>

#include "WindowFixture.h"

namespace tarvu::testing {
namespace {

class QtViewsTest : public WindowFixture {};

TEST_F(QtViewsTest, EightBitTextAndLineBreaksSurviveTheRoundTrip) {
    start();
    std::string text;
    // Byte zero is left out, and CR and LF appear only as pairs.
    for (int byte = 1; byte < 256; ++byte) {
        if (byte != '\r' && byte != '\n') {
            text += static_cast<char>(byte);
        }
    }
    text += "\r\nsecond line\r\n\r\nlast";
    views->setTerminalText(text);
    EXPECT_EQ(views->terminalText(), text);
    views->setEditorText(text);
    EXPECT_EQ(views->editorText(), text);
    // Three CR LF pairs make four blocks, so each pair is a single break in the document.
    EXPECT_EQ(window->terminalView()->document()->blockCount(), 4);

    views->setCommandLineText("caf\xe9 \xa0");
    EXPECT_EQ(views->commandLineText(), "caf\xe9 \xa0");
    views->menuListAdd("\xc4pfel");
    views->setCaption("Logging off...");
    EXPECT_EQ(window->windowTitle(), "Logging off...");
    views->setEnterCaption("12:05P");
    EXPECT_EQ(window->enterButton()->text(), "12:05P");
}

TEST_F(QtViewsTest, TerminalSelectionAndInsertion) {
    start();
    views->setTerminalText("one\r\ntwo\r\n");
    QTextCursor cursor = window->terminalView()->textCursor();
    cursor.setPosition(1);
    cursor.setPosition(6, QTextCursor::KeepAnchor);
    window->terminalView()->setTextCursor(cursor);
    // Positions 1 to 6 of the document cover five characters with one break, which comes back as
    // CR LF.
    EXPECT_EQ(views->terminalSelectedText(), "ne\r\ntw");
    views->insertTerminalAtSelection("[x]\r\n");
    // The insertion replaces the selection, keeping the o before it and the o after it.
    EXPECT_EQ(views->terminalText(), "o[x]\r\no\r\n");

    setClipboard("kept");
    window->terminalView()->moveCursor(QTextCursor::End);
    views->copyTerminalSelection(); // nothing selected: the clipboard keeps its text
    EXPECT_EQ(clipboard(), "kept");

    views->setTerminalVisible(true);
    EXPECT_TRUE(views->terminalVisible());
    views->setTerminalVisible(false);
    EXPECT_FALSE(views->terminalVisible());
}

TEST_F(QtViewsTest, EditorCaretCountsLineBreaksAsTwo) {
    start();
    views->setEditorText("ab\r\ncd");
    // Offsets 2 and 3 are the CR and LF, so 4 is one step past the document's single break.
    views->editorSetCaret(4); // after CR LF: the start of "cd"
    views->editorReplaceSelection("X");
    EXPECT_EQ(views->editorText(), "ab\r\nXcd");
    views->editorSetCaret(0);
    setClipboard("Reply ");
    views->editorPaste();
    EXPECT_EQ(views->editorText(), "Reply ab\r\nXcd");
    views->editorSetCaret(1000); // past the end: at the end
    views->editorReplaceSelection("\r\n");
    EXPECT_EQ(views->editorText(), "Reply ab\r\nXcd\r\n");
}

TEST_F(QtViewsTest, PauseServesQueuedCallsWhileItHolds) {
    start();
    bool served = false;
    QTimer::singleShot(0, window.get(), [&] { served = true; });
    views->pause(30);
    // The zero timer ran while pause(30) held, before it returned.
    EXPECT_TRUE(served);
    views->pause(0);
}

} // namespace
} // namespace tarvu::testing
