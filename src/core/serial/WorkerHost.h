#pragma once

#include <cstddef>
#include <string>

#include "Prompter.h"

namespace tarvu {

// What the serial worker asks of the user-interface side. Every call is made from the worker thread.
// The calls marked "waits" return only after the user-interface thread has finished with them.
// Text is 8-bit: each char of a std::string is one byte of the line.
class WorkerHost {
public:
    virtual ~WorkerHost() = default;

    // Appends text at the end of TerminalView. May be gathered and shown in batches, but anything
    // appended is in the pane before a later waiting call takes effect.
    virtual void appendTerminal(const std::string& text) = 0;

    // LineReceived: hands a completed line and its tail to the line interpreter. Waits.
    virtual void lineReceived(const std::string& lastLine, const std::string& lineTail) = 0;

    // NextMessage: asks for the next stored message of a Send All run. Waits.
    virtual void nextMessage() = 0;

    // Empties CommandLine (at the end of typing a message).
    virtual void clearCommandLine() = 0;

    // Progress text of the transfers, done on TerminalView's selection.
    virtual std::size_t terminalSelectionStart() = 0;                                // waits
    virtual void moveTerminalCaretToEnd() = 0;                                       // waits
    virtual void insertTerminal(const std::string& text) = 0;                        // replace the selection; waits
    virtual void rewriteFromAnchor(std::size_t anchor, const std::string& text) = 0; // waits

    // A message box over the main window. Waits until the user closes it.
    virtual void showMessage(const std::string& text, const std::string& title, Icon icon) = 0;
};

} // namespace tarvu
