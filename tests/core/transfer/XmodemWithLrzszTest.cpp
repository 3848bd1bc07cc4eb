// Transfers against the lrzsz peers: sx sends to our receiver, our sender sends to rx.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "PeerLink.h"
#include "PosixPort.h"
#include "PtyPair.h"
#include "TransferFixture.h"

namespace tarvu::testing {
namespace {

using namespace std::chrono_literals;

// 256 full blocks plus 50 bytes, 32818 in all: the 257th block carries 50 data bytes and 78 fill
// bytes.
constexpr std::size_t onePastBlock256 = 256 * 128 + 50;
constexpr std::size_t oneMiB = 1024 * 1024;

// Rounds the length up to a multiple of 128 and fills the tail: 129 bytes become 256, 128 stay
// 128, and 0 stays 0.
std::string padded(std::string bytes, char fill) {
    bytes.resize((bytes.size() + 127) / 128 * 128, fill);
    return bytes;
}

class LrzszPeerTest : public TransferFixture {
protected:
    // The port under test opens the pty's slave path with the ordinary timeout record, so each
    // transfer's own record can be seen applied and then restored.
    LrzszPeerTest() : port(std::make_unique<PosixPort>(line.slavePath(), ordinaryTimeouts())) {
        std::filesystem::create_directories(dir / "peer");
    }

    // The peer runs in its own work folder under the test folder; holdUntilPeerFlush is set only
    // when the peer is rx.
    std::unique_ptr<PeerLink> startPeer(std::vector<std::string> argv, std::vector<Fault> faults = {}) {
        PeerLink::Options o;
        o.argv = std::move(argv);
        o.workDir = (dir / "peer").string();
        o.faults = std::move(faults);
        o.holdUntilPeerFlush = o.argv[0] == "rx";
        return std::make_unique<PeerLink>(line, std::move(o));
    }
    std::string peerPath(const std::string& name) const { return (dir / "peer" / name).string(); }

    // sx sends `original` to our receiver through the Dload command and the worker's download step.
    TransferResult download(const std::string& original, std::vector<Fault> faults = {},
                            std::vector<std::string> sxOptions = {}) {
        // Order matters: the peer's source file exists first, then Dload creates our target and
        // marks the download pending, then sx starts, and only then does the worker's download
        // step run on the port.
        std::ofstream(peerPath("send.bin"), std::ios::binary) << original;
        chooseDownload(path("received.bin"));
        EXPECT_TRUE(link.downloadPending);
        std::vector<std::string> argv{"sx"};
        argv.insert(argv.end(), sxOptions.begin(), sxOptions.end());
        argv.push_back("send.bin");
        peer = startPeer(argv, std::move(faults));
        steps.runDownload(*port);
        return steps.lastDownloadResult();
    }

    // Our sender sends the file through the Uload command to rx.
    TransferResult upload(const std::string& name, std::vector<Fault> faults = {}) {
        // Uload announces the file and marks the upload pending before rx is started and the
        // upload step runs.
        chooseUpload(path(name));
        EXPECT_TRUE(link.uploadPending);
        peer = startPeer({"rx", "received.bin"}, std::move(faults));
        steps.runUpload(*port);
        return steps.lastUploadResult();
    }

    // After any outcome the port must be back on the ordinary record: both constants zero and the
    // short multiplier.
    void expectOrdinaryAgain() {
        EXPECT_EQ(port->timeouts().readConstant, 0u);
        EXPECT_EQ(port->timeouts().writeConstant, 0u);
        EXPECT_EQ(port->timeouts().readMultiplier, ordinaryTimeouts().readMultiplier);
    }

    // Gives an empty string when no box was shown, so an equality check fails instead of crashing.
    std::string lastBox() {
        auto b = host.boxes();
        return b.empty() ? std::string() : b.back().text;
    }

