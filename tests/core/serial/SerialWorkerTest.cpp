#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecordingHost.h"
#include "ScriptedPort.h"
#include "Timing.h"
#include "serial/LinkState.h"
#include "serial/SerialWorker.h"
#include "serial/TransferSteps.h"

namespace tarvu {
namespace {

using testing::RecordingHost;
using testing::ScriptedPort;

class RecordingTransfers : public TransferSteps {
public:
    std::vector<std::string> runs;
    void runDownload(Port&) override { runs.push_back("download"); }
    void runUpload(Port&) override { runs.push_back("upload"); }
};

struct WorkerRig {
    ScriptedPort port;
    LinkState link;
    RecordingHost host;
    std::vector<int> pauses;
    SerialWorker worker{port, link, host, nullptr, "ATE1\r\n", [this](int ms) { pauses.push_back(ms); }};
};

TEST(SerialWorker, QueuedTextWaitsForTheFirstQuietRead) {
    WorkerRig rig;
    rig.port.arrive("abc");
    rig.link.outgoing.queue("X\r");
    for (int i = 0; i < 3; ++i)
        rig.worker.runPass();
    EXPECT_EQ(rig.port.written(), "") << "nothing goes out while bytes keep coming";
    EXPECT_EQ(rig.link.outgoing.peek(), "X\r");
    EXPECT_EQ(rig.worker.lineBuilder().lineBuffer(), "abc");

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
    SerialWorker worker(rig.port, rig.link, rig.host, nullptr, "", [&](int ms) {
        rig.pauses.push_back(ms);
        beforePause = rig.port.written(); // what the far end has when the pause starts
    });
    rig.link.outgoing.queueWithFollowUp("\r", 2000, "C DELPHI\r");
    worker.runPass();
    EXPECT_EQ(rig.pauses, std::vector<int>{2000});
    EXPECT_EQ(beforePause, "\r");
    EXPECT_EQ(rig.port.written(), "\rC DELPHI\r");
}

TEST(SerialWorker, ReceivedLinesAreShownAndHandedOver) {
    WorkerRig rig;
    rig.port.arrive("Hello there\r\n");
    for (int i = 0; i < 13; ++i)
        rig.worker.runPass();
    EXPECT_EQ(rig.host.shown(), "Hello there\r\n");
    ASSERT_EQ(rig.host.lines.size(), 1u);
    EXPECT_EQ(rig.host.lines[0].second, "ere\r\n");
}

TEST(SerialWorker, TypesThePendingMessageInTypingMode) {
    WorkerRig rig;
    rig.link.typingMode = true;
    rig.link.outgoing.queue("Hi\r\n");
    rig.worker.runPass();
    EXPECT_EQ(rig.port.written(), "Hi\r\x1a");
    EXPECT_FALSE(rig.link.typingMode.load());
    EXPECT_EQ(rig.worker.lineBuilder().lineLength(), 0u);
}

TEST(SerialWorker, ClosedPortPausesAndLosesQueuedText) {
    WorkerRig rig;
    rig.port.setOpen(false);
    rig.worker.start();
    rig.worker.runPass();
    EXPECT_EQ(rig.pauses, std::vector<int>{timing().failedPortPauseMs}) << "a failed read must not spin the loop";
    EXPECT_TRUE(rig.link.outgoing.empty());
    EXPECT_EQ(rig.port.written(), "");
}

TEST(SerialWorker, PendingTransfersRunFirstAndFlagsAreCleared) {
    WorkerRig rig;
    RecordingTransfers transfers;
    SerialWorker worker(rig.port, rig.link, rig.host, &transfers, "", [](int) {});
    rig.port.arrive("Ready");
    for (int i = 0; i < 5; ++i)
        worker.runPass();
    rig.link.downloadPending = true;
    rig.link.uploadPending = true;
    rig.link.cancelRequest = true;
    worker.runPass();
    EXPECT_EQ(transfers.runs, (std::vector<std::string>{"download", "upload"}));
    EXPECT_FALSE(rig.link.downloadPending.load());
    EXPECT_FALSE(rig.link.uploadPending.load());
    EXPECT_FALSE(rig.link.cancelRequest.load()) << "CancelRequest lives for one pass";
    EXPECT_EQ(worker.lineBuilder().lineBuffer(), "R");
    EXPECT_EQ(worker.lineBuilder().lineLength(), 5u);
}

} // namespace
} // namespace tarvu
