#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "PosixPort.h"
#include "PtyPair.h"
#include "RecordingHost.h"
#include "Timing.h"
#include "serial/LinkState.h"
#include "serial/SerialWorker.h"
#include "serial/TransferSteps.h"

namespace tarvu {
namespace {

using namespace std::chrono_literals;
using testing::PosixPort;
using testing::PtyPair;
using testing::RecordingHost;

TimeoutRecord readTimeouts(std::uint32_t readMs) {
    TimeoutRecord t;
    t.readMultiplier = readMs;
    return t;
}

// Clears each flag before its "box", as the real steps do; `askAgain` plays a user who presses Dload and
// Uload again while the boxes are up.
class RecordingTransfers : public TransferSteps {
public:
    explicit RecordingTransfers(LinkState& link) : link_(link) {}
    std::vector<std::string> runs;
    bool askAgain = false;
    void runDownload(Port&) override {
        runs.push_back("download");
        link_.downloadPending = false;
        link_.downloadPending = askAgain;
    }
    void runUpload(Port&) override {
        runs.push_back("upload");
        link_.uploadPending = false;
        link_.uploadPending = askAgain;
    }

private:
    LinkState& link_;
};

// A port that could not be opened.
class ClosedPort : public Port {
public:
    int reads = 0;
    bool isOpen() const override { return false; }
    std::size_t read(std::uint8_t*, std::size_t) override {
        ++reads;
        return 0;
    }
    std::size_t write(const std::uint8_t*, std::size_t) override { return 0; }
    void setTimeouts(const TimeoutRecord&) override {}
    TimeoutRecord timeouts() const override { return {}; }
    void purgeReceive() override {}
};

TEST(SerialWorker, QueuedTextWaitsForTheFirstQuietRead) {
    PtyPair pty;
    // Generous: each of the three bytes is already waiting, so no read runs out early.
    PosixPort port(pty.slavePath(), readTimeouts(2000));
    LinkState link;
    RecordingHost host;
    SerialWorker worker(port, link, host, host, nullptr, "ATE1\r\n", [](int) {});
    pty.write("abc");
    link.outgoing.queue("X\r");
    for (int i = 0; i < 3; ++i)
        worker.runPass();
    EXPECT_EQ(link.outgoing.peek(), "X\r") << "nothing goes out while bytes keep coming";
    EXPECT_EQ(worker.lineBuilder().lineBuffer(), "abc");

    port.setTimeouts(readTimeouts(5));
    worker.runPass();
    EXPECT_TRUE(link.outgoing.empty());
    EXPECT_EQ(pty.readUntil("X\r", 10s), "X\r");
}

TEST(SerialWorker, StartQueuesTheInitialisationLine) {
    PtyPair pty;
    PosixPort port(pty.slavePath(), readTimeouts(5));
    LinkState link;
    RecordingHost host;
    SerialWorker worker(port, link, host, host, nullptr, "ATE1\r\n", [](int) {});
    worker.start();
    worker.runPass();
    EXPECT_EQ(pty.readUntil("ATE1\r\n", 10s), "ATE1\r\n");
}

TEST(SerialWorker, FollowUpGoesOutAfterItsPauseInOrder) {
    PtyPair pty;
    PosixPort port(pty.slavePath(), readTimeouts(5));
    LinkState link;
    RecordingHost host;
    std::vector<int> pauses;
    std::string beforePause;
    SerialWorker worker(port, link, host, host, nullptr, "", [&](int ms) {
        pauses.push_back(ms);
        beforePause = pty.readUntil("\r", 10s); // what the far end has when the pause starts
    });
    link.outgoing.queueWithFollowUp("\r", 2000, "C DELPHI\r");
    worker.runPass();
    EXPECT_EQ(pauses, std::vector<int>{2000});
    EXPECT_EQ(beforePause, "\r");
    EXPECT_EQ(pty.readUntil("C DELPHI\r", 10s), "C DELPHI\r");
}

TEST(SerialWorker, ReceivedLinesAreShownAndHandedOver) {
    PtyPair pty;
    PosixPort port(pty.slavePath(), readTimeouts(2000));
    LinkState link;
    RecordingHost host;
    SerialWorker worker(port, link, host, host, nullptr, "", [](int) {});
    pty.write("Hello there\r\n");
    for (int i = 0; i < 13; ++i)
        worker.runPass();
    EXPECT_EQ(host.shown(), "Hello there\r\n");
    ASSERT_EQ(host.lines.size(), 1u);
    EXPECT_EQ(host.lines[0].second, "ere\r\n");
}

TEST(SerialWorker, TypesThePendingMessageInTypingMode) {
    PtyPair pty;
    PosixPort port(pty.slavePath(), readTimeouts(2));
    LinkState link;
    RecordingHost host;
    SerialWorker worker(port, link, host, host, nullptr, "", [](int) {});
    link.typingMode = true;
    link.outgoing.queue("Hi\r\n");
    worker.runPass();
    EXPECT_EQ(pty.readUntil("\x1a", 10s), "Hi\r\x1a");
    EXPECT_FALSE(link.typingMode.load());
    EXPECT_EQ(worker.lineBuilder().lineLength(), 0u);
}

TEST(SerialWorker, ClosedPortPausesAndLosesQueuedText) {
    ClosedPort port;
    LinkState link;
    RecordingHost host;
    std::vector<int> pauses;
    SerialWorker worker(port, link, host, host, nullptr, "ATE1\r\n", [&](int ms) { pauses.push_back(ms); });
    worker.start();
    worker.runPass();
    EXPECT_EQ(pauses, std::vector<int>{timing().failedPortPauseMs}) << "a failed read must not spin the loop";
    EXPECT_TRUE(link.outgoing.empty());
}

// A port that comes back when it is opened again, as an adapter plugged in again does.
class ReturningPort : public ClosedPort {
public:
    bool open = false;
    std::string written;
    bool isOpen() const override { return open; }
    std::size_t write(const std::uint8_t* data, std::size_t n) override {
        written.append(reinterpret_cast<const char*>(data), open ? n : 0);
        return open ? n : 0;
    }
};

TEST(SerialWorker, LogOnReopensALostPortAndGreetsTheModemBeforeDialling) {
    ReturningPort port;
    LinkState link;
    RecordingHost host;
    bool comesBack = false;
    int reopened = 0;
    SerialWorker worker(port, link, host, host, nullptr, "ATE1\r\n", [](int) {});
    worker.setReopener([&] { return ++reopened, port.open = comesBack; });
    worker.start();
    EXPECT_TRUE(link.outgoing.empty()) << "nothing for a port that is not open";

    // Still unplugged: the dial is lost, as any text for a closed port.
    link.reopenRequest = true;
    link.outgoing.queue("ATDT 1\r\n");
    worker.runPass();
    EXPECT_EQ(reopened, 1);
    EXPECT_TRUE(link.outgoing.empty());

    comesBack = true;
    link.reopenRequest = true;
    link.outgoing.queue("ATDT 1\r\n");
    worker.runPass();
    EXPECT_EQ(port.written, "ATE1\r\n");
    EXPECT_EQ(link.outgoing.peek(), "ATDT 1\r\n") << "the dial waits for the modem's answer";
    worker.runPass();
    EXPECT_EQ(port.written, "ATE1\r\nATDT 1\r\n");

    link.reopenRequest = true; // an open port is not opened again
    link.outgoing.queue("ATDT 1\r\n");
    worker.runPass();
    EXPECT_EQ(reopened, 2);
    EXPECT_FALSE(link.reopenRequest);
}

// The worker on a thread of its own while this thread plays the window, as in the program: what the two
// share must be safe to share (the thread-sanitizer run of CI checks this test).
TEST(SerialWorker, RunsOnItsOwnThreadBesideTheWindowThread) {
    PtyPair pty;
    PosixPort port(pty.slavePath(), readTimeouts(5));
    LinkState link;
    RecordingHost host;
    SerialWorker worker(port, link, host, host, nullptr, "ATE1\r\n", [](int) {});
    worker.start();
    std::thread thread([&] { worker.run(); });
    EXPECT_EQ(pty.readUntil("ATE1\r\n", 10s), "ATE1\r\n");
    for (int i = 0; i < 10; ++i) {
        pty.write("Line " + std::to_string(i) + "\r\n");
        link.tailTrim = i % 2;
        link.cancelRequest = true;
        const std::string command = "Read " + std::to_string(i) + "\r";
        link.outgoing.queue(command);
        EXPECT_NE(pty.readUntil(command, 10s).find(command), std::string::npos);
    }
    link.keepRunning = false;
    thread.join();
    EXPECT_EQ(host.lines.size(), 10u);
    EXPECT_EQ(host.lines.back().first, "Line 9\r\n");
}

TEST(SerialWorker, PendingTransfersRunFirstAndFlagsAreCleared) {
    PtyPair pty;
    PosixPort port(pty.slavePath(), readTimeouts(2));
    LinkState link;
    RecordingHost host;
    RecordingTransfers transfers(link);
    SerialWorker worker(port, link, host, host, &transfers, "", [](int) {});
    pty.write("Ready");
    for (int i = 0; i < 5; ++i) {
        port.setTimeouts(readTimeouts(2000));
        worker.runPass();
    }
    port.setTimeouts(readTimeouts(2));
    link.downloadPending = true;
    link.uploadPending = true;
    link.cancelRequest = true;
    worker.runPass();
    EXPECT_EQ(transfers.runs, (std::vector<std::string>{"download", "upload"}));
    EXPECT_FALSE(link.downloadPending.load());
    EXPECT_FALSE(link.uploadPending.load());
    EXPECT_FALSE(link.cancelRequest.load()) << "CancelRequest lives for one pass";
    EXPECT_EQ(worker.lineBuilder().lineBuffer(), "R");
    EXPECT_EQ(worker.lineBuilder().lineLength(), 5u);

    // Asked for again while the result boxes were up: both wait for the next pass.
    transfers.askAgain = true;
    link.downloadPending = true;
    link.uploadPending = true;
    worker.runPass();
    EXPECT_TRUE(link.downloadPending.load());
    EXPECT_TRUE(link.uploadPending.load());
}

} // namespace
} // namespace tarvu
