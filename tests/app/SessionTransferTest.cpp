#include "SessionFixture.h"

namespace tarvu::testing {
namespace {

using farend::FarEndOptions;
using farend::Phase;
using farend::TransferOutcome;
using farend::TransferRequest;

class TransferTest : public SessionFixture {
protected:
    // Logged in and at the file area's prompt, with `filesArea` as the far end's file folder.
    void startAtFiles() {
        FarEndOptions options;
        options.filesDir = filesArea.path();
        ASSERT_NO_FATAL_FAILURE(start(options));
        ASSERT_TRUE(logIn());
        ASSERT_TRUE(command("FILES", "FILES>"));
    }

    static std::string binaryBytes(std::size_t size, unsigned seed) {
        std::string bytes;
        for (std::size_t i = 0; i < size; ++i)
            bytes += static_cast<char>((i * 37 + seed) & 0xFF);
        return bytes;
    }

    ScopedTempDir filesArea{"tarvu-e2e-files"};
};

TEST_F(TransferTest, DloadReceivesAFileFromTheHostPaddedToWholeBlocks) {
    const std::string original = binaryBytes(300, 5);
    ScopedTempDir::write(filesArea / "DATA.BIN", original);
    ASSERT_NO_FATAL_FAILURE(startAtFiles());

    typeCommandLine("Download DATA.BIN");
    key(Qt::Key_Return);
    ASSERT_TRUE(waitTerminalEndsWith("Start your XMODEM receive now.\r\n"));
    const std::string target = (work / "downloads" / "data.bin").string();
    std::filesystem::create_directory(work / "downloads");
    prompter.files = {target};
    click(Command::Dload);
    ASSERT_EQ(prompter.dialogs.size(), 1u);
    EXPECT_TRUE(prompter.dialogs[0].save);
    EXPECT_EQ(prompter.dialogs[0].title, "Download File");
    EXPECT_EQ(prompter.dialogs[0].filterIndex, 4);

    ASSERT_TRUE(waitBox("File successfully downloaded."));
    EXPECT_EQ(findBox("File successfully downloaded.")->title, std::optional<std::string>("Download"));
    // 300 bytes make three blocks; the last one is filled up with Ctrl-Z.
    EXPECT_EQ(ScopedTempDir::read(target), original + std::string(84, '\x1a'));
    ASSERT_TRUE(QTest::qWaitFor([&] { return farEnd->transfers().size() == 1; }, limitMs));
    EXPECT_EQ(farEnd->transfers()[0].direction, TransferRequest::Direction::ToTerminal);
    EXPECT_EQ(farEnd->transfers()[0].outcome, TransferOutcome::Complete);
    // The host's prompt comes back and the program goes on with it.
    EXPECT_TRUE(waitTerminalEndsWith("FILES>"));
    EXPECT_FALSE(session->link().downloadPending.load());
}

TEST_F(TransferTest, UloadSendsAFileToTheHost) {
    const std::string original = binaryBytes(200, 11);
    ScopedTempDir::write(work / "notes.bin", original);
    ASSERT_NO_FATAL_FAILURE(startAtFiles());

    typeCommandLine("Upload NOTES.BIN");
    key(Qt::Key_Return);
    ASSERT_TRUE(waitTerminalEndsWith("Start your XMODEM send now.\r\n"));
    // The far end's rx asked for the first block before anyone clicked Uload; that NAK went by as
    // ordinary text, so the transfer starts at rx's next NAK, about ten seconds on.
    prompter.files = {(work / "notes.bin").string()};
    click(Command::Uload);
    ASSERT_EQ(prompter.dialogs.size(), 1u);
    EXPECT_FALSE(prompter.dialogs[0].save);
    EXPECT_EQ(prompter.dialogs[0].filterIndex, 4);

    ASSERT_TRUE(waitBox("File successfully uploaded."));
    EXPECT_EQ(findBox("File successfully uploaded.")->title, std::optional<std::string>("Upload"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return farEnd->transfers().size() == 1; }, limitMs));
    EXPECT_EQ(farEnd->transfers()[0].direction, TransferRequest::Direction::FromTerminal);
    EXPECT_EQ(farEnd->transfers()[0].outcome, TransferOutcome::Complete);
    // The host keeps whole blocks: the file and the zeros that fill its last block.
    EXPECT_EQ(ScopedTempDir::read(filesArea / "NOTES.BIN"), original + std::string(56, '\0'));
    EXPECT_TRUE(waitTerminalEndsWith("FILES>"));
    EXPECT_FALSE(session->link().uploadPending.load());
}

// While a download runs the window answers: a second Dload is refused with its box, and Cancel reaches
// the transfer at its next exchange, tells the host with three Ctrl-C bytes and reports it.
TEST_F(TransferTest, SecondDloadIsRefusedAndCancelStopsTheRunningDownload) {
    ScopedTempDir::write(filesArea / "BIG.BIN", binaryBytes(4 * 1024 * 1024, 3));
    ASSERT_NO_FATAL_FAILURE(startAtFiles());

    typeCommandLine("Download BIG.BIN");
    key(Qt::Key_Return);
    ASSERT_TRUE(waitTerminalEndsWith("Start your XMODEM receive now.\r\n"));
    const std::string target = (work / "big.bin").string();
    prompter.files = {target};
    const std::size_t mark = receivedMark();
    click(Command::Dload);
    ASSERT_TRUE(QTest::qWaitFor([&] { return terminalText().find("Have Received Block Number") != std::string::npos; },
                                limitMs));

    click(Command::Dload);
    ASSERT_TRUE(waitBox("I am already trying to download a file!"));
    EXPECT_EQ(findBox("I am already trying to download a file!")->title,
              std::optional<std::string>("Hey, Wait a Minute!"));
    EXPECT_EQ(findBox("I am already trying to download a file!")->icon, Icon::Error);
    EXPECT_EQ(prompter.dialogs.size(), 1u); // no second file dialog

    click(Command::Cancel);
    ASSERT_TRUE(waitBox("Download failed, User Cancelled."));
    EXPECT_EQ(findBox("Download failed, User Cancelled.")->title, std::optional<std::string>("Download"));
    EXPECT_NE(receivedSince(mark).find(std::string("\x03\x03\x03")), std::string::npos);
    EXPECT_FALSE(session->link().downloadPending.load());
    // The blocks accepted before the cancel stay in the file: whole blocks, fewer than the file holds.
    const auto size = std::filesystem::file_size(target);
    EXPECT_EQ(size % 128, 0u);
    EXPECT_LT(size, 4u * 1024 * 1024);
}

} // namespace
} // namespace tarvu::testing
