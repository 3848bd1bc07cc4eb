// Transfers against the lrzsz peers: sx sends to our receiver, our sender sends to rx.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "PeerLink.h"
#include "TransferFixture.h"

namespace tarvu::testing {
namespace {

using namespace std::chrono_literals;

// This is 256 blocks of 128 bytes plus 50 more, so a 257th block is partly filled and the one-byte
// block number wraps past 255.
constexpr std::size_t kOnePastBlock256 = 256 * 128 + 50;
constexpr std::size_t kOneMiB = 1024 * 1024;

// Rounds up to whole 128-byte blocks, so 130 bytes become 256 and an empty string stays empty.
std::string padded(std::string bytes, char fill) {
    bytes.resize((bytes.size() + 127) / 128 * 128, fill);
    return bytes;
}

class LrzszPeerTest : public TransferFixture {
protected:
    // The peer works in its own subfolder, so its files and ours never share a name.
    LrzszPeerTest() { std::filesystem::create_directories(dir / "peer"); }

    // Starts sx or rx as a process on the far end of the fixture's line, with optional injected
    // faults.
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
        // The ofstream temporary closes before sx starts, so the whole file is on disk when sx
        // opens it.
        std::ofstream(peerPath("send.bin"), std::ios::binary) << original;
        // chooseDownload arms the download (downloadPending), and runDownload then carries it out
        // on this thread before the result is read.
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
        chooseUpload(path(name));
        EXPECT_TRUE(link.uploadPending);
        peer = startPeer({"rx", "received.bin"}, std::move(faults));
        steps.runUpload(*port);
        return steps.lastUploadResult();
    }

    // After a transfer both timeout constants are zero again and the read multiplier is the
    // ordinary one, so transfer timing does not carry over into terminal use.
    void expectOrdinaryAgain() {
        EXPECT_EQ(port->timeouts().readConstant, 0u);
        EXPECT_EQ(port->timeouts().writeConstant, 0u);
        EXPECT_EQ(port->timeouts().readMultiplier, ordinaryTimeouts().readMultiplier);
    }

    // Text of the latest message box, or empty when there is none.
    std::string lastBox() {
        auto b = host.boxes();
        return b.empty() ? std::string() : b.back().text;
    }

    // True when any text handed to the host for writing contains the given text.
    bool wroteLine(const std::string& text) {
        for (auto& w : host.written())
            if (w.find(text) != std::string::npos)
                return true;
        return false;
    }

    std::unique_ptr<PeerLink> peer;
};

class LrzszSizes : public LrzszPeerTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(LrzszSizes, DownloadFromSxArrivesWholeBlocksWithItsFill) {
    const std::string original = makeFile("unused", GetParam(), 7);
    ASSERT_EQ(download(original), TransferResult::Complete) << peer->peerLog();
    EXPECT_EQ(peer->waitExit(20s), 0) << peer->peerLog();
    // sx fills its last block with its own fill byte and the receiver keeps whole blocks, so the
    // file becomes a multiple of 128 bytes.
    EXPECT_TRUE(readFile(path("received.bin")) == padded(original, '\x1A'));

    // The progress line names the last block number. An empty file has no block, so no progress
    // line is checked for it.
    const std::size_t blocks = (GetParam() + 127) / 128;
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
    // A download ends with exactly one purge of the port.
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

    // The announcement counts size/128 + 1 blocks, so 0 bytes announce 1 block and 128 bytes
    // announce 2.
    char announced[512];
    std::snprintf(announced, sizeof announced, "Sending File %s  %zu Bytes  %zu Blocks\r\n", path("send.bin").c_str(),
                  GetParam(), GetParam() / 128 + 1);
    // The terminal view holds the announcement and nothing after it.
    EXPECT_EQ(views.terminal, announced);
    ASSERT_EQ(host.boxes().size(), 1u);
    EXPECT_EQ(host.boxes()[0].text, "File successfully uploaded.");
    EXPECT_EQ(host.boxes()[0].title, "Upload");
    EXPECT_EQ(host.boxes()[0].icon, Icon::Warning);
    EXPECT_FALSE(link.uploadPending);
    EXPECT_EQ(port->purgeCount(), 0);
    expectOrdinaryAgain();
}

// The sizes cover an empty file, a single byte, each side of one and of two block boundaries, a
// file past 256 blocks and one MiB.
INSTANTIATE_TEST_SUITE_P(Sizes, LrzszSizes,
                         ::testing::Values(std::size_t{0}, std::size_t{1}, std::size_t{127}, std::size_t{128},
                                           std::size_t{129}, std::size_t{130}, kOnePastBlock256, kOneMiB));

} // namespace
} // namespace tarvu::testing
