#pragma once

#include <string>

namespace tarvu {

// What the serial worker hands to the user-interface thread's dialogue: completed lines for the line
// interpreter (LineReceived) and, in a Send All run, the request for the next message (NextMessage).
// Called from the worker thread only. Before any of them takes effect, everything written through
// PaneText before it is shown: a line is in the pane before anything the interpreter does about it shows.
class LineHandOff {
public:
    virtual ~LineHandOff() = default;

    // LineReceived: the line interpreter acts on a completed line and its tail. Waits.
    virtual void lineReceived(const std::string& lastLine, const std::string& lineTail) = 0;

    // A completed line on which the interpreter would do nothing (LineInterpreter::mayActOn): only its
    // tail is kept for the commands, once the pane shows the line. Does not wait.
    virtual void quietLine(const std::string& lineTail) = 0;

    // NextMessage: asks for the next stored message of a Send All run. Waits.
    virtual void nextMessage() = 0;
};

} // namespace tarvu
