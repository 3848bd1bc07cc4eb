/*
 * Drives the file commands through CommandsFixture. Each test works in its own temporary current
 * folder, and the scripted prompter answers file dialogs from prompter.files and questions from
 * prompter.answers, in order, recording every dialog and message box. Save writes to a temporary
 * name beside the target and renames it over the target, so a failed write leaves the old file and
 * no stray file. Open fills whichever pane is current and refuses anything that is not a regular
 * file. Send All Messages types each .msg file except temp.msg one at a time, with each
 * NextMessage loading the next. Delete All Messages removes them.
 */
#include <filesystem>

#include <sys/stat.h>

#include "CommandsFixture.h"
#include "FileSizeLimit.h"

namespace tarvu {
namespace {

namespace fs = std::filesystem;
using testing::FileSizeLimit;
using testing::ScopedTempDir;

class FileCommandsTest : public CommandsFixture {
protected:
    // at gives a path inside the test folder; namesHere lists that folder sorted, to show no
    // temporary file is left behind.
    std::string at(const std::string& name) { return (folder / name).string(); }
    std::vector<std::string> namesHere() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder.path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(FileCommandsTest, SaveAndOpenGiveBackThePaneByteForByte) {
    // CR LF, a tab and bytes above 127, to show nothing is translated either way.
    std::string text = "Line one\r\nLine two\r\n\tTabbed \xE9\xFF\x80 end";
    views.terminal = text;
    // One name for this Save and one for the Open below.
    prompter.files = {at("capture.cap"), at("capture.cap")};
    run(Command::Save);
    ASSERT_EQ(prompter.dialogs.size(), 1u);
    EXPECT_TRUE(prompter.dialogs[0].save);
    EXPECT_EQ(prompter.dialogs[0].title, "Save File As");
    // In the terminal the dialog opens on filter 1 with the cap extension; in the editor it uses
    // filter 2 and msg.
    EXPECT_EQ(prompter.dialogs[0].filterIndex, 1);
    EXPECT_EQ(prompter.dialogs[0].defaultExtension, "cap");
    EXPECT_EQ(ScopedTempDir::read(folder / "capture.cap"), text);
    EXPECT_EQ(namesHere(), std::vector<std::string>{"capture.cap"}); // nothing left beside it
    EXPECT_EQ(views.terminal, text);

    views.terminal = "something else";
    run(Command::Open);
    EXPECT_EQ(prompter.dialogs[1].title, "Open File");
    EXPECT_FALSE(prompter.dialogs[1].save);
    EXPECT_EQ(views.terminal, text);
    // Open records the chosen name in the shared file dialog.
    EXPECT_EQ(fileDialog.currentFileName(), at("capture.cap"));
    EXPECT_TRUE(prompter.boxes.empty());

    // Saving onto an existing file replaces it without a question.
    views.terminal = "short";
    prompter.files = {at("capture.cap")};
    run(Command::Save);
    EXPECT_EQ(ScopedTempDir::read(folder / "capture.cap"), "short");
    EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(FileCommandsTest, OpenCancelledMissingOrEmpty) {
    fileDialog.record.currentFileName = "earlier.cap";
    views.terminal = "kept";
    run(Command::Open); // no scripted file: cancelled
    EXPECT_EQ(fileDialog.currentFileName(), "earlier.cap");
    EXPECT_EQ(views.terminal, "kept");

    // A missing file leaves the pane as it was and shows no box, yet its name is still recorded.
    prompter.files = {at("missing.cap")};
    run(Command::Open);
    EXPECT_EQ(views.terminal, "kept");
    EXPECT_EQ(fileDialog.currentFileName(), at("missing.cap"));

    ScopedTempDir::write(folder / "empty.cap", "");
    prompter.files = {at("empty.cap")};
    run(Command::Open);
    // An empty file empties the pane.
    EXPECT_EQ(views.terminal, "");
    EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(FileCommandsTest, OpenInTheEditorFillsTheEditor) {
    // switchToEditor runs Switch and then clears the recorded commands, so the checks below see
    // only what the save itself ran.
    switchToEditor();
    ScopedTempDir::write(folder / "note.msg", "Dear Bob\r\n");
    views.terminal = "host text";
    prompter.files = {at("note.msg")};
    run(Command::Open);
    EXPECT_EQ(prompter.dialogs[0].filterIndex, 2);
    EXPECT_EQ(prompter.dialogs[0].defaultExtension, "msg");
    EXPECT_EQ(views.editor, "Dear Bob\r\n");
    EXPECT_EQ(views.terminal, "host text");
}

TEST_F(FileCommandsTest, SaveInTheEditorFilesAwayTheMessageOnlyWhenLoggedOut) {
    switchToEditor();
    views.editor = "Offline message";
    prompter.files = {at("one.msg"), at("two.msg")};
    // Logged out, saving the editor files the message away: the editor is emptied and Switch takes
    // the view back to the terminal.
    run(Command::Save);
    EXPECT_EQ(ScopedTempDir::read(folder / "one.msg"), "Offline message");
    EXPECT_EQ(views.commands, std::vector<Command>{Command::Switch});
    EXPECT_EQ(viewState.mode, ViewMode::Terminal);
    EXPECT_TRUE(views.terminalShown);
    EXPECT_FALSE(views.editorShown);
    EXPECT_EQ(views.editor, "");

    switchToEditor();
    dialogue.loggedIn = true;
    views.editor = "Online draft";
    // Logged in, the same save keeps the draft in the editor and runs no Switch.
    run(Command::Save);
    EXPECT_EQ(ScopedTempDir::read(folder / "two.msg"), "Online draft");
    EXPECT_TRUE(views.commands.empty());
    EXPECT_EQ(views.editor, "Online draft");
    EXPECT_TRUE(views.editorShown);
}

TEST_F(FileCommandsTest, FailedSaveIsReportedAndKeepsTheOldFile) {
    views.terminal = "new text";
    // A folder at the target name cannot be replaced by a file, so the save fails and the folder's
    // content stays.
    fs::create_directory(folder / "adir.cap");
    ScopedTempDir::write(folder / "adir.cap" / "inside", "x");
    prompter.files = {at("adir.cap"), at("nofolder/x.cap")};
    run(Command::Save);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "Error writing to " + at("adir.cap") + ".");
    EXPECT_EQ(prompter.boxes[0].title, std::nullopt);
    EXPECT_EQ(prompter.boxes[0].icon, Icon::Error);
    EXPECT_EQ(ScopedTempDir::read(folder / "adir.cap" / "inside"), "x");

    run(Command::Save); // the folder does not exist
    ASSERT_EQ(prompter.boxes.size(), 2u);
    EXPECT_EQ(prompter.boxes[1].text, "Error writing to " + at("nofolder/x.cap") + ".");

    // A read-only file cannot be written in place, so it is not replaced either.
    ScopedTempDir::write(folder / "old.cap", "old text");
    // Without owner write the file cannot be written in place, and the listing below shows no
    // temporary file left beside it.
    fs::permissions(folder / "old.cap", fs::perms::owner_read | fs::perms::group_read);
    prompter.files = {at("old.cap")};
    run(Command::Save);
    ASSERT_EQ(prompter.boxes.size(), 3u);
    EXPECT_EQ(ScopedTempDir::read(folder / "old.cap"), "old text");
    EXPECT_EQ(namesHere(), (std::vector<std::string>{"adir.cap", "old.cap"}));

    // Even an empty pane that could not be saved is reported.
    views.terminal.clear();
    prompter.files = {at("nofolder/y.cap")};
    run(Command::Save);
    EXPECT_EQ(prompter.boxes.size(), 4u);

    // A file of the user's at the temporary name is theirs: it stays, and the save says it failed.
    ScopedTempDir::write(folder / "mine.cap.tmp", "the user's");
    prompter.files = {at("mine.cap")};
    run(Command::Save);
    EXPECT_EQ(prompter.boxes.size(), 5u);
    EXPECT_EQ(ScopedTempDir::read(folder / "mine.cap.tmp"), "the user's");
    EXPECT_FALSE(fs::exists(folder / "mine.cap"));
}

// A write that fails half-way (here: the file-size limit, as a full disk would) must not cost the old file.
TEST_F(FileCommandsTest, WriteFailingHalfWayKeepsTheOldFile) {
    ScopedTempDir::write(folder / "log.cap", "old capture");
    // Files grown past 100 bytes fail to write, so the 5000-byte pane cannot be written out.
    // release lifts the limit again before the checks.
    FileSizeLimit full(100);
    ASSERT_TRUE(full.active());
    views.terminal = std::string(5000, 'n');
    prompter.files = {at("log.cap")};
    run(Command::Save);
    full.release();

    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "Error writing to " + at("log.cap") + ".");
    EXPECT_EQ(ScopedTempDir::read(folder / "log.cap"), "old capture");
    EXPECT_EQ(namesHere(), std::vector<std::string>{"log.cap"});
}

TEST_F(FileCommandsTest, SaveKeepsPermissionsAndWritesThroughALink) {
    ScopedTempDir::write(folder / "real.cap", "old");
    fs::permissions(folder / "real.cap", fs::perms::owner_read | fs::perms::owner_write);
    // A relative link beside its target, which is owner read and write only.
    fs::create_symlink("real.cap", folder / "link.cap");
    views.terminal = "fresh";
    prompter.files = {at("link.cap")};
    run(Command::Save);
    EXPECT_TRUE(prompter.boxes.empty());
    // The link stays a link, the data lands in the file it names, and that file keeps its
    // permissions.
    EXPECT_TRUE(fs::is_symlink(folder / "link.cap"));
    EXPECT_EQ(ScopedTempDir::read(folder / "real.cap"), "fresh");
    EXPECT_EQ(fs::status(folder / "real.cap").permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(FileCommandsTest, DeleteAsksAndPutsTheEarlierNameBack) {
    ScopedTempDir::write(folder / "a.cap", "a");
    fileDialog.record.currentFileName = "earlier.cap";
    prompter.files = {at("a.cap"), at("a.cap")};
    // The first Delete is answered No and the second Yes; both times the earlier file name comes
    // back.
    prompter.answers = {Answer::No, Answer::Yes};
    run(Command::Delete);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "DELETE: " + at("a.cap") + " ?");
    EXPECT_EQ(prompter.boxes[0].title, std::optional<std::string>("Tarvu"));
    EXPECT_EQ(prompter.boxes[0].icon, Icon::Warning);
    EXPECT_EQ(prompter.boxes[0].buttons, Buttons::YesNoCancel);
    EXPECT_EQ(prompter.dialogs[0].title, "Delete File");
    EXPECT_TRUE(fs::exists(folder / "a.cap"));
    EXPECT_EQ(fileDialog.currentFileName(), "earlier.cap");

    run(Command::Delete);
    EXPECT_FALSE(fs::exists(folder / "a.cap"));
    EXPECT_EQ(fileDialog.currentFileName(), "earlier.cap");
}

TEST_F(FileCommandsTest, SendAllTypesEveryMessageButTheBackupInNameOrder) {
    // Written out of order, with an upper-case A, a backup temp.msg and a non-message file: only
    // A.msg and b.msg are typed, A first.
    ScopedTempDir::write(folder / "b.msg", "Second\r\n");
    ScopedTempDir::write(folder / "temp.msg", "Backup");
    ScopedTempDir::write(folder / "A.msg", "First\r\n");
    ScopedTempDir::write(folder / "c.cap", "not a message");
    run(Command::SendAllMessages);
    EXPECT_TRUE(link.sendAllMode);
    EXPECT_EQ(typeMessage(), "First\r\n");
    // Each NextMessage loads the following message. After the last one the run ends with
    // sendAllMode off and nothing queued.
    run(Command::NextMessage);
    EXPECT_TRUE(link.sendAllMode);
    EXPECT_EQ(typeMessage(), "Second\r\n");
    run(Command::NextMessage);
    EXPECT_FALSE(link.sendAllMode);
    EXPECT_FALSE(link.typingMode);
    EXPECT_TRUE(link.outgoing.empty());
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_FALSE(files.sendAllRunning());
}

// Opening a FIFO for reading waits for a writer that may never come, and the window waits with it.
TEST_F(FileCommandsTest, SpecialFilesNeverHoldTheWindow) {
    // Two FIFOs: one for Open and Save, and one named like a message for the run to meet.
    ASSERT_EQ(::mkfifo(at("pipe.cap").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(at("b.msg").c_str(), 0600), 0);
    ScopedTempDir::write(folder / "a.msg", "Only this one");
    views.terminal = "kept";
    prompter.files = {at("pipe.cap")};
    run(Command::Open);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "Cannot open " + at("pipe.cap") + ":\r\nit is not a regular file.");
    EXPECT_EQ(views.terminal, "kept");

    run(Command::SendAllMessages); // the user never chose b.msg: it is skipped, not read
    EXPECT_EQ(typeMessage(), "Only this one");
    run(Command::NextMessage);
    EXPECT_FALSE(link.sendAllMode);

    prompter.files = {at("pipe.cap")}; // not replaced: a FIFO is nothing to rename a file over
    run(Command::Save);
    EXPECT_EQ(prompter.boxes.back().text, "Error writing to " + at("pipe.cap") + ".");
    EXPECT_TRUE(fs::is_fifo(folder / "pipe.cap"));
    // Two boxes in all, for the refused Open and the failed Save; the run brought none.
    EXPECT_EQ(prompter.boxes.size(), 2u);
}

TEST_F(FileCommandsTest, SendAllWithOnlyTheBackupSendsNothing) {
    // With only the backup there is nothing to send, so an error box appears and no run starts.
    // With no .msg file at all the same box comes again.
    ScopedTempDir::write(folder / "temp.msg", "Backup");
    run(Command::SendAllMessages);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "There are no messages.");
    EXPECT_EQ(prompter.boxes[0].title, std::optional<std::string>("ERROR"));
    EXPECT_EQ(prompter.boxes[0].icon, Icon::Error);
    EXPECT_FALSE(link.sendAllMode);
    EXPECT_FALSE(link.typingMode);
    EXPECT_TRUE(link.outgoing.empty());

    fs::remove(folder / "temp.msg");
    run(Command::SendAllMessages);
    EXPECT_EQ(prompter.boxes.size(), 2u);
}

TEST_F(FileCommandsTest, SendAllCutsLongMessagesAndSkipsEmptyOnes) {
    std::string big;
    // Over 9000 bytes of numbered lines, placed between two empty messages.
    for (int i = 0; big.size() < 9000; ++i)
        big += "line " + std::to_string(i) + "\r\n";
    ScopedTempDir::write(folder / "1.msg", "");
    ScopedTempDir::write(folder / "2.msg", big);
    ScopedTempDir::write(folder / "3.msg", "");
    run(Command::SendAllMessages);
    // Only the first 8000 bytes are typed. Both empty files are passed over, so the run ends after
    // this one.
    EXPECT_EQ(typeMessage(), big.substr(0, 8000));
    run(Command::NextMessage);
    EXPECT_FALSE(link.sendAllMode);
    EXPECT_TRUE(link.outgoing.empty());
    EXPECT_TRUE(prompter.boxes.empty());

    // Nothing but empty messages: nothing to send.
    fs::remove(folder / "2.msg");
    run(Command::SendAllMessages);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "There are no messages.");
}

TEST_F(FileCommandsTest, OneRunAtATimeAndSendEndsIt) {
    ScopedTempDir::write(folder / "a.msg", "A");
    ScopedTempDir::write(folder / "b.msg", "B");
    run(Command::SendAllMessages);
    EXPECT_EQ(typeMessage(), "A");
    run(Command::SendAllMessages); // while typing "A": ignored, not started over
    EXPECT_TRUE(link.outgoing.empty());
    run(Command::NextMessage);
    EXPECT_EQ(typeMessage(), "B");

    // A Send during the run ends it; a new Send All starts from the first message again.
    run(Command::SendAllMessages); // the last NextMessage has not come yet
    EXPECT_TRUE(link.outgoing.empty());
    views.commandLine = "read";
    // A Send from the command line ends the run, so the NextMessage that follows loads nothing.
    run(Command::Send);
    EXPECT_FALSE(link.sendAllMode);
    // Takes the sent command text out of the slot.
    sent();
    run(Command::NextMessage);
    EXPECT_TRUE(link.outgoing.empty());
    run(Command::SendAllMessages);
    EXPECT_EQ(typeMessage(), "A");
}

TEST_F(FileCommandsTest, SendAllWhileASendIsBeingTypedIsRefusedAndSaysSo) {
    // The typist empties the slot after its message: a run loaded meanwhile would lose its first message.
    ScopedTempDir::write(folder / "a.msg", "A");
    views.editor = "Typed from the editor";
    // The Send fills the slot and sets typingMode. A run asked for now is refused with a box and
    // never starts.
    run(Command::Send);
    ASSERT_TRUE(link.typingMode);
    run(Command::SendAllMessages);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "I am already sending a message!");
    EXPECT_EQ(prompter.boxes[0].title, std::optional<std::string>("Hey, Wait a Minute!"));
    EXPECT_EQ(prompter.boxes[0].icon, Icon::Error);
    EXPECT_FALSE(link.sendAllMode);
    EXPECT_EQ(typeMessage(), "Typed from the editor");
    run(Command::SendAllMessages); // once typed, the run starts
    EXPECT_EQ(typeMessage(), "A");
}

TEST_F(FileCommandsTest, UnreadableMessageStopsTheRunWithTheDialogName) {
    ScopedTempDir::write(folder / "a.msg", "A");
    // A dangling link named b.msg, which cannot be opened.
    fs::create_symlink("nowhere", folder / "b.msg");
    // The error box shows this stored dialog name as its text, not the name of the message that
    // failed.
    fileDialog.record.currentFileName = "C:dialog.cap";
    run(Command::SendAllMessages);
    EXPECT_EQ(typeMessage(), "A");
    run(Command::NextMessage);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "C:dialog.cap");
    EXPECT_EQ(prompter.boxes[0].title, std::optional<std::string>("ERROR  Cannot open File"));
    EXPECT_EQ(prompter.boxes[0].icon, Icon::Error);
    EXPECT_FALSE(link.sendAllMode);
    EXPECT_TRUE(link.outgoing.empty());

