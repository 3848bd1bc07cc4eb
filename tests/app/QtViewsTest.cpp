/*
 * Checks the views adapter against the window's real widgets. The panes and the command line keep
 * 8-bit text, and they report line breaks as CR LF although the widgets hold one character per
 * break. Caret and selection positions count each break as two. Other tests cover file Open and
 * Save giving the file's bytes back, file names shown as UTF-8 in boxes and the upload line, and
 * `pause` serving queued calls while it waits.
 */
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "QtPrompter.h"
#include "RecordingWorkerHost.h"
#include "ScopedTempDir.h"
#include "ScriptedPrompter.h"
#include "WindowFixture.h"
#include "commands/FileCommands.h"
#include "transfer/TransferCommands.h"
#include "transfer/XmodemTransferSteps.h"

namespace tarvu::testing {
namespace {

class QtViewsTest : public WindowFixture {};

TEST_F(QtViewsTest, EightBitTextAndLineBreaksSurviveTheRoundTrip) {
    start();
    std::string text;
    // The loop builds every byte from 1 to 255 except CR and LF, so the only line breaks are the
    // CR LF pairs added after it.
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
    // The text has four lines: the bytes, "second line", an empty line and "last".
    EXPECT_EQ(window->terminalView()->document()->blockCount(), 4);

    // Bytes above 127 come back from the command line unchanged.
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
    // Widget positions 1 to 6 over "one", LF, "two" cover "ne", LF, "tw". The view reports that LF
    // as CR LF.
    cursor.setPosition(6, QTextCursor::KeepAnchor);
    window->terminalView()->setTextCursor(cursor);
    EXPECT_EQ(views->terminalSelectedText(), "ne\r\ntw");
    // The insertion replaces the selection, leaving "o" + "[x]\r\n" + "o\r\n".
    views->insertTerminalAtSelection("[x]\r\n");
    EXPECT_EQ(views->terminalText(), "o[x]\r\no\r\n");

    setClipboard("kept");
    // Moving to the end also drops the selection.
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
    views->editorSetCaret(4); // after CR LF: the start of "cd"
    views->editorReplaceSelection("X");
    EXPECT_EQ(views->editorText(), "ab\r\nXcd");
    views->editorSetCaret(0);
    setClipboard("Reply ");
    // The paste goes in at caret 0, before the existing text.
    views->editorPaste();
    EXPECT_EQ(views->editorText(), "Reply ab\r\nXcd");
    views->editorSetCaret(1000); // past the end: at the end
    views->editorReplaceSelection("\r\n");
    EXPECT_EQ(views->editorText(), "Reply ab\r\nXcd\r\n");
}

// A pane holds a file's own line ends: Open then Save gives the file back unchanged, in either pane,
// while the typist still gets CR LF between the lines it shows.
TEST_F(QtViewsTest, OpenThenSaveKeepsTheFilesBytes) {
    start();
    ScopedTempDir folder("tarvu-file-text");
    ScriptedPrompter prompter;
    LinkState link;
    DialogueState dialogue;
    SharedFileDialog dialog;
    FileCommands files(*views, prompter, link, dialogue, window->viewState(), dialog);
    // The separators are LF, CR, CR LF, LF and CR. Each one becomes a single CR LF in the pane, so
    // "dos" is followed by three CR LF pairs.
    const std::string text = "unix line\nsecond\rdos\r\n\n\rlast \xe9";
    ScopedTempDir::write(folder / "in.txt", text);
    // The first pass uses whichever pane is active. The Switch at the end of each pass moves the
    // second pass to the other pane.
    for (const char* out : {"terminal.cap", "editor.msg"}) {
        // The scripted prompter answers the Open dialog first and the Save dialog second.
        prompter.files = {(folder / "in.txt").string(), (folder / out).string()};
        files.open();
        const std::string shown = "unix line\r\nsecond\r\ndos\r\n\r\n\r\nlast \xe9";
        EXPECT_EQ(window->viewState().mode == ViewMode::Terminal ? views->terminalText() : views->editorText(), shown);
        files.save();
        EXPECT_EQ(ScopedTempDir::read(folder / out), text) << out;
        window->runCommand(Command::Switch);
    }
    // No box means neither the open nor the save reported an error.
    EXPECT_TRUE(prompter.boxes.empty());
}

// File names are the system's text (UTF-8 here), where host text is 8-bit: boxes and the upload
// announcement show them as the user wrote them.
TEST_F(QtViewsTest, FileNamesShowAsTheUserWroteThem) {
    start();
    ScopedTempDir folder("tarvu-names");
    // Each é is the two UTF-8 bytes C3 A9.
    const std::string name = (folder / "r\xc3\xa9sum\xc3\xa9.cap").string();
    const QString shown = QString::fromStdString(name);
    ASSERT_TRUE(shown.contains(QString::fromUtf8("r\u00e9sum\u00e9.cap")));
    QtPrompter qt(window.get());
    std::unique_ptr<QMessageBox> box(
        qt.makeMessageBox("DELETE: " + name + " ?", std::string("Tarvu"), Icon::Warning, Buttons::YesNoCancel));
    // The box decodes the name as UTF-8, not as 8-bit host text.
    EXPECT_EQ(box->text(), "DELETE: " + shown + " ?");
    box.reset(qt.makeMessageBox(name, std::string("ERROR  Cannot open File"), Icon::Error, Buttons::Ok));
    EXPECT_EQ(box->text(), shown);

    // Four bytes fit in one block, which gives the "4 Bytes  1 Blocks" in the announcement.
    ScopedTempDir::write(name, "data");
    ScriptedPrompter prompter;
    prompter.files = {name};
    LinkState link;
    RecordingWorkerHost host;
    XmodemTransferSteps steps(link, host, host);
    FileDialogRecord record;
    TransferCommands(prompter, record, link, *views, steps).uload();
    EXPECT_TRUE(window->terminalView()->toPlainText().contains("Sending File " + shown + "  4 Bytes  1 Blocks"));
}

TEST_F(QtViewsTest, PauseServesQueuedCallsWhileItHolds) {
    start();
    bool served = false;
    // The call is queued for the event loop, so `served` can only turn true if `pause` runs that
    // loop while it waits.
    QTimer::singleShot(0, window.get(), [&] { served = true; });
    views->pause(30);
    EXPECT_TRUE(served);
    // A zero pause must still return.
    views->pause(0);
}

} // namespace
} // namespace tarvu::testing
