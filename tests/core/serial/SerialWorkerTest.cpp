/*
 * Drives SerialWorker one runPass() at a time over a ScriptedPort, with a RecordingWorkerHost
 * taking both host roles and a pause callback that records durations instead of sleeping. The
 * tests cover queued text waiting for a quiet read, follow-ups sent after a pause, typing mode, a
 * closed port, reopening a lost port, and pending transfers. One test instead runs the worker's
 * loop on its own thread over a real pseudo-terminal.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "PosixPort.h"
#include "PtyPair.h"
#include "RecordingWorkerHost.h"
#include "ScriptedPort.h"
#include "Timing.h"
#include "serial/LinkState.h"
#include "serial/SerialWorker.h"
#include "serial/TransferSteps.h"

namespace tarvu {
namespace {

using namespace std::chrono_literals;
using testing::PosixPort;
using testing::PtyPair;
using testing::RecordingWorkerHost;
using testing::ScriptedPort;

// Clears each flag before its "box", as the real steps do; `askAgain` plays a user who presses Dload and
// Uload again while the boxes are up.
class RecordingTransfers : public TransferSteps {
public:
    explicit RecordingTransfers(LinkState& link) : link_(link) {}
    std::vector<std::string> runs;
    bool askAgain = false;
    void runDownload(Port&) override {
        runs.push_back("download");
        // Cleared first and then set from askAgain, so the flag ends true only when the user asked
        // again during the step.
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

struct WorkerRig {
    ScriptedPort port;
    LinkState link;
    RecordingWorkerHost host;
    std::vector<int> pauses;
    // Arguments: no transfer steps, "ATE1\r\n" as the line start() queues, and pauses recorded
    // instead of slept.
    SerialWorker worker{port, link, host, host, nullptr, "ATE1\r\n", [this](int ms) { pauses.push_back(ms); }};
};

TEST(SerialWorker, QueuedTextWaitsForTheFirstQuietRead) {
    WorkerRig rig;
    rig.port.arrive("abc");
    rig.link.outgoing.queue("X\r");
    // The three passes take in the three arrived bytes; the queued text stays put while reads
    // return data.
    for (int i = 0; i < 3; ++i)
        rig.worker.runPass();
    EXPECT_EQ(rig.port.written(), "") << "nothing goes out while bytes keep coming";
    EXPECT_EQ(rig.link.outgoing.peek(), "X\r");
    EXPECT_EQ(rig.worker.lineBuilder().lineBuffer(), "abc");

    // This pass's read finds nothing, so the queued text goes out, with no pause for a plain
    // queue.
    rig.worker.runPass();
    EXPECT_EQ(rig.port.written(), "X\r");
    EXPECT_TRUE(rig.link.outgoing.empty());
    EXPECT_TRUE(rig.pauses.empty());
}

TEST(SerialWorker, StartQueuesTheInitialisationLine) {
    WorkerRig rig;
    rig.worker.start();
    rig.worker.runPass();
    EXPECT_EQ(rig.port.written(), "ATE1\r\n");
}

TEST(SerialWorker, FollowUpGoesOutAfterItsPauseInOrder) {
    WorkerRig rig;
    std::string beforePause;
    // The callback copies what was written when the pause begins, showing the first part left
    // before the wait.
    SerialWorker worker(rig.port, rig.link, rig.host, rig.host, nullptr, "", [&](int ms) {
        rig.pauses.push_back(ms);
        beforePause = rig.port.written(); // what the far end has when the pause starts
    });
    // First "\r", then a 2000 ms pause, then "C DELPHI\r".
    rig.link.outgoing.queueWithFollowUp("\r", 2000, "C DELPHI\r");
    worker.runPass();
    EXPECT_EQ(rig.pauses, std::vector<int>{2000});
    EXPECT_EQ(beforePause, "\r");
    EXPECT_EQ(rig.port.written(), "\rC DELPHI\r");
}

TEST(SerialWorker, ReceivedLinesAreShownAndHandedOver) {
    WorkerRig rig;
    rig.port.arrive("Hello there\r\n");
    // Thirteen passes for the thirteen bytes of the line; the tail handed over is its last five
    // characters.
    for (int i = 0; i < 13; ++i)
        rig.worker.runPass();
    EXPECT_EQ(rig.host.terminal(), "Hello there\r\n");
    ASSERT_EQ(rig.host.lines().size(), 1u);
    EXPECT_EQ(rig.host.lines()[0].second, "ere\r\n");
}

TEST(SerialWorker, TypesThePendingMessageInTypingMode) {
    WorkerRig rig;
    rig.link.typingMode = true;
    rig.link.outgoing.queue("Hi\r\n");
    rig.worker.runPass();
    // The CR LF goes out as CR, and Ctrl-Z ends the message; the line count is back to zero
    // afterwards.
    EXPECT_EQ(rig.port.written(), "Hi\r\x1a");
    EXPECT_FALSE(rig.link.typingMode.load());
    EXPECT_EQ(rig.worker.lineBuilder().lineLength(), 0u);
}

TEST(SerialWorker, ClosedPortPausesAndLosesQueuedText) {
    WorkerRig rig;
    rig.port.setOpen(false);
    rig.worker.start();
    rig.worker.runPass();
    // The initialisation line queued by start() is dropped, not kept for later.
    EXPECT_EQ(rig.pauses, std::vector<int>{timing().failedPortPauseMs}) << "a failed read must not spin the loop";
    EXPECT_TRUE(rig.link.outgoing.empty());
    EXPECT_EQ(rig.port.written(), "");
}

TEST(SerialWorker, LogOnReopensALostPortAndGreetsTheModemBeforeDialling) {
    WorkerRig rig; // its port comes back when it is opened again, as an adapter plugged in again does
    rig.port.setOpen(false);
    bool comesBack = false;
    int reopened = 0;
    rig.worker.setReopener([&] {
        ++reopened;
        // The reopener reports success only when comesBack is set, and opens the port to match.
        rig.port.setOpen(comesBack);
        return comesBack;
    });
    rig.worker.start();
    EXPECT_TRUE(rig.link.outgoing.empty()) << "nothing for a port that is not open";

    // Still unplugged: the dial is lost, as any text for a closed port.
    rig.link.reopenRequest = true;
    rig.link.outgoing.queue("ATDT 1\r\n");
    rig.worker.runPass();
    EXPECT_EQ(reopened, 1);
    EXPECT_TRUE(rig.link.outgoing.empty());

    comesBack = true;
    rig.link.reopenRequest = true;
    rig.link.outgoing.queue("ATDT 1\r\n");
    rig.worker.runPass();
    // Right after reopening, the initialisation line goes out first and the dial stays queued.
    EXPECT_EQ(rig.port.written(), "ATE1\r\n");
    EXPECT_EQ(rig.link.outgoing.peek(), "ATDT 1\r\n") << "the dial waits for the modem's answer";
    rig.worker.runPass();
    EXPECT_EQ(rig.port.written(), "ATE1\r\nATDT 1\r\n");

    rig.link.reopenRequest = true; // an open port is not opened again
    rig.link.outgoing.queue("ATDT 1\r\n");
    // The reopener is not called for an open port, but the request flag is still cleared.
    rig.worker.runPass();
    EXPECT_EQ(reopened, 2);
    EXPECT_FALSE(rig.link.reopenRequest);
}

// The worker on a thread of its own while this thread plays the window, as in the program: what the two
// share must be safe to share (the thread-sanitizer run of CI checks this test), over a real line.
TEST(SerialWorker, RunsOnItsOwnThreadBesideTheWindowThread) {
    PtyPair pty;
    TimeoutRecord readIn5ms;
    // A 5 ms read timeout keeps the loop passing quickly, so queued commands go out soon after
    // quiet.
    readIn5ms.readMultiplier = 5;
    PosixPort port(pty.slavePath(), readIn5ms);
    LinkState link;
    RecordingWorkerHost host;
    SerialWorker worker(port, link, host, host, nullptr, "ATE1\r\n", [](int) {});
    worker.start();
    std::thread thread([&] { worker.run(); });
    EXPECT_EQ(pty.readUntil("ATE1\r\n", 10s), "ATE1\r\n");
    for (int i = 0; i < 10; ++i) {
        pty.write("Line " + std::to_string(i) + "\r\n");
        // Flags are changed from this thread while the worker reads them, the sharing the test
        // exercises.
        link.tailTrim = i % 2;
        link.cancelRequest = true;
        const std::string command = "Read " + std::to_string(i) + "\r";
        link.outgoing.queue(command);
        EXPECT_NE(pty.readUntil(command, 10s).find(command), std::string::npos);
    }
    // Clearing keepRunning ends run(), and join waits for it before the recorded lines are read.
    link.keepRunning = false;
    thread.join();
    EXPECT_EQ(host.lines().size(), 10u);
    EXPECT_EQ(host.lines().back().first, "Line 9\r\n");
}

TEST(SerialWorker, PendingTransfersRunFirstAndFlagsAreCleared) {
    WorkerRig rig;
    RecordingTransfers transfers(rig.link);
    SerialWorker worker(rig.port, rig.link, rig.host, rig.host, &transfers, "", [](int) {});
    // Five passes take in "Ready", giving a line buffer for the transfer cut below.
    rig.port.arrive("Ready");
    for (int i = 0; i < 5; ++i)
        worker.runPass();
    rig.link.downloadPending = true;
    rig.link.uploadPending = true;
    rig.link.cancelRequest = true;
    // Download runs before upload; both flags and the one-pass cancel are cleared, and the buffer
    // is cut to its first character with the count kept.
    worker.runPass();
    EXPECT_EQ(transfers.runs, (std::vector<std::string>{"download", "upload"}));
    EXPECT_FALSE(rig.link.downloadPending.load());
    EXPECT_FALSE(rig.link.uploadPending.load());
    EXPECT_FALSE(rig.link.cancelRequest.load()) << "CancelRequest lives for one pass";
    EXPECT_EQ(worker.lineBuilder().lineBuffer(), "R");
    EXPECT_EQ(worker.lineBuilder().lineLength(), 5u);

    // Asked for again while the result boxes were up: both wait for the next pass.
    transfers.askAgain = true;
    rig.link.downloadPending = true;
    rig.link.uploadPending = true;
    worker.runPass();
    EXPECT_TRUE(rig.link.downloadPending.load());
    EXPECT_TRUE(rig.link.uploadPending.load());
}

} // namespace
} // namespace tarvu
