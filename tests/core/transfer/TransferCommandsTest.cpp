// Dload and Uload on the user-interface side: what they ask, refuse and hand to the worker.
#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>

#include "TransferFixture.h"

namespace tarvu::testing {
namespace {

using TransferCommandsTest = TransferFixture;

TEST_F(TransferCommandsTest, DloadAsksForANameAndEmptiesAnExistingFile) {
    record.title = "Open File";
    record.filterIndex = 2;
    record.defaultExtension = "msg";
    std::ofstream(path("old.bin"), std::ios::binary) << "old contents";

    prompter.files.push_back(std::nullopt); // cancelled: nothing happens
    commands.dload();
    EXPECT_FALSE(link.downloadPending);
    EXPECT_TRUE(prompter.boxes.empty());

    chooseDownload(path("old.bin"));
    ASSERT_EQ(prompter.dialogs.size(), 2u);
    EXPECT_TRUE(prompter.dialogs[1].save);
    EXPECT_EQ(prompter.dialogs[1].title, "Download File");
    EXPECT_EQ(prompter.dialogs[1].filterIndex, 4);
    EXPECT_EQ(prompter.dialogs[1].defaultExtension, "msg");
    EXPECT_TRUE(link.downloadPending);
    EXPECT_EQ(readFile(path("old.bin")), "");
    EXPECT_EQ(record.currentFileName, path("old.bin"));
    EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(TransferCommandsTest, DloadRefusesWhilePendingAndReportsAFileItCannotCreate) {
    chooseDownload(path("missing-folder/x.bin"));
    EXPECT_FALSE(link.downloadPending);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "I cannot create that file.");
    EXPECT_EQ(prompter.boxes[0].title, "ERROR");
    EXPECT_EQ(prompter.boxes[0].icon, Icon::Error);

    chooseDownload(path("first.bin"));
    ASSERT_TRUE(link.downloadPending);
    const std::size_t dialogs = prompter.dialogs.size();
    prompter.files.push_back(path("second.bin"));
    commands.dload();
    EXPECT_EQ(prompter.dialogs.size(), dialogs) << "no dialog while a download is pending";
    ASSERT_EQ(prompter.boxes.size(), 2u);
    EXPECT_EQ(prompter.boxes[1].text, "I am already trying to download a file!");
    EXPECT_EQ(prompter.boxes[1].title, "Hey, Wait a Minute!");
    EXPECT_EQ(prompter.boxes[1].icon, Icon::Error);
    EXPECT_FALSE(std::filesystem::exists(path("second.bin")));
    EXPECT_EQ(record.currentFileName, path("first.bin"));
}

// A FIFO as the file to send or to download into would hold the window, or the worker, for ever.
TEST_F(TransferCommandsTest, SpecialFilesAreRefused) {
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    chooseUpload(path("pipe"));
    chooseUpload("/dev/zero"); // would never end
    chooseDownload(path("pipe"));
    EXPECT_FALSE(link.uploadPending);
    EXPECT_FALSE(link.downloadPending);
    ASSERT_EQ(prompter.boxes.size(), 3u);
    EXPECT_EQ(prompter.boxes[0].text, "I cannot open that file.");
    EXPECT_EQ(prompter.boxes[1].text, "I cannot open that file.");
    EXPECT_EQ(prompter.boxes[2].text, "I cannot create that file.");
    EXPECT_EQ(views.terminal, "") << "nothing announced";
}

TEST_F(TransferCommandsTest, UloadKeepsTheDialogTitleAndRefusesWhilePending) {
    makeFile("a.bin", 300);
    record.title = "Delete File";
    chooseUpload(path("a.bin"));
    ASSERT_EQ(prompter.dialogs.size(), 1u);
    EXPECT_FALSE(prompter.dialogs[0].save);
    EXPECT_EQ(prompter.dialogs[0].title, "Delete File");
    EXPECT_EQ(prompter.dialogs[0].filterIndex, 4);
    EXPECT_TRUE(link.uploadPending);
    EXPECT_EQ(views.terminal, "Sending File " + path("a.bin") + "  300 Bytes  3 Blocks\r\n");

    prompter.files.push_back(path("a.bin"));
    commands.uload();
    EXPECT_EQ(prompter.dialogs.size(), 1u);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "I am already trying to upload a file!");
    EXPECT_EQ(prompter.boxes[0].title, "Hey, Wait a Minute!");
    EXPECT_EQ(prompter.boxes[0].icon, Icon::Error);
}

TEST_F(TransferCommandsTest, UloadOfSomethingThatIsNoReadableFileStartsNothing) {
    // A name typed into the dialog that does not exist: no size to announce, and the open fails.
    chooseUpload(path("nothing.bin"));
    // A folder: it has no file size and cannot be read.
    std::filesystem::create_directories(dir / "folder");
    chooseUpload(path("folder"));
    EXPECT_FALSE(link.uploadPending);
    EXPECT_EQ(views.terminal, "");
    ASSERT_EQ(prompter.boxes.size(), 2u);
    for (const auto& box : prompter.boxes) {
        EXPECT_EQ(box.text, "I cannot open that file.");
        EXPECT_EQ(box.title, "ERROR");
        EXPECT_EQ(box.icon, Icon::Error);
    }
}

TEST_F(TransferCommandsTest, UloadIsAcceptedWhileADownloadIsPending) {
    chooseDownload(path("in.bin"));
    makeFile("out.bin", 10);
    chooseUpload(path("out.bin"));
    EXPECT_TRUE(link.downloadPending);
    EXPECT_TRUE(link.uploadPending);
    EXPECT_TRUE(prompter.boxes.empty());
    // And the other way round: Dload during a pending upload is its own business.
    link.downloadPending = false;
    chooseDownload(path("in2.bin"));
    EXPECT_TRUE(link.downloadPending);
}

} // namespace
} // namespace tarvu::testing
