#pragma once

#include <string>

namespace tarvu {

// What the serial worker hands to the user-interface thread's dialogue: completed lines for the line
// interpreter (LineReceived) and, in a Send All run, the request for the next message (NextMessage).
// Called from the worker thread only. Both calls wait until the user-interface thread has finished with
// them; before either takes effect, everything written through PaneText before it is shown.
class LineHandOff {
public:
    virtual ~LineHandOff() = default;

    // LineReceived: the line interpreter acts on a completed line and its tail. Waits.
    virtual void lineReceived(const std::string& lastLine, const std::string& lineTail) = 0;

    // NextMessage: asks for the next stored message of a Send All run. Waits.
    virtual void nextMessage() = 0;
};

} // namespace tarvu
