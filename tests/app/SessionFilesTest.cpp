/*
 * Runs the whole program against the simulated far end to check file commands. A capture of the
 * terminal pane is saved and opened back byte for byte, through one shared file-dialog record.
 * Send All types every stored .msg file except the temp.msg backup. The scripted prompter both
 * answers the dialogs and records them, and receive marks keep each check to the bytes sent after
 * its own click.
 */
#include "SessionFixture.h"

namespace tarvu::testing {
namespace {

using farend::Phase;

class FilesTest : public SessionFixture {};

TEST_F(FilesTest, ACaptureSavedAndOpenedAgainIsTheSameTextByteForByte) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(logIn());
    ASSERT_TRUE(command("MAIL", "MAIL>"));
    ASSERT_TRUE(command("READ 3", "MAIL>"));
    const std::string shown = terminalText();
    ASSERT_NE(shown.find("Subject: Extension lead\r\n"), std::string::npos);

    const std::string capture = (work / "captures" / "mail.cap").string();
    std::filesystem::create_directory(work / "captures");
    // One name answers the Save dialog, and the same name answers the later Open.
    prompter.files = {capture, capture};
    click(Command::Save);
    ASSERT_EQ(prompter.dialogs.size(), 1u);
    EXPECT_TRUE(prompter.dialogs[0].save);
    EXPECT_EQ(prompter.dialogs[0].title, "Save File As");
    EXPECT_EQ(prompter.dialogs[0].defaultExtension, "cap");
    EXPECT_EQ(prompter.dialogs[0].filterIndex, 1);
    // The saved file matches the pane exactly, CR LF included.
    EXPECT_EQ(ScopedTempDir::read(capture), shown);
    // The completed dialog moved the working folder to the file's.
    EXPECT_EQ(std::filesystem::current_path(), work / "captures");

    click(Command::Clear);
    ASSERT_EQ(terminalText(), "");
    click(Command::Open);
    ASSERT_EQ(prompter.dialogs.size(), 2u);
    EXPECT_FALSE(prompter.dialogs[1].save);
    EXPECT_EQ(prompter.dialogs[1].title, "Open File");
    // The Open dialog starts from the name the Save stored in the shared record.
    EXPECT_EQ(prompter.dialogs[1].startName, capture);
    EXPECT_EQ(terminalText(), shown);
    EXPECT_TRUE(prompter.boxes.size() == 1u) << "only the mail notice";
}

TEST_F(FilesTest, SendAllTypesEveryStoredMessageButTheBackup) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(logIn());

    // Only the backup of the last Send: nothing to send, and nothing goes out.
    ScopedTempDir::write(work / "temp.msg", "The last message sent\r\n");
    std::size_t mark = receivedMark();
    click(Command::SendAllMessages);
    ASSERT_TRUE(waitBox("There are no messages."));
    EXPECT_EQ(findBox("There are no messages.")->title, std::optional<std::string>("ERROR"));
    EXPECT_EQ(findBox("There are no messages.")->icon, Icon::Error);
    EXPECT_FALSE(session->link().sendAllMode.load());
    EXPECT_FALSE(session->link().typingMode.load());
    // Neither mode is left set and nothing is queued for the line.
    EXPECT_TRUE(session->link().outgoing.empty());
    // F1 sends the first custom string. Measuring from the mark proves that nothing went out
    // before it.
    key(Qt::Key_F1);
    ASSERT_TRUE(waitReceived("Read new\r", mark));
    EXPECT_EQ(receivedSince(mark), "Read new\r");
    ASSERT_TRUE(waitTerminalEndsWith("MAIN>"));

    // Two stored messages: both typed, each ended by Ctrl-Z, the first one into the host's mail editor.
    ScopedTempDir::write(work / "a.msg", "First message\r\nfrom a");
    ScopedTempDir::write(work / "b.msg", "Second, from b\r\n");
    ASSERT_TRUE(command("MAIL", "MAIL>"));
    ASSERT_TRUE(command("SEND DEMO", "Subject:"));
    typeCommandLine("Stored");
    key(Qt::Key_Return);
    ASSERT_TRUE(waitPhase(Phase::Editor));
    mark = receivedMark();
    click(Command::SendAllMessages);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const std::string got = receivedSince(mark);
            // Each message ends with Ctrl-Z (0x1a), so two of them mean both messages went out.
            return std::count(got.begin(), got.end(), '\x1a') == 2;
        },
        limitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !session->link().sendAllMode.load(); }, limitMs));
    // Each CR LF in a file goes out as a single CR. This is why `b.msg`'s trailing break becomes
    // the "\r" just before its Ctrl-Z.
    EXPECT_EQ(receivedSince(mark), "First message\rfrom a\x1a"
                                   "Second, from b\r\x1a");
    ASSERT_TRUE(farEnd->waitForSentMessages(1, std::chrono::milliseconds(limitMs)));
    // The far end records only the first message, since only that one was typed into its mail
    // editor.
    EXPECT_EQ(farEnd->sentMessages()[0].body, "First message\rfrom a");
    EXPECT_EQ(prompter.boxes.size(), 2u) << "the mail notice and the one above";
}

} // namespace
} // namespace tarvu::testing