    PtyPair line;
    std::unique_ptr<PosixPort> port;
    std::unique_ptr<PeerLink> peer;
};

class LrzszSizes : public LrzszPeerTest, public ::testing::WithParamInterface<std::size_t> {};

// sx fills the last block with 0x1A, so the received file is the original rounded up with that
// byte. For 129 bytes: (129+127)/128 = 2 blocks and a 256-byte file.
TEST_P(LrzszSizes, DownloadFromSxArrivesWholeBlocksWithItsFill) {
    const std::string original = makeFile("unused", GetParam(), 7);
    ASSERT_EQ(download(original), TransferResult::Complete) << peer->peerLog();
    EXPECT_EQ(peer->waitExit(20s), 0) << peer->peerLog();
    EXPECT_TRUE(readFile(path("received.bin")) == padded(original, '\x1A'));

    const std::size_t blocks = (GetParam() + 127) / 128;
    // A zero-byte file sends no block, so there is no block line to look for.
    if (blocks > 0) {
        EXPECT_NE(host.terminal().find(" Have Received Block Number " + std::to_string(blocks) + ",  Checksum "),
                  std::string::npos)
            << host.terminal();
    }
    ASSERT_EQ(host.boxes().size(), 1u);
    EXPECT_EQ(host.boxes()[0].text, "File successfully downloaded.");
    EXPECT_EQ(host.boxes()[0].title, "Download");
    EXPECT_EQ(host.boxes()[0].icon, Icon::Warning);
    EXPECT_FALSE(link.downloadPending);
    // The download purges the port once; the upload test below expects no purge.
    EXPECT_EQ(port->purgeCount(), 1);
    expectOrdinaryAgain();
}

TEST_P(LrzszSizes, UploadToRxArrivesWholeBlocksWithZeroFill) {
    const std::string original = makeFile("send.bin", GetParam(), 11);
    ASSERT_EQ(upload("send.bin"), TransferResult::Complete) << peer->peerLog();
    EXPECT_EQ(peer->waitExit(20s), 0) << peer->peerLog();
    // rx keeps every byte of the last block, so the zero fill arrives too; an empty file is one block.
    const std::string expected = GetParam() == 0 ? std::string(128, '\0') : padded(original, '\0');
    EXPECT_TRUE(readFile(peerPath("received.bin")) == expected);

    char announced[512];
    // The announced count is size/128+1: 127 bytes give 1 block, but 128 bytes give 2 and 0 bytes
    // give 1.
    std::snprintf(announced, sizeof announced, "Sending File %s  %zu Bytes  %zu Blocks\r\n", path("send.bin").c_str(),
                  GetParam(), GetParam() / 128 + 1);
    EXPECT_EQ(views.terminal, announced);
    ASSERT_EQ(host.boxes().size(), 1u);
    EXPECT_EQ(host.boxes()[0].text, "File successfully uploaded.");
    EXPECT_EQ(host.boxes()[0].title, "Upload");
    EXPECT_EQ(host.boxes()[0].icon, Icon::Warning);
    EXPECT_FALSE(link.uploadPending);
    EXPECT_EQ(port->purgeCount(), 0);
    expectOrdinaryAgain();
}

// Sizes on both sides of block edges, plus a large file.
INSTANTIATE_TEST_SUITE_P(Sizes, LrzszSizes,
                         ::testing::Values(std::size_t{0}, std::size_t{1}, std::size_t{127}, std::size_t{128},
                                           std::size_t{129}, std::size_t{130}, onePastBlock256, oneMiB));

// The real transfer constants (3.3 s and 10 s read constants, 3.3 s write constant) with the short
// per-byte multiplier: the one test here that keeps them.
TEST_F(LrzszPeerTest, RealTransferConstantsBothWays) {
    // Restores the real constants over the fixture's short ones.
    resetTiming();
    const std::string up = makeFile("send.bin", 1000, 3);
    ASSERT_EQ(upload("send.bin"), TransferResult::Complete) << peer->peerLog();
    EXPECT_EQ(peer->waitExit(20s), 0);
    EXPECT_TRUE(readFile(peerPath("received.bin")) == padded(up, '\0'));
    // The second-to-last applied record is the transfer's own; the last is the ordinary record put
    // back afterwards.
    const auto applied = port->appliedTimeouts();
    ASSERT_GE(applied.size(), 2u);
    EXPECT_EQ(applied[applied.size() - 2].readConstant, 10000u);
    EXPECT_EQ(applied[applied.size() - 2].writeConstant, 3300u);
    expectOrdinaryAgain();

    // The rx peer is released before sx is started on the same line.
    peer.reset();
    const std::string down = makeFile("unused", 1000, 4);
    ASSERT_EQ(download(down), TransferResult::Complete) << peer->peerLog();
    EXPECT_TRUE(readFile(path("received.bin")) == padded(down, '\x1A'));
    const auto all = port->appliedTimeouts();
    EXPECT_EQ(all[all.size() - 2].readConstant, 3300u);
    EXPECT_EQ(all[all.size() - 2].writeConstant, 0u);
    expectOrdinaryAgain();
}

// A fault at a byte offset in the stream going one way.
Fault fault(Fault::Direction direction, Fault::Kind kind, std::size_t offset) {
    Fault f;
    f.direction = direction;
    f.kind = kind;
    f.offset = offset;
    return f;
}

// A fault on the n-th occurrence of one byte value going one way, optionally delayed by delayMs.
Fault nthByte(Fault::Direction direction, Fault::Kind kind, std::uint8_t value, int occurrence, int delayMs = 0) {
    Fault f;
    f.direction = direction;
    f.kind = kind;
    f.matchValue = true;
    f.value = value;
    f.occurrence = occurrence;
    f.delayMs = delayMs;
    return f;
}

using Dir = Fault::Direction;
using Kind = Fault::Kind;

// Frames are 132 bytes apart: 132+40 is in block 2's data. Offsets count every byte sent to us, so
// with block 2 sent twice, 4*132+10 lands in the fifth frame on the wire, block 4. 1000 bytes make
// 8 blocks and two retries.
TEST_F(LrzszPeerTest, DamagedOrShortBlocksFromSxAreAskedForAgain) {
    const std::string original = makeFile("unused", 1000, 5);
    // Block 2 arrives with a damaged data byte, then block 4 arrives one byte short.
    ASSERT_EQ(
        download(original, {fault(Dir::ToUs, Kind::Corrupt, 132 + 40), fault(Dir::ToUs, Kind::Drop, 4 * 132 + 10)}),
        TransferResult::Complete)
        << peer->peerLog();
    EXPECT_TRUE(readFile(path("received.bin")) == padded(original, '\x1A'));
    EXPECT_TRUE(wrote("Retry because of improper checksum = 1\r\n"));
    EXPECT_TRUE(wrote("Retry because of improper block size = 2  Number read = 131\r\n"));
    EXPECT_NE(host.terminal().find(" Have Received Block Number 8,  Checksum "), std::string::npos);
    EXPECT_NE(host.terminal().find(",  Retries 2\r\n"), std::string::npos) << host.terminal();
    EXPECT_EQ(lastBox(), "File successfully downloaded.");
}

TEST_F(LrzszPeerTest, RepeatedBlockAfterALostAckIsAcknowledgedAndNotWrittenTwice) {
    // sx does not resend on its own: our block read times out, we drain and NAK, and sx sends block 2
    // again, which we already have.
    const std::string original = makeFile("unused", 700, 6);
    // The second 0x06 going to sx, sent after block 2, is dropped. Our next read gets nothing
    // ("Number read = 0"), and block 2 comes back as a repeat.
    ASSERT_EQ(download(original, {nthByte(Dir::ToPeer, Kind::Drop, 0x06, 2)}), TransferResult::Complete)
        << peer->peerLog();
    EXPECT_EQ(peer->waitExit(20s), 0) << peer->peerLog();
    EXPECT_TRUE(readFile(path("received.bin")) == padded(original, '\x1A'));
    EXPECT_TRUE(wrote("Retry because of improper block size = 1  Number read = 0\r\n"));
    EXPECT_TRUE(wrote("Retry because of improper block number = 2\r\n"));
    EXPECT_NE(host.terminal().find(" Have Received Block Number 6,  Checksum "), std::string::npos);
    EXPECT_NE(host.terminal().find(",  Retries 2\r\n"), std::string::npos) << host.terminal();
    EXPECT_EQ(lastBox(), "File successfully downloaded.");
}

// A 300 ms read constant keeps the ten failures short.
TEST_F(LrzszPeerTest, TenthErrorEndsTheDownloadWithoutAnotherNak) {
    timing().downloadReadConstantMs = 300;
    std::vector<Fault> faults;
    for (std::size_t k = 0; k < 10; ++k)
        faults.push_back(fault(Dir::ToUs, Kind::Corrupt, 132 * k + 5)); // every copy of block 1 is damaged
    ASSERT_EQ(download(makeFile("unused", 500, 8), faults), TransferResult::TooManyRetries);
    const std::string sent = peer->sentToPeer();
    // Ten 0x15 bytes and no 0x06: after the tenth error the download ends without answering.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), '\x15'), 10) << "the first NAK and one after each of nine errors";
    EXPECT_EQ(sent.find('\x06'), std::string::npos);
    const std::string pane = host.terminal();
    const std::string last = "Retry because of improper checksum = 10\r\n";
    ASSERT_GE(pane.size(), last.size());
    // The tenth retry line is the last thing written to the pane.
    EXPECT_EQ(pane.substr(pane.size() - last.size()), last);
    ASSERT_EQ(host.boxes().size(), 1u);
    EXPECT_EQ(host.boxes()[0].text, "Download failed, too many retries.");
    EXPECT_EQ(host.boxes()[0].icon, Icon::Error);
    EXPECT_FALSE(link.downloadPending);
    EXPECT_EQ(port->purgeCount(), 1);
    expectOrdinaryAgain();
}

TEST_F(LrzszPeerTest, UploadRecoversFromADamagedBlockALateAckAndALostAck) {
    // 1500 ms is shorter than the 2000 ms delay on block 5's 0x06, so that reply arrives only
    // after our read has timed out.
    timing().uploadReadConstantMs = 1500;
    makeFile("send.bin", 1500, 9);
    const std::string original = readFile(path("send.bin"));
    // Block 2 reaches rx damaged; the ACK for block 5 comes two seconds late; the ACK for block 8 is lost,
    // so rx waits (five seconds) for block 9, asks again with NAK, and gets block 8 once more.
    peer.reset();
    chooseUpload(path("send.bin"));
    PeerLink::Options o;
    o.argv = {"rx", "received.bin"};
    o.workDir = (dir / "peer").string();
    o.holdUntilPeerFlush = true;
    // The first fault damages block 2's data; the second delays the fifth 0x06 from rx; the third
    // drops the eighth.
    o.faults = {fault(Dir::ToPeer, Kind::Corrupt, 132 + 40), nthByte(Dir::ToUs, Kind::Delay, 0x06, 5, 2000),
                nthByte(Dir::ToUs, Kind::Drop, 0x06, 8)};
    peer = std::make_unique<PeerLink>(line, std::move(o));
    steps.runUpload(*port);
    ASSERT_EQ(steps.lastUploadResult(), TransferResult::Complete) << peer->peerLog();
    EXPECT_EQ(peer->waitExit(20s), 0) << peer->peerLog();
    EXPECT_TRUE(readFile(peerPath("received.bin")) == padded(original, '\0'));
    EXPECT_TRUE(wrote("Recieved NAK.  Resending block 2  Retry number 1.\r\n"));
    EXPECT_TRUE(wrote("Retry number 2.  Timed out waiting for ACK for block 5\r\n"));
    EXPECT_TRUE(wrote("Timed out waiting for ACK for block 8\r\n"));
    EXPECT_TRUE(wrote("Recieved NAK.  Resending block 8  Retry number"));
    EXPECT_EQ(lastBox(), "File successfully uploaded.");
}

TEST_F(LrzszPeerTest, CancelTellsEachPeerWithItsOwnBytes) {
    const std::string original = makeFile("unused", 1000, 10);
    // The request is only checked after the first exchange, so one block is written before the
    // download stops.
    link.cancelRequest = true; // seen after the first exchange
    ASSERT_EQ(download(original), TransferResult::Cancelled);
    // The five bytes we send are 0x15 to start, 0x06 for block 1, then three 0x03 bytes.
    EXPECT_EQ(peer->waitSentToPeer(5, 10s), std::string("\x15\x06\x03\x03\x03", 5));
    // Only block 1's 128 bytes reach the file, without fill, because the original is longer.
    EXPECT_TRUE(readFile(path("received.bin")) == original.substr(0, 128));
    ASSERT_EQ(host.boxes().size(), 1u);
    EXPECT_EQ(host.boxes()[0].text, "Download failed, User Cancelled.");
    EXPECT_EQ(host.boxes()[0].title, "Download");
    EXPECT_EQ(host.boxes()[0].icon, Icon::Error);
    EXPECT_FALSE(link.cancelRequest);
    peer.reset();

    makeFile("send.bin", 1000, 12);
    link.cancelRequest = true;
    ASSERT_EQ(upload("send.bin"), TransferResult::Cancelled);
    // 135 bytes: the 132-byte frame of block 1 followed by the three bytes 0x03 0x03 0x00.
    const std::string sent = peer->waitSentToPeer(135, 10s);
    ASSERT_EQ(sent.size(), 135u);
    // The frame starts with 0x01, block number 1 and its complement 0xFE.
    EXPECT_EQ(sent.substr(0, 3), "\x01\x01\xfe");
    EXPECT_EQ(sent.substr(132), std::string("\x03\x03\x00", 3));
    // Boxes from both halves accumulate, so the upload's box is the second one.
    ASSERT_EQ(host.boxes().size(), 2u);
    EXPECT_EQ(host.boxes()[1].text, "Upload failed, User Cancelled.");
    EXPECT_EQ(host.boxes()[1].title, "Upload");
    EXPECT_EQ(host.boxes()[1].icon, Icon::Error);
}

} // namespace
} // namespace tarvu::testing