    // As the first message, no run starts.
    fs::remove(folder / "a.msg");
    run(Command::SendAllMessages);
    EXPECT_EQ(prompter.boxes.size(), 2u);
    EXPECT_FALSE(link.sendAllMode);
    EXPECT_FALSE(link.typingMode);
}

TEST_F(FileCommandsTest, RunKeepsItsFolderWhenADialogMovesTheCurrentDirectory) {
    ScopedTempDir::write(folder / "a.msg", "A");
    ScopedTempDir::write(folder / "b.msg", "B");
    run(Command::SendAllMessages);
    EXPECT_EQ(typeMessage(), "A");
    // An Open from a subfolder moves the current directory there, where another b.msg waits.
    fs::create_directory(folder / "elsewhere");
    ScopedTempDir::write(folder / "elsewhere" / "b.msg", "other B");
    prompter.files = {at("elsewhere/x.cap")};
    run(Command::Open);
    EXPECT_EQ(fs::current_path(), fs::canonical(folder / "elsewhere"));
    run(Command::NextMessage);
    // The run still reads b.msg from its own folder, not from the one now current.
    EXPECT_EQ(typeMessage(), "B");
}

TEST_F(FileCommandsTest, DeleteAllRemovesEveryMessageSilently) {
    run(Command::DeleteAllMessages); // none: nothing shown
    EXPECT_TRUE(prompter.boxes.empty());
    for (const char* name : {"a.msg", "B.MSG", "temp.msg", "keep.cap", "keep.txt"})
        ScopedTempDir::write(folder / name, "x");
    // Message files of either case go, the backup included; other extensions stay.
    run(Command::DeleteAllMessages);
    EXPECT_EQ(namesHere(), (std::vector<std::string>{"keep.cap", "keep.txt"}));
    EXPECT_TRUE(prompter.boxes.empty());
}

} // namespace
} // namespace tarvu
