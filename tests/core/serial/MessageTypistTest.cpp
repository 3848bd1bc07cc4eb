#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include <poll.h>
#include <unistd.h>

#include "PosixPort.h"
#include "PtyPair.h"
#include "RecordingHost.h"
#include "serial/LinkState.h"
#include "serial/MessageTypist.h"

namespace tarvu {
namespace {

using namespace std::chrono_literals;
using testing::PosixPort;
using testing::PtyPair;
using testing::RecordingHost;

// Silent tests: a missing echo costs 2 ms per character. Echo tests wait long enough for any echo.
TimeoutRecord timeoutsOf(std::uint32_t readMs) {
    TimeoutRecord t;
    t.readMultiplier = readMs;
    t.writeMultiplier = 50;
    return t;
}

// The far end of the line: echoes every byte it receives, as the host's editor does, and returns what it
// received up to and including Ctrl-Z.
std::string echoUntilCtrlZ(PtyPair& pty) {
    std::string received;
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{pty.masterFd(), POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0)
            continue;
        char c = 0;
        if (::read(pty.masterFd(), &c, 1) != 1)
            continue;
        received += c;
        if (c == 26)
            break;
        pty.write(std::string(1, c));
    }
    return received;
}

struct TypistRig {
    explicit TypistRig(std::uint32_t readMs = 2) : port(pty.slavePath(), timeoutsOf(readMs)) {}
    PtyPair pty;
    PosixPort port;
    LinkState link;
    RecordingHost host;
    MessageTypist typist{port, link, host, host};

    void queueMessage(const std::string& text) {
        link.typingMode = true;
        link.outgoing.queue(text);
    }
    // Types without an echoing peer and returns what went out on the line.
    std::string typeSilently() {
        typist.type();
        return pty.readUntil(std::string(1, '\x1a'), 10s);
    }
};

TEST(MessageTypist, SendsCarriageReturnsWithoutLineFeedsAndEndsWithCtrlZ) {
    // Each skipped line feed still waits for an echo that does not come.
    TypistRig rig(300);
    ASSERT_TRUE(rig.port.isOpen());
    rig.queueMessage("Hello\r\nWorld\r\n");
    std::string sent;
    std::thread peer([&] { sent = echoUntilCtrlZ(rig.pty); });
    rig.typist.type();
    peer.join();
    EXPECT_EQ(sent, "Hello\rWorld\r\x1a");
    EXPECT_EQ(rig.host.shown(), "Hello\r\nWorld\r\n") << "echoed carriage returns show as line ends";
    EXPECT_EQ(rig.host.commandLineClears, 1);
    EXPECT_EQ(rig.typist.column(), 0u);
    EXPECT_FALSE(rig.link.typingMode.load());
    EXPECT_TRUE(rig.link.outgoing.empty());
    EXPECT_EQ(rig.host.nextMessages, 0);
}

TEST(MessageTypist, MissingEchoDoesNotStopTyping) {
    TypistRig rig;
    rig.queueMessage("abc");
    EXPECT_EQ(rig.typeSilently(), "abc\x1a");
    EXPECT_EQ(rig.host.shown(), "");
}

TEST(MessageTypist, LongParagraphWrapsAtFirstSpaceAfterColumn232) {
    TypistRig rig;
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += "abcd ";
    rig.queueMessage(text);
    std::string expected = text;
    expected[234] = '\r'; // the 233rd character sets wrap-pending; the next space becomes the line end
    EXPECT_EQ(rig.typeSilently(), expected + '\x1a');
    EXPECT_FALSE(rig.typist.wrapPending());
}

TEST(MessageTypist, ParagraphWithoutSpacesIsForcedAfter251) {
    TypistRig rig;
    rig.queueMessage(std::string(300, 'x'));
    EXPECT_EQ(rig.typeSilently(), std::string(251, 'x') + '\r' + std::string(49, 'x') + '\x1a');
}

TEST(MessageTypist, SkippedLineFeedCountsAndAForcedReturnClearsWrapPending) {
    TypistRig rig;
    // After CR LF the line starts at column 1, so the forced return comes one character earlier.
    rig.queueMessage("a\r\n" + std::string(251, 'x'));
    EXPECT_EQ(rig.typeSilently(), "a\r" + std::string(250, 'x') + "\rx\x1a");
    // The forced return used up wrap-pending: the space after it is sent as a space.
    rig.queueMessage(std::string(251, 'x') + " y");
    EXPECT_EQ(rig.typeSilently(), std::string(251, 'x') + "\r y\x1a");
    EXPECT_FALSE(rig.typist.wrapPending());
}

TEST(MessageTypist, WrapPendingCarriesOverToTheNextMessage) {
    TypistRig rig;
    rig.queueMessage(std::string(240, 'x'));
    EXPECT_EQ(rig.typeSilently(), std::string(240, 'x') + '\x1a');
    EXPECT_TRUE(rig.typist.wrapPending());
    rig.queueMessage("a b");
    EXPECT_EQ(rig.typeSilently(), "a\rb\x1a");
}

TEST(MessageTypist, CancelStopsAtNextCharacterStillSendsCtrlZAndGoesOnWithSendAll) {
    TypistRig rig(5000);
    rig.link.sendAllMode = true;
    rig.queueMessage("Hello world");
    // Cancel arrives while the third character's echo is shown.
    rig.host.onAppend = [&](const std::string&) {
        if (rig.host.appended.size() == 3)
            rig.link.cancelRequest = true;
    };
    std::string sent;
    std::thread peer([&] { sent = echoUntilCtrlZ(rig.pty); });
    rig.typist.type();
    peer.join();
    EXPECT_EQ(sent, "Hel\x1a");
    EXPECT_EQ(rig.host.nextMessages, 1);
    EXPECT_TRUE(rig.link.outgoing.empty());
}

} // namespace
} // namespace tarvu
