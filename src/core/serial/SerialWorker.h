#pragma once

#include <functional>
#include <string>

#include "LineBuilder.h"
#include "MessageTypist.h"

namespace tarvu {

class LineHandOff;
class PaneText;
class Port;
class TransferSteps;
struct LinkState;

// The serial worker's loop, without a thread of its own: the shell runs run() on its worker thread. Each
// pass runs a pending download or upload, reads one byte and builds it into the current line, or, when the
// line was quiet for a read time-out, sends what is pending (typing it in TypingMode); then CancelRequest
// is cleared.
class SerialWorker {
public:
    // Holds the calling thread for the given milliseconds. The shell's version returns early when the
    // worker is asked to stop.
    using Sleeper = std::function<void(int ms)>;

    // `transfers` may be null (a line without transfers): pending flags are then left alone.
    SerialWorker(Port& port, LinkState& link, PaneText& pane, LineHandOff& handOff, TransferSteps* transfers,
                 std::string initialisationLine, Sleeper sleep);

    // Queues the modem initialisation line; called once the port has been opened, whether or not that
    // succeeded (a port that could not be opened gets it when it is opened again).
    void start();

    // Opens the port again, the way start-up opened it (reporting a failure itself); true if it is
    // open now.
    using Reopener = std::function<bool()>;
    // When LogOn asks for it and the port is not open, the worker reopens it before it takes the
    // queued text, writes the initialisation line, and leaves the text for the first quiet read, so
    // the modem has answered before it is dialled. Without a reopener the request is dropped.
    void setReopener(Reopener reopen) { reopen_ = std::move(reopen); }

    // One pass of the loop.
    void runPass();

    // Passes while LinkState::keepRunning is set.
    void run();

    LineBuilder& lineBuilder() { return builder_; }
    MessageTypist& typist() { return typist_; }

private:
    void sendPending();

    Port& port_;
    LinkState& link_;
    TransferSteps* transfers_;
    std::string initialisationLine_;
    Sleeper sleep_;
    Reopener reopen_;
    LineBuilder builder_;
    MessageTypist typist_;
};

} // namespace tarvu
