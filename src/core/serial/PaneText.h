#pragma once

#include <cstddef>
#include <string>

namespace tarvu {

// What the serial worker writes into the window's panes: TerminalView's text and selection (host text, the
// typist's echo, the transfers' progress) and the emptying of CommandLine after a typed message. Called
// from the worker thread only. The window applies the calls in the order they were made, and before any
// later call of LineHandOff or MessageBoxes takes effect, so that whatever the worker wrote is on screen
// before anything the interpreter or a box does about it. Text is 8-bit: each char is one byte of the line.
class PaneText {
public:
    virtual ~PaneText() = default;

    // Appends host text at the end of TerminalView; the selection moves to the end, as with every
    // append. May be gathered and shown in batches.
    virtual void append(const std::string& text) = 0;

    // Moves TerminalView's selection to the end (the typist does this before it types).
    virtual void moveSelectionToEnd() = 0;

    // The start of TerminalView's selection once everything written before has been applied. Waits.
    virtual std::size_t selectionStart() = 0;

    // Replaces TerminalView's selection with the text; the caret then stands right after it.
    virtual void insert(const std::string& text) = 0;

    // Selects from `anchor` to the end of the current selection and replaces that with the text: the
    // transfers' progress line, which sweeps away whatever was inserted since the anchor.
    virtual void rewriteFromAnchor(std::size_t anchor, const std::string& text) = 0;

    // Empties CommandLine.
    virtual void clearCommandLine() = 0;
};

} // namespace tarvu
