/*
 * Drives SerialThread end to end over a pseudo-terminal. Each Rig wires the worker to real Qt
 * widgets through TerminalPane, a LineBridge that records every received line with its tail and
 * the pane text at that moment, and a BoxBridge that routes message boxes to a ScriptedPrompter.
 * The tests check the line the worker writes first, the order in which received text reaches the
 * pane and then the interpreter, that an unopenable or vanished device is reported once before the
 * worker drains its queue offline, and that stop() returns while bytes keep arriving. A second
 * group opens QtSerialPort directly, with an interposed tcsetattr noting every line setting the
 * port asks for.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "PtyPair.h"
#include "ScriptedPrompter.h"
#include "serial/LinkState.h"
#include "serial/QtSerialPort.h"
#include "serial/SerialThread.h"
#include "serial/TerminalPane.h"
#include "serial/WorkerBridges.h"

namespace tarvu {
namespace {

using namespace std::chrono_literals;
using testing::PtyPair;
using testing::ScriptedPrompter;

// Upper bound for each QTest::qWaitFor on the user-interface side; a wait ends as soon as its
// condition holds, so passing runs do not pay this time.
constexpr int waitLimitMs = 20000;

// Shared by every Rig and by the QtSerialPort tests; only the read and write multipliers are set,
// and every other TimeoutRecord field keeps its default.
TimeoutRecord shortTimeouts() {
    TimeoutRecord t;
    t.readMultiplier = 10;
    t.writeMultiplier = 100;
    return t;
}

// The worker thread, the bridge and real widgets, with a pseudo-terminal as the modem cable.
struct Rig {
    // Held by pointer so a test can reset it mid-run and make the device vanish under the running
    // worker.
    std::unique_ptr<PtyPair> pty = std::make_unique<PtyPair>();
    QPlainTextEdit terminal;
    QLineEdit commandLine;
    ScriptedPrompter prompter;
    LinkState link;
    // Each received line paired with its tail, in arrival order; tests wait on its size to know
    // the worker has delivered.
    std::vector<std::pair<std::string, std::string>> lines;
    std::vector<QString> paneAtLine; // TerminalView's text when each line was handed over
    // Optional hook called after the line and the pane snapshot are recorded; one test sets it to
    // answer a prompt by queueing text on link.outgoing.
    std::function<void(const std::string&)> interpreter;
    // Members are built in declaration order, so the widgets exist before the pane and the pane
    // before the bridges that refer to it.
    TerminalPane pane{&terminal, &commandLine};
    // Records the line first, then snapshots the widget text, then calls the interpreter, so
    // paneAtLine shows what the terminal held at the moment each line was handed over. No third
    // handler is given.
    LineBridge bridge{pane,
                      [this](const std::string& line, const std::string& tail) {
                          lines.emplace_back(line, tail);
                          paneAtLine.push_back(terminal.toPlainText());
                          if (interpreter)
                              interpreter(line);
                      },
                      {}};
    BoxBridge boxes{pane, prompter};
    std::unique_ptr<SerialThread> thread;

    // An empty device means the pty's slave side; a test passes a path that cannot exist to make
    // opening fail.
    explicit Rig(QString device = {}) {
        terminal.show();
        SerialConfig config;
        config.device = device.isEmpty() ? QString::fromStdString(pty->slavePath()) : device;
        // This title is what the error box carries, as the unopenable-port test checks.
        config.deviceTitle = "Com9:";
        config.timeouts = shortTimeouts();
        // The thread is only constructed here; each test calls start() itself once its hooks are
        // set.
        thread = std::make_unique<SerialThread>(config, link, pane, bridge, boxes, nullptr);
    }
    // Stops the worker before the bridges, pane and widgets it refers to are destroyed in reverse
    // declaration order.
    ~Rig() { thread->stop(); }
};

// The worker's first write on a fresh link is ATE1 with CRLF; an empty box list shows the open
// succeeded.
TEST(SerialThread, SendsTheInitialisationLineAfterStart) {
    Rig rig;
    rig.thread->start();
    EXPECT_EQ(rig.pty->readUntil("ATE1\r\n", 20s), "ATE1\r\n");
    EXPECT_TRUE(rig.prompter.boxes.empty());
}

TEST(SerialThread, ReceivedLinesReachThePaneBeforeTheInterpreterWhichAnswers) {
    Rig rig;
    rig.interpreter = [&](const std::string& line) {
        if (line == "Username:")
            rig.link.outgoing.queue("JSMITH\r");
    };
    rig.thread->start();
    ASSERT_EQ(rig.pty->readUntil("ATE1\r\n", 20s), "ATE1\r\n");
    // The lone \n after the first CRLF yields neither a recorded line nor an extra line break in
    // the pane, and Username: is handed over although no line end follows it.
    rig.pty->write("Welcome to the host\r\n\nUsername:");
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.lines.size() == 2; }, waitLimitMs));
    // The tail is the last five bytes of the received text up to the end of the line: ost\r\n
    // here, name: for the prompt.
    EXPECT_EQ(rig.lines[0], std::make_pair(std::string("Welcome to the host\r\n"), std::string("ost\r\n")));
    EXPECT_EQ(rig.lines[1], std::make_pair(std::string("Username:"), std::string("name:")));
    // The snapshots prove the pane already held each line before the callback ran; CRLF shows as a
    // single \n in the widget.
    EXPECT_EQ(rig.paneAtLine[0], "Welcome to the host\n");
    EXPECT_EQ(rig.paneAtLine[1], "Welcome to the host\nUsername:");
    // The interpreter's answer, queued on link.outgoing from inside the callback, reaches the host
    // side.
    EXPECT_EQ(rig.pty->readUntil("JSMITH\r", 20s), "JSMITH\r");
}

TEST(SerialThread, UnopenablePortIsReportedWithTheDeviceName) {
    Rig rig("/nonexistent/ttyTarvu");
    rig.thread->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.prompter.boxes.empty(); }, waitLimitMs));
    const auto& box = rig.prompter.boxes.front();
    EXPECT_EQ(box.text, "Could not open comm port\r\nSee if proper comm port is set\r\nor if another app is using it.");
    EXPECT_EQ(box.title, std::optional<std::string>("Com9:"));
    EXPECT_EQ(box.icon, Icon::Error);
    // The program goes on offline: text queued meanwhile is dropped, not kept forever.
    rig.link.outgoing.queue("AT\r\n");
    // The queue emptying shows the worker kept running offline and discarded what was queued.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.link.outgoing.empty(); }, waitLimitMs));
    rig.thread->stop();
    // Exactly one box, even after more text was queued and the thread stopped.
    EXPECT_EQ(rig.prompter.boxes.size(), 1u);
}

TEST(SerialThread, StopsCleanlyWhileBytesFlow) {
    Rig rig;
    rig.thread->start();
    ASSERT_EQ(rig.pty->readUntil("ATE1\r\n", 20s), "ATE1\r\n");
    // Tells the host thread to quit; cleared only after stop() so bytes keep flowing while the
    // worker shuts down.
    std::atomic<bool> flowing{true};
    // Non-blocking, so that the writer notices the end even when the stopped worker no longer reads.
    const int fd = rig.pty->masterFd();
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    // Writes the same menu line in a loop, waiting at most 20 ms for room before each write; short
    // or failed writes are ignored.
    std::thread host([&] {
        const std::string line = "MAIL  FORUM  GROUPS  EXIT\r\n";
        while (flowing) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 20) > 0) [[maybe_unused]]
                auto n = ::write(fd, line.data(), line.size());
        }
    });
    // Five lines prove the worker is actively reading before stop() is called.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.lines.size() >= 5; }, waitLimitMs));
    rig.thread->stop();
    // stop() has to return with the thread finished even though the master side is still writing.
    EXPECT_FALSE(rig.thread->isRunning());
    flowing = false;
    host.join();
    ::fcntl(fd, F_SETFL, flags);
}

TEST(SerialThread, VanishedDeviceIsReportedOnceAndTheWorkerGoesOnOffline) {
    Rig rig;
    rig.thread->start();
    ASSERT_EQ(rig.pty->readUntil("ATE1\r\n", 20s), "ATE1\r\n");
    rig.pty.reset(); // the far end goes away
    // Losing the far end is reported through a box while the worker runs on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.prompter.boxes.empty(); }, waitLimitMs));
    rig.link.outgoing.queue("AT\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.link.outgoing.empty(); }, waitLimitMs));
    rig.thread->stop();
    // One box in total: queueing and draining more text offline raised no second report.
    ASSERT_EQ(rig.prompter.boxes.size(), 1u);
    EXPECT_EQ(rig.prompter.boxes[0].icon, Icon::Error);
}

TEST(QtSerialPort, ReadEndsWithAllBytesAndPurgeEmptiesBothBuffers) {
    PtyPair pty;
    QtSerialPort port(nullptr);
    TimeoutRecord t = shortTimeouts();
    t.readMultiplier = 5000; // the bytes are there; only a fault would wait this out
    ASSERT_TRUE(port.open(QString::fromStdString(pty.slavePath()), "2400", t));
    pty.write("abcdef");
    std::uint8_t buffer[4] = {};
    // Two bytes asked for come back at once although four more are waiting, so the long read
    // timeout is not waited out.
    ASSERT_EQ(port.read(buffer, 2), 2u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 2), "ab");
    // Drops cdef, including any bytes the port had already pulled into its own buffer.
    port.purgeReceive();
    // A short read timeout now, so the read that must come back empty returns 0 without waiting
    // out the 5000 multiplier.
    t.readMultiplier = 20;
    port.setTimeouts(t);
    EXPECT_EQ(port.read(buffer, 1), 0u) << "bytes already taken into the port's own buffer are purged too";
    const std::uint8_t out[] = {'O', 'K'};
    // Bytes written to the port go out through the slave and are read on the master.
    EXPECT_EQ(port.write(out, 2), 2u);
    EXPECT_EQ(pty.readUntil("OK", 20s), "OK");
}

} // namespace
} // namespace tarvu

namespace tarvu {
namespace {

// A pseudo-terminal keeps 8 data bits and no parity whatever it is told (the kernel's pty driver forces
// them), so every line setting the port asks of the driver is noted on its way there as well.
std::vector<termios> requestedLines;

} // namespace
} // namespace tarvu

// Interposes the C library's tcsetattr for the whole test binary: each non-null request is copied
// into requestedLines, then the next definition found through dlsym(RTLD_NEXT) applies it and its
// result is returned unchanged.
extern "C" int tcsetattr(int fd, int actions, const termios* settings) {
    using Real = int (*)(int, int, const termios*);
    // Looked up once, on the first call, and kept for later calls.
    static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "tcsetattr"));
    if (settings)
        tarvu::requestedLines.push_back(*settings);
    return real(fd, actions, settings);
}

namespace tarvu {
namespace {

// Whatever the line was left at by another program, the port opens at BaudRate, 8N1, no flow control.
TEST(QtSerialPort, OpensAtTheBaudRateWithEightNoneOneAndNoFlowControl) {
    PtyPair pty;
    const int fd = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios before{};
    ASSERT_EQ(::tcgetattr(fd, &before), 0);
    // Leaves the line at 7 data bits, even parity, two stop bits, hardware and software flow
    // control and 9600 baud, all of which the port must undo.
    before.c_cflag = (before.c_cflag & ~CSIZE) | CS7 | PARENB | CSTOPB | CRTSCTS;
    before.c_iflag |= IXON | IXOFF;
    ::cfsetispeed(&before, B9600);
    ::cfsetospeed(&before, B9600);
    ASSERT_EQ(::tcsetattr(fd, TCSANOW, &before), 0);
    // Forgets the setup's own request, so only the requests made by open() are checked.
    requestedLines.clear();

    QtSerialPort port(nullptr);
    ASSERT_TRUE(port.open(QString::fromStdString(pty.slavePath()), "2400", shortTimeouts()));
    termios after{};
    ASSERT_EQ(::tcgetattr(fd, &after), 0);
    // The output speed is read back from the line as it stands after open().
    EXPECT_EQ(::cfgetospeed(&after), speed_t(B2400));
    EXPECT_FALSE(requestedLines.empty());
    // The final state joins the requests so the same 8N1 and no-flow-control checks cover it too.
    requestedLines.push_back(after);
    for (const termios& line : requestedLines) {
        EXPECT_EQ(line.c_cflag & CSIZE, tcflag_t(CS8));
        EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
        EXPECT_EQ(line.c_iflag & (IXON | IXOFF), 0u);
    }
    port.close();
    ::close(fd);
}

} // namespace
} // namespace tarvu
