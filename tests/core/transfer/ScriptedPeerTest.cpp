// The test plays the far side of the line byte by byte, for the cases a real peer will not produce.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <thread>

#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include "TransferFixture.h"
#include "transfer/XmodemReceiver.h"

namespace tarvu::testing {
namespace {

using namespace std::chrono_literals;

// Protocol bytes the script writes and expects, named by their control codes.
const std::string NAK = "\x15";
const std::string ACK = "\x06";
const std::string EOT = "\x04";

// Builds the exact 132 bytes the sender would put on the line for a block: three header bytes with
// the number and its complement, 128 data bytes, and at index 131 a checksum from seal that is the
// byte sum mod 256. Data shorter than 128 bytes comes out zero-filled.
std::string blockOf(unsigned number, const std::string& data) {
    TransferBlock b;
    b.setHeader(number);
    b.setData(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    b.seal();
    return std::string(reinterpret_cast<const char*>(b.bytes.data()), b.bytes.size());
}

class ScriptedPeerTest : public TransferFixture {
protected:
    // A read multiplier of 1 keeps the per-byte wait short, so a silence in a script ends quickly.
    // The constants below then set the wait for each block.
    ScriptedPeerTest() {
        TimeoutRecord t = ordinaryTimeouts();
        t.readMultiplier = 1;
        port->setTimeouts(t);
        // Long enough that the script answers well within a block read on a busy machine.
        timing().downloadReadConstantMs = 500;
        timing().uploadReadConstantMs = 2000;
    }
    // Joins the worker if an assertion left the test before finish, since destroying a joinable
    // std::thread calls std::terminate.
    ~ScriptedPeerTest() override {
        if (worker.joinable())
            worker.join();
    }

    // The step runs on its own thread while the test plays the peer on the master side of the
    // line.
    void startDownload() {
        worker = std::thread([this] { steps.runDownload(*port); });
    }
    void startUpload() {
        worker = std::thread([this] { steps.runUpload(*port); });
    }
    void finish() { worker.join(); }

    // Exactly n bytes from the line (fewer if the limit passes first).
    std::string read(std::size_t n, std::chrono::milliseconds limit = 5s) {
        std::string got;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (got.size() < n) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            // When the deadline passes before n bytes arrive, the loop ends and the short string
            // is returned.
            if (left.count() <= 0)
                break;
            pollfd p{line.masterFd(), POLLIN, 0};
            // A poll time-out or interruption goes round again with the time left, so nothing is
            // read unless poll reports data.
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                continue;
            char c;
            // Reading one byte at a time never takes a byte beyond the n requested.
            if (::read(line.masterFd(), &c, 1) == 1)
                got.push_back(c);
        }
        return got;
    }
    // Whatever arrives until the line has been quiet for `quiet`.
    std::string readRest(std::chrono::milliseconds quiet = 300ms) {
        std::string got;
        // read(1, quiet) returns empty once no byte arrives within quiet, and that ends the loop.
        for (std::string c; !(c = read(1, quiet)).empty();)
            got += c;
        return got;
    }

    // Searches every text handed to the host, which also finds progress lines that were later
    // overwritten in the pane.
    bool wrote(const std::string& text) {
        for (auto& w : host.written())
            if (w.find(text) != std::string::npos)
                return true;
        return false;
    }

    std::thread worker;
};

// ---- receiving ----

TEST_F(ScriptedPeerTest, EotAnsweringTheFirstNakIsAnEmptyDownloadAndWhatFollowsItIsDropped) {
    // The first EOT ends an empty download at once: the old contents are cut to nothing and one
    // ACK goes out. The second EOT and the junk stay queued until the purge drops them.
    std::ofstream(path("old.bin"), std::ios::binary) << "old contents";
    chooseDownload(path("old.bin"));
    startDownload();
    EXPECT_EQ(read(1), NAK);
    line.write(EOT + EOT + "junk");
    EXPECT_EQ(read(1), ACK);
    finish();
    EXPECT_EQ(steps.lastDownloadResult(), TransferResult::Complete);
    EXPECT_EQ(readFile(path("old.bin")), "");
    ASSERT_EQ(host.boxes().size(), 1u);
    EXPECT_EQ(host.boxes()[0].text, "File successfully downloaded.");
    std::uint8_t left = 0;
    EXPECT_EQ(port->read(&left, 1), 0u) << "the receive queue is purged";
}

TEST_F(ScriptedPeerTest, OnlyNumberAndChecksumDecideAndProgressRewritesFromTheAnchor) {
    // host.select(3, 3) puts an empty selection after "abc". Each progress line replaces the one
    // before it at that anchor, so only the last one sits between "abc" and "def".
    host.setTerminal("abcdef");
    host.select(3, 3);
    chooseDownload(path("in.bin"));
    startDownload();
    EXPECT_EQ(read(1), NAK);
    std::string one = blockOf(1, std::string(128, 'x'));
    one[0] = 0x02; // not SOH
    one[2] = 0x00; // not the complement
    line.write(one);
    EXPECT_EQ(read(1), ACK);
    std::string two = blockOf(2, "tail");
    // A plain letter as the start byte is accepted as well.
    two[0] = 'Z';
    line.write(two);
    EXPECT_EQ(read(1), ACK);
    line.write(EOT);
    EXPECT_EQ(read(1), ACK);
    finish();
    EXPECT_EQ(steps.lastDownloadResult(), TransferResult::Complete);
    // The short second block arrives zero-filled to 128 bytes, so the file holds 256.
    EXPECT_EQ(readFile(path("in.bin")), std::string(128, 'x') + "tail" + std::string(124, '\0'));
    // The 124 fill zeros add nothing, so the checksum is the sum of "tail" mod 256.
    const unsigned checksum = ('t' + 'a' + 'i' + 'l') % 256;
    EXPECT_EQ(host.terminal(),
              "abc Have Received Block Number 2,  Checksum " + std::to_string(checksum) + ",  Retries 0\r\ndef");
}

TEST_F(ScriptedPeerTest, RepeatsAreAcknowledgedOnceWrittenButCountedAndDamagedNumbersAreNot) {
    chooseDownload(path("in.bin"));
    startDownload();
    EXPECT_EQ(read(1), NAK);
    const std::string one = blockOf(1, std::string(128, 'a'));
    line.write(one);
    EXPECT_EQ(read(1), ACK);

    // A copy of block 1 whose complement is damaged could be a damaged block 2: ask again.
    std::string damaged = one;
    // 0xFD pairs with block number 2, not 1, so the number and its complement disagree.
    damaged[2] = static_cast<char>(0xFD);
    line.write(damaged);
    EXPECT_EQ(read(1), NAK);
    // The number after '=' is the error count so far, not the block number: 1 here and 10 at the
    // end.
    EXPECT_TRUE(wrote("Retry because of improper block number = 1\r\n"));

    // An intact repeat of block 1 (its ACK was lost): acknowledged, not written again, counted.
    for (int i = 2; i <= 9; ++i) {
        line.write(one);
        EXPECT_EQ(read(1), ACK) << i;
    }
    // The tenth error ends the download, repeat or not, and is not answered.
    line.write(one);
    finish();
    EXPECT_EQ(readRest(), "");
    EXPECT_EQ(steps.lastDownloadResult(), TransferResult::TooManyRetries);
    // Repeats were acknowledged but never appended, so block 1 is in the file once.
    EXPECT_EQ(readFile(path("in.bin")), std::string(128, 'a'));
    EXPECT_TRUE(wrote("Retry because of improper block number = 10\r\n"));
    ASSERT_EQ(host.boxes().size(), 1u);
    EXPECT_EQ(host.boxes()[0].text, "Download failed, too many retries.");
    EXPECT_EQ(host.boxes()[0].icon, Icon::Error);
}

// Bad checksums, unexpected numbers, short blocks and silence are mixed between good blocks. The
// error count runs over the whole download and a good block does not reset it, so block 7's line
// still shows Retries 9 and the tenth error ends the download.
TEST_F(ScriptedPeerTest, NineScatteredErrorsAndOneMoreEndTheDownload) {
    chooseDownload(path("in.bin"));
    startDownload();
    EXPECT_EQ(read(1), NAK);
    unsigned next = 1;
    auto good = [&] {
        line.write(blockOf(next, std::string(128, static_cast<char>('A' + next))));
        EXPECT_EQ(read(1), ACK);
        ++next;
    };
    auto badChecksum = [&] {
        std::string b = blockOf(next, std::string(128, 'q'));
        // Index 131 is the checksum byte, and adding one breaks it.
        b[131] = static_cast<char>(b[131] + 1);
        line.write(b);
        EXPECT_EQ(read(1), NAK);
    };
    auto wrongNumber = [&] {
        // next + 5 is neither the expected block nor a repeat of the last one.
        line.write(blockOf(next + 5, std::string(128, 'q')));
        EXPECT_EQ(read(1), NAK);
    };
    auto shortBlock = [&] {
        // Only 60 of 132 bytes are sent, so the receiver waits out its block read and then NAKs.
        line.write(blockOf(next, std::string(128, 'q')).substr(0, 60));
        EXPECT_EQ(read(1), NAK);
    };
    // Nothing is sent, so the receiver times out and NAKs; the pane reports this as a short block
    // with 0 bytes read.
    auto silence = [&] { EXPECT_EQ(read(1), NAK); };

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
    // Seven bytes make the tenth error, reported as block size 10 (the count) with 7 bytes read.
    line.write(blockOf(next, std::string(128, 'q')).substr(0, 7)); // the tenth
    finish();
    EXPECT_EQ(readRest(), "");
    EXPECT_EQ(steps.lastDownloadResult(), TransferResult::TooManyRetries);
    EXPECT_EQ(readFile(path("in.bin")).size(), 7u * 128u);
    // Block 7 holds 128 copies of 'A' + 7 = 72, and 128 × 72 = 9216, which is 0 mod 256.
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
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. Ignoring it makes
    // the write fail with EFBIG instead.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // 100 bytes is less than one 128-byte block, so writing the first block fails.
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    startDownload();
    EXPECT_EQ(read(1), NAK);
    line.write(blockOf(1, std::string(128, 'a')));
    // Instead of an ACK the receiver sends three 0x03 bytes to stop the sender.
    EXPECT_EQ(read(3), std::string("\x03\x03\x03"));
    finish();
    // The limit and the handler apply to the whole process, so they are restored only once the
    // worker has finished.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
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
    // The announced count is size/128 + 1. The blocks actually sent round size/128 up, with at
    // least one: 0 gives 1/1, 128 gives 2/1, 130 gives 2/2 and 256 gives 3/2.
    struct Case {
        std::size_t size;
        unsigned announced;
        unsigned sent;
    };
    for (const Case c : {Case{0, 1, 1}, Case{128, 2, 1}, Case{130, 2, 2}, Case{256, 3, 2}}) {
        SCOPED_TRACE(c.size);
        const std::string name = "f" + std::to_string(c.size) + ".bin";
        const std::string original = makeFile(name, c.size, static_cast<std::uint32_t>(c.size));
        // Both the view and the host pane are cleared, so each case's announcement is compared on
        // its own.
        views.terminal.clear();
        host.setTerminal("");
        chooseUpload(path(name));
        EXPECT_EQ(views.terminal, "Sending File " + path(name) + "  " + std::to_string(c.size) + " Bytes  " +
                                      std::to_string(c.announced) + " Blocks\r\n");
        startUpload();
        line.write(NAK);
        std::string received;
        for (unsigned n = 1; n <= c.sent; ++n) {
            const std::string block = read(132);
            ASSERT_EQ(block.size(), 132u);
            const std::string data = original.substr((n - 1) * 128, 128);
            EXPECT_EQ(block, blockOf(n, data));
            // Bytes 3 to 130 are the data after the three header bytes.
            received += block.substr(3, 128);
            line.write(ACK);
        }
        EXPECT_EQ(read(1), EOT);
        line.write(ACK);
        finish();
        EXPECT_EQ(steps.lastUploadResult(), TransferResult::Complete);
        // With 130 bytes the second block carries 2 data bytes and 126 zeros, so its checksum is
        // just those two bytes summed mod 256.
        if (c.size == 130) {
            EXPECT_EQ(received.substr(130), std::string(126, '\0'));
            EXPECT_EQ(static_cast<unsigned char>(blockOf(2, original.substr(128))[131]),
                      (static_cast<unsigned char>(original[128]) + static_cast<unsigned char>(original[129])) % 256);
        }
        // Nothing more goes out after the final ACK.
        EXPECT_EQ(readRest(100ms), "");
    }
}

TEST_F(ScriptedPeerTest, FirstNakIsFreeLaterNaksCountAndOtherBytesAreIgnored) {
    makeFile("f.bin", 200, 3);
    chooseUpload(path("f.bin"));
    startUpload();
    // A 'C' before the NAK is ignored; only the NAK starts the upload.
    line.write("C");
    line.write(NAK);
    const std::string first = read(132);
    line.write("C");
    // A NAK after block 1 resends it and counts as one retry, while the NAK that started the
    // transfer counted none.
    line.write(NAK);
    EXPECT_EQ(read(132), first);
    line.write(ACK);
    const std::string second = read(132);
    // Block 2's header is the start byte, the number 2 and its complement 0xFD.
    EXPECT_EQ(second.substr(0, 3), "\x01\x02\xfd");
    line.write(ACK);
    EXPECT_EQ(read(1), EOT);
    line.write(ACK);
    finish();
    EXPECT_EQ(steps.lastUploadResult(), TransferResult::Complete);
    EXPECT_TRUE(wrote("Recieved NAK.  Sending block 1.\r\n"));
    EXPECT_TRUE(wrote("Recieved NAK.  Resending block 1  Retry number 1.\r\n"));
    // The pane ends with the last progress line, which carries block 2's checksum from its byte
    // 131 and the single retry.
    EXPECT_EQ(host.terminal(), "Recieved ACK.  Sending block 2. Checksum " +
                                   std::to_string(static_cast<unsigned char>(second[131])) + ", Retries 1.\r\n");
}

TEST_F(ScriptedPeerTest, NakForTheEotGetsASecondEotAndResultThree) {
    makeFile("f.bin", 10, 4);
    chooseUpload(path("f.bin"));
    startUpload();
    line.write(NAK);
    EXPECT_EQ(read(132).size(), 132u);
    line.write(ACK);
    EXPECT_EQ(read(1), EOT);
    line.write(NAK);
    // A NAK for the EOT brings exactly one more EOT, and the result is EndNotAcknowledged with an
    // error box.
    EXPECT_EQ(read(1), EOT);
    finish();
    EXPECT_EQ(readRest(100ms), "");
    EXPECT_EQ(steps.lastUploadResult(), TransferResult::EndNotAcknowledged);
    ASSERT_EQ(host.boxes().size(), 1u);
    EXPECT_EQ(host.boxes()[0].text, "Upload completed, but\r\nEnd Of Text not acknowledged.\r\nTransfer may be ok.");
    EXPECT_EQ(host.boxes()[0].title, "Upload");
    EXPECT_EQ(host.boxes()[0].icon, Icon::Error);
}

TEST_F(ScriptedPeerTest, TenthNakOrTimeOutEndsTheUpload) {
    // A 100 ms block wait makes the five time-outs quick.
    timing().uploadReadConstantMs = 100;
    makeFile("f.bin", 300, 5);

    // Six NAKs (the first free), then silence: five NAKs and five time-outs make ten.
    chooseUpload(path("f.bin"));
    startUpload();
    // The first NAK sends block 1 at no cost, and the next five each resend it (retries 1 to 5).
    // The five time-outs that follow send nothing, so six blocks go out and the count reaches ten.
    line.write(std::string(6, '\x15'));
    finish();
    EXPECT_EQ(readRest().size(), 6u * 132u);
    EXPECT_EQ(steps.lastUploadResult(), TransferResult::TooManyRetries);
    EXPECT_TRUE(wrote("Retry number 10.  Timed out waiting for ACK for block 1\r\n"));
    ASSERT_EQ(host.boxes().size(), 1u);
    EXPECT_EQ(host.boxes()[0].text, "Upload failed, too many retries.");
    EXPECT_EQ(host.boxes()[0].icon, Icon::Error);

    // Eleven NAKs at once: the tenth counted one ends it at once, with nothing sent for it.
    timing().uploadReadConstantMs = 2000;
    chooseUpload(path("f.bin"));
    startUpload();
    // The first NAK starts the upload and the next nine each resend, ten blocks in all. The tenth
    // counted NAK ends it with no block sent for it.
    line.write(std::string(11, '\x15'));
    finish();
    EXPECT_EQ(readRest().size(), 10u * 132u);
    EXPECT_EQ(steps.lastUploadResult(), TransferResult::TooManyRetries);
    EXPECT_FALSE(wrote("Retry number 10.\r\n"));
}

// A file that gives 200 bytes and then fails, like a disk going bad under it.
ssize_t failingRead(void* cookie, char* buffer, std::size_t size) {
    // cookie points to the number of bytes still to give. Once that reaches zero, every read fails
    // with EIO.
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

TEST_F(ScriptedPeerTest, UploadWhoseFileFailsPartWayIsNoSuccess) {
    std::size_t left = 200;
    cookie_io_functions_t io{};
    io.read = failingRead;
    // FileHandle takes the FILE*, and the first 128 of the 200 good bytes are read here into block
    // 1. The upload's next read can then get only the 72 that remain before the failure.
    FileHandle file(fopencookie(&left, "r", io));
    ASSERT_TRUE(file);
    std::uint8_t data[128];
    ASSERT_EQ(std::fread(data, 1, 128, file.get()), 128u);
    TransferBlock first;
    first.setHeader(1);
    first.setData(data, 128);
    first.seal();
    // setUpload hands the file and the sealed first block to the step. uploadPending is set by
    // hand because chooseUpload is not used.
    steps.setUpload(std::move(file), first);
    link.uploadPending = true;

    startUpload();
    line.write(NAK);
    EXPECT_EQ(read(132).size(), 132u);
    line.write(ACK);
    // Instead of a second block the line carries only these three bytes, and the result is
    // UnknownError, not Complete.
    EXPECT_EQ(read(3), std::string("\x03\x03\x00", 3));
    finish();
    EXPECT_EQ(steps.lastUploadResult(), TransferResult::UnknownError);
    ASSERT_EQ(host.boxes().size(), 1u);
    EXPECT_EQ(host.boxes()[0].text, "Upload failed, Unknown Error.");
    EXPECT_EQ(host.boxes()[0].icon, Icon::Error);
    EXPECT_FALSE(link.uploadPending);
}

} // namespace
} // namespace tarvu::testing
