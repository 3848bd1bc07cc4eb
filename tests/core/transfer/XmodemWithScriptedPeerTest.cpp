// The test plays the far side of the line from a script, for the cases a real peer will not produce. The
// line is in memory and its time-outs pass at once.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "FarEndScript.h"
#include "FileSizeLimit.h"
#include "ScriptedPort.h"
#include "TransferFixture.h"

namespace tarvu::testing {
namespace {

const std::string NAK = "\x15";
const std::string ACK = "\x06";
const std::string EOT = "\x04";

std::string blockOf(unsigned number, const std::string& data) {
    TransferBlock b;
    b.setHeader(number);
    b.setData(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    b.seal();
    return std::string(reinterpret_cast<const char*>(b.bytes.data()), b.bytes.size());
}

class ScriptedPeerTest : public TransferFixture {
protected:
    ScriptedPeerTest() : wire(ordinaryTimeouts()) {}

    // The far end's answers: the n-th comes after our n-th write; an empty one is silence.
    void answers(const std::vector<std::string>& replies) {
        for (const std::string& reply : replies) {
            far.add(reply);
            far.endTurn();
        }
        play();
    }
    void play() {
        wire.onWrite = [this](std::string_view) { far.playNext(wire); };
    }

    ScriptedPort wire;
    FarEndScript far;
};

// ---- receiving ----

TEST_F(ScriptedPeerTest, EotAnsweringTheFirstNakIsAnEmptyDownloadAndWhatFollowsItIsDropped) {
    std::ofstream(path("old.bin"), std::ios::binary) << "old contents";
    chooseDownload(path("old.bin"));
    answers({EOT + EOT + "junk", "late"});
    steps.runDownload(wire);
    EXPECT_EQ(wire.written(), NAK + ACK);
    EXPECT_EQ(steps.lastDownloadResult(), TransferResult::Complete);
    EXPECT_EQ(readFile(path("old.bin")), "");
    ASSERT_EQ(host.boxes().size(), 1u);
    EXPECT_EQ(host.boxes()[0].text, "File successfully downloaded.");
    EXPECT_EQ(wire.purgeCount(), 1);
    EXPECT_EQ(wire.unread(), 0u) << "what came after the ACK is purged";
    EXPECT_EQ(wire.timeouts().readConstant, 0u);
}

TEST_F(ScriptedPeerTest, OnlyNumberAndChecksumDecideAndProgressRewritesFromTheAnchor) {
    host.setTerminal("abcdef");
    host.select(3, 3);
    chooseDownload(path("in.bin"));
    std::string one = blockOf(1, std::string(128, 'x'));
    one[0] = 0x02; // not SOH
    one[2] = 0x00; // not the complement
    std::string two = blockOf(2, "tail");
    two[0] = 'Z';
    answers({one, two, EOT});
    steps.runDownload(wire);
    EXPECT_EQ(wire.written(), NAK + ACK + ACK + ACK);
    EXPECT_EQ(steps.lastDownloadResult(), TransferResult::Complete);
    EXPECT_EQ(readFile(path("in.bin")), std::string(128, 'x') + "tail" + std::string(124, '\0'));
    const unsigned checksum = ('t' + 'a' + 'i' + 'l') % 256;
    EXPECT_EQ(host.terminal(),
              "abc Have Received Block Number 2,  Checksum " + std::to_string(checksum) + ",  Retries 0\r\ndef");
}

TEST_F(ScriptedPeerTest, RepeatsAreAcknowledgedOnceWrittenButCountedAndDamagedNumbersAreNot) {
    chooseDownload(path("in.bin"));
    const std::string one = blockOf(1, std::string(128, 'a'));
    // A copy of block 1 whose complement is damaged could be a damaged block 2: ask again.
    std::string damaged = one;
    damaged[2] = static_cast<char>(0xFD);
    // Then intact repeats of block 1 (its ACK was lost): acknowledged, not written again, counted; the
    // tenth error ends the download, repeat or not, and is not answered.
    std::vector<std::string> replies{one, damaged};
    replies.insert(replies.end(), 9, one);
    answers(replies);
    steps.runDownload(wire);
    EXPECT_EQ(wire.written(), NAK + ACK + NAK + std::string(8, '\x06'));
    EXPECT_TRUE(wrote("Retry because of improper block number = 1\r\n"));
    EXPECT_EQ(steps.lastDownloadResult(), TransferResult::TooManyRetries);
    EXPECT_EQ(readFile(path("in.bin")), std::string(128, 'a'));
    EXPECT_TRUE(wrote("Retry because of improper block number = 10\r\n"));
    ASSERT_EQ(host.boxes().size(), 1u);
    EXPECT_EQ(host.boxes()[0].text, "Download failed, too many retries.");
    EXPECT_EQ(host.boxes()[0].icon, Icon::Error);
}

TEST_F(ScriptedPeerTest, EotIsNoEndWhileARefusedBlockIsOwed) {
    const std::string one = blockOf(1, std::string(128, 'a'));
    const std::string two = blockOf(2, std::string(128, 'b'));
    std::string damagedTwo = two;
    damagedTwo[50] ^= 1;

    // A sender one block ahead (it took a stray ACK for block 2's) ends with EOT after we refused block 2,
    // which came late: its first bytes timed the read out and the drain threw the rest away. No success with
    // block 2 missing: each EOT is refused until the tenth error.
    chooseDownload(path("ahead.bin"));
    far.add(one);
    far.endTurn();
    far.add(two.substr(0, 10));
    far.addQuiet();
    far.add(two.substr(10));
    far.endTurn();
    for (int i = 0; i < 9; ++i) {
        far.add(EOT);
        far.endTurn();
    }
    play();
    steps.runDownload(wire);
    EXPECT_EQ(wire.takeWritten(), NAK + ACK + NAK + std::string(8, '\x15'));
    EXPECT_EQ(steps.lastDownloadResult(), TransferResult::TooManyRetries);
    EXPECT_EQ(readFile(path("ahead.bin")), std::string(128, 'a'));
    EXPECT_TRUE(wrote("Retry because of improper block size = 2  Number read = 1\r\n"));

    // Once the block has come whole, or after a stray byte or two, the EOT ends the download as ever.
    chooseDownload(path("fine.bin"));
    far = FarEndScript();
    answers({one, damagedTwo, two, "\x17", EOT});
    steps.runDownload(wire);
    EXPECT_EQ(wire.written(), NAK + ACK + NAK + ACK + NAK + ACK);
    EXPECT_EQ(steps.lastDownloadResult(), TransferResult::Complete);
    EXPECT_EQ(readFile(path("fine.bin")), std::string(128, 'a') + std::string(128, 'b'));
}

TEST_F(ScriptedPeerTest, ARepeatWhoseNumberWasDamagedIntoTheNextIsNoNewBlock) {
    chooseDownload(path("in.bin"));
    const std::string one = blockOf(1, std::string(128, 'a'));
    std::string oneAsTwo = one; // block 1 again, its ACK lost on the way, with its number byte hit
    oneAsTwo[1] = 2;
    answers({one, oneAsTwo, blockOf(2, "b"), EOT});
    steps.runDownload(wire);
    EXPECT_EQ(wire.written(), NAK + ACK + NAK + ACK + ACK);
    EXPECT_EQ(steps.lastDownloadResult(), TransferResult::Complete);
    EXPECT_EQ(readFile(path("in.bin")), std::string(128, 'a') + "b" + std::string(127, '\0'));
    EXPECT_TRUE(wrote("Retry because of improper block number = 1\r\n"));
}

TEST_F(ScriptedPeerTest, NineScatteredErrorsAndOneMoreEndTheDownload) {
    chooseDownload(path("in.bin"));
    unsigned next = 1;
    std::vector<std::string> replies;
    std::string expected = NAK; // what we answer, in order
    auto good = [&] {
        replies.push_back(blockOf(next, std::string(128, static_cast<char>('A' + next))));
        expected += ACK;
        ++next;
    };
    auto bad = [&](std::string reply) {
        replies.push_back(std::move(reply));
        expected += NAK;
    };
    auto badChecksum = [&] {
        std::string b = blockOf(next, std::string(128, 'q'));
        b[131] = static_cast<char>(b[131] + 1);
        bad(b);
    };
    auto wrongNumber = [&] { bad(blockOf(next + 5, std::string(128, 'q'))); };
    auto shortBlock = [&] { bad(blockOf(next, std::string(128, 'q')).substr(0, 60)); };
    auto silence = [&] { bad(""); };

    good();
    badChecksum();
    good();
    wrongNumber();
    shortBlock();
    good();
    silence();
    badChecksum();
    good();
    good();
    shortBlock();
    wrongNumber();
    good();
    badChecksum();
    badChecksum(); // the ninth
    good();
    replies.push_back(blockOf(next, std::string(128, 'q')).substr(0, 7)); // the tenth
    answers(replies);
    steps.runDownload(wire);
    EXPECT_EQ(wire.written(), expected) << "no answer to the tenth error";
    EXPECT_EQ(steps.lastDownloadResult(), TransferResult::TooManyRetries);
    EXPECT_EQ(readFile(path("in.bin")).size(), 7u * 128u);
    const unsigned lastSum = (128u * ('A' + 7u)) % 256u;
    EXPECT_TRUE(wrote(" Have Received Block Number 7,  Checksum " + std::to_string(lastSum) + ",  Retries 9\r\n"));
    const std::string pane = host.terminal();
    const std::string last = "Retry because of improper block size = 10  Number read = 7\r\n";
    ASSERT_GE(pane.size(), last.size());
    EXPECT_EQ(pane.substr(pane.size() - last.size()), last);
    EXPECT_TRUE(wrote("Retry because of improper checksum = 1\r\n"));
    EXPECT_TRUE(wrote("Retry because of improper block size = 4  Number read = 0\r\n"));
}

TEST_F(ScriptedPeerTest, DownloadIntoAFileThatWillNotTakeTheDataFailsAndStopsTheSender) {
    chooseDownload(path("full.bin"));
    ASSERT_TRUE(link.downloadPending);
    // The file-size limit fails the write as a full disk does.
    FileSizeLimit full(100);
    ASSERT_TRUE(full.active());
    answers({blockOf(1, std::string(128, 'a'))});
    steps.runDownload(wire);
    full.release();
    EXPECT_EQ(wire.written(), NAK + "\x03\x03\x03");
    EXPECT_EQ(steps.lastDownloadResult(), TransferResult::UnknownError);
    ASSERT_EQ(host.boxes().size(), 1u);
    EXPECT_EQ(host.boxes()[0].text, "Download failed, Unknown Error.\r\nCould not write to " + path("full.bin") +
                                        ";\r\nit keeps only the blocks received before.");
    EXPECT_EQ(host.boxes()[0].title, "Download");
    EXPECT_EQ(host.boxes()[0].icon, Icon::Error);
    EXPECT_FALSE(link.downloadPending);
}

// ---- sending ----

TEST_F(ScriptedPeerTest, AnnouncedCountsAndTheBlocksThatGoOut) {
    struct Case {
        std::size_t size;
        unsigned announced;
        unsigned sent;
    };
    for (const Case c : {Case{0, 1, 1}, Case{128, 2, 1}, Case{130, 2, 2}, Case{256, 3, 2}}) {
        SCOPED_TRACE(c.size);
        const std::string name = "f" + std::to_string(c.size) + ".bin";
        const std::string original = makeFile(name, c.size, static_cast<std::uint32_t>(c.size));
        views.setTerminalText("");
        host.setTerminal("");
        chooseUpload(path(name));
        EXPECT_EQ(views.terminal, "Sending File " + path(name) + "  " + std::to_string(c.size) + " Bytes  " +
                                      std::to_string(c.announced) + " Blocks\r\n");
        ScriptedPort line(ordinaryTimeouts());
        line.arrive(NAK);
        line.onWrite = [&](std::string_view) { line.arrive(ACK); };
        steps.runUpload(line);
        std::string expected;
        for (unsigned n = 1; n <= c.sent; ++n)
            expected += blockOf(n, original.substr((n - 1) * 128, 128));
        EXPECT_EQ(line.written(), expected + EOT);
        EXPECT_EQ(steps.lastUploadResult(), TransferResult::Complete);
        if (c.size == 130) {
            EXPECT_EQ(line.written().substr(132 + 3 + 2, 126), std::string(126, '\0'));
            EXPECT_EQ(static_cast<unsigned char>(line.written()[2 * 132 - 1]),
                      (static_cast<unsigned char>(original[128]) + static_cast<unsigned char>(original[129])) % 256);
        }
    }
}

TEST_F(ScriptedPeerTest, FirstNakIsFreeLaterNaksCountAndOtherBytesOrAnEarlyAckAreIgnored) {
    makeFile("f.bin", 200, 3);
    chooseUpload(path("f.bin"));
    wire.arrive("C" + ACK + NAK); // an ACK before any block went out acknowledges nothing
    answers({"C" + NAK, ACK, ACK, ACK});
    steps.runUpload(wire);
    const std::string sent = wire.written();
    ASSERT_EQ(sent.size(), 3u * 132u + 1u);
    const std::string first = sent.substr(0, 132);
    const std::string second = sent.substr(264, 132);
    EXPECT_EQ(sent.substr(132, 132), first);
    EXPECT_EQ(second.substr(0, 3), "\x01\x02\xfd");
    EXPECT_EQ(sent.substr(396), EOT);
    EXPECT_EQ(steps.lastUploadResult(), TransferResult::Complete);
    EXPECT_TRUE(wrote("Recieved NAK.  Sending block 1.\r\n"));
    EXPECT_TRUE(wrote("Recieved NAK.  Resending block 1  Retry number 1.\r\n"));
    EXPECT_EQ(host.terminal(), "Recieved ACK.  Sending block 2. Checksum " +
                                   std::to_string(static_cast<unsigned char>(second[131])) + ", Retries 1.\r\n");
}

TEST_F(ScriptedPeerTest, NakForTheEotGetsASecondEotAndResultThree) {
    makeFile("f.bin", 10, 4);
    chooseUpload(path("f.bin"));
    wire.arrive(NAK);
    answers({ACK, NAK});
    steps.runUpload(wire);
    ASSERT_EQ(wire.written().size(), 132u + 2u);
    EXPECT_EQ(wire.written().substr(132), EOT + EOT);
    EXPECT_EQ(steps.lastUploadResult(), TransferResult::EndNotAcknowledged);
    ASSERT_EQ(host.boxes().size(), 1u);
    EXPECT_EQ(host.boxes()[0].text, "Upload completed, but\r\nEnd Of Text not acknowledged.\r\nTransfer may be ok.");
    EXPECT_EQ(host.boxes()[0].title, "Upload");
    EXPECT_EQ(host.boxes()[0].icon, Icon::Error);
}

TEST_F(ScriptedPeerTest, TenthNakOrTimeOutEndsTheUpload) {
    makeFile("f.bin", 300, 5);

    // Six NAKs (the first free), then silence: five NAKs and five time-outs make ten.
    chooseUpload(path("f.bin"));
    wire.arrive(std::string(6, '\x15'));
    steps.runUpload(wire);
    EXPECT_EQ(wire.takeWritten().size(), 6u * 132u);
    EXPECT_EQ(wire.timedOutReads(), 5u);
    EXPECT_EQ(wire.nowMs(), 5u * (ordinaryTimeouts().readMultiplier + timing().uploadReadConstantMs));
    EXPECT_EQ(steps.lastUploadResult(), TransferResult::TooManyRetries);
    EXPECT_TRUE(wrote("Retry number 10.  Timed out waiting for ACK for block 1\r\n"));
    ASSERT_EQ(host.boxes().size(), 1u);
    EXPECT_EQ(host.boxes()[0].text, "Upload failed, too many retries.");
    EXPECT_EQ(host.boxes()[0].icon, Icon::Error);

    // Eleven NAKs at once: the tenth counted one ends it at once, with nothing sent for it.
    chooseUpload(path("f.bin"));
    wire.arrive(std::string(11, '\x15'));
    steps.runUpload(wire);
    EXPECT_EQ(wire.written().size(), 10u * 132u);
    EXPECT_EQ(steps.lastUploadResult(), TransferResult::TooManyRetries);
    EXPECT_FALSE(wrote("Retry number 10.\r\n"));
}

// A file that gives 200 bytes and then fails, like a disk going bad under it.
ssize_t failingRead(void* cookie, char* buffer, std::size_t size) {
    auto* left = static_cast<std::size_t*>(cookie);
    if (*left == 0) {
        errno = EIO;
        return -1;
    }
    const std::size_t n = std::min(size, *left);
    std::memset(buffer, 'r', n);
    *left -= n;
    return static_cast<ssize_t>(n);
}

TEST_F(ScriptedPeerTest, UploadWhoseFileFailsPartWayOrWhoseFirstBlockIsDamagedIsNoSuccess) {
    std::size_t left = 200;
    cookie_io_functions_t io{};
    io.read = failingRead;
    FileHandle file(fopencookie(&left, "r", io));
    ASSERT_TRUE(file);
    std::uint8_t data[128];
    ASSERT_EQ(std::fread(data, 1, 128, file.get()), 128u);
    TransferBlock first;
    first.setHeader(1);
    first.setData(data, 128);
    first.seal();
    steps.setUpload(std::move(file), first);
    link.uploadPending = true;

    wire.arrive(NAK);
    answers({ACK});
    steps.runUpload(wire);
    ASSERT_EQ(wire.written().size(), 132u + 3u);
    EXPECT_EQ(wire.takeWritten().substr(132), std::string("\x03\x03\x00", 3));
    EXPECT_EQ(steps.lastUploadResult(), TransferResult::UnknownError);
    ASSERT_EQ(host.boxes().size(), 1u);
    EXPECT_EQ(host.boxes()[0].text, "Upload failed, Unknown Error.");
    EXPECT_EQ(host.boxes()[0].icon, Icon::Error);
    EXPECT_FALSE(link.uploadPending);

    // A block 1 that the receiver would refuse never goes out: the receiver is told to stop instead.
    first.bytes[131] ^= 1;
    steps.setUpload(FileHandle(std::fopen(path("unused").c_str(), "w+b")), first);
    link.uploadPending = true;
    wire.arrive(NAK);
    steps.runUpload(wire);
    EXPECT_EQ(wire.written(), std::string("\x03\x03\x00", 3));
    EXPECT_EQ(steps.lastUploadResult(), TransferResult::UnknownError);
}

} // namespace
} // namespace tarvu::testing
