#include <gtest/gtest.h>

#include <string>

#include "RecordingWorkerHost.h"
#include "ScriptedPort.h"
#include "serial/LinkState.h"
#include "serial/MessageTypist.h"

namespace tarvu {
namespace {

using testing::RecordingWorkerHost;
using testing::ScriptedPort;

constexpr std::uint32_t echoWaitMs = 300;

struct TypistRig {
    TypistRig() {
        TimeoutRecord t;
        t.readMultiplier = echoWaitMs;
        port.setTimeouts(t);
    }
    ScriptedPort port;
    LinkState link;
    RecordingWorkerHost host;
    MessageTypist typist{port, link, host, host};

    void queueMessage(const std::string& text) {
        link.typingMode = true;
        link.outgoing.queue(text);
    }
    // The far end echoes every byte it receives, as the host's editor does, but the Ctrl-Z.
    void echo() {
        port.onWrite = [this](std::string_view bytes) {
            if (bytes != "\x1a")
                port.arrive(bytes);
        };
    }
    // Types without an echoing far end and returns what went out on the line.
    std::string typeSilently() {
        port.takeWritten();
        typist.type();
        return port.written();
    }
};

TEST(MessageTypist, SendsCarriageReturnsWithoutLineFeedsAndEndsWithCtrlZ) {
    TypistRig rig;
    rig.echo();
    rig.queueMessage("Hello\r\nWorld\r\n");
    rig.typist.type();
    EXPECT_EQ(rig.port.written(), "Hello\rWorld\r\x1a");
    EXPECT_EQ(rig.host.terminal(), "Hello\r\nWorld\r\n") << "echoed carriage returns show as line ends";
    EXPECT_EQ(rig.port.nowMs(), 2 * echoWaitMs) << "each skipped line feed still waits for an echo";
    EXPECT_EQ(rig.host.commandLineClears(), 1);
    EXPECT_EQ(rig.typist.column(), 0u);
    EXPECT_FALSE(rig.link.typingMode.load());
    EXPECT_TRUE(rig.link.outgoing.empty());
    EXPECT_EQ(rig.host.nextMessages(), 0);
}

TEST(MessageTypist, MissingEchoDoesNotStopTyping) {
    TypistRig rig;
    rig.queueMessage("abc");
    EXPECT_EQ(rig.typeSilently(), "abc\x1a");
    EXPECT_EQ(rig.host.terminal(), "");
    EXPECT_EQ(rig.port.timedOutReads(), 3u);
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
    TypistRig rig;
    rig.echo();
    rig.link.sendAllMode = true;
    rig.queueMessage("Hello world");
    // Cancel arrives while the third character's echo is shown.
    rig.host.onAppend = [&](const std::string&) {
        if (rig.host.pieces().size() == 3)
            rig.link.cancelRequest = true;
    };
    rig.typist.type();
    EXPECT_EQ(rig.port.written(), "Hel\x1a");
    EXPECT_EQ(rig.host.nextMessages(), 1);
    EXPECT_TRUE(rig.link.outgoing.empty());
}

} // namespace
} // namespace tarvu
