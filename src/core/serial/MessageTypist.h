#pragma once

#include <string>

namespace tarvu {

class LineHandOff;
class PaneText;
class Port;
struct LinkState;

// Types the message in OutgoingText into the host's mail editor one byte at a time, each followed by one
// echo read, wrapping long lines, and ends it with Ctrl-Z.
class MessageTypist {
public:
    static constexpr unsigned wrapColumn = 232;   // past it, the next space becomes a carriage return
    static constexpr unsigned forcedColumn = 250; // past it, a carriage return is sent regardless
    static constexpr char endOfMessage = 26;      // Ctrl-Z

    MessageTypist(Port& port, LinkState& link, PaneText& pane, LineHandOff& handOff);

    // Types the pending text. The column starts at 0 and ends at 0; the worker passes that on to the
    // line builder's LineLength, which the column shares. Line feeds are not sent; a carriage return resets the column.
    // CancelRequest stops typing at the next character, but Ctrl-Z is always sent. Afterwards CommandLine is emptied,
    // the column is 0, TypingMode is clear and the slot is empty; in a Send All run the next message is asked for
    // (waits).
    void type();

    // Characters typed since the last carriage return; 0 outside typing.
    unsigned column() const { return column_; }

    // Wrap-pending carries over from one message to the next.
    bool wrapPending() const { return wrapPending_; }

private:
    void writeByte(char c);
    void echo();

    Port& port_;
    LinkState& link_;
    PaneText& pane_;
    LineHandOff& handOff_;
    unsigned column_ = 0;
    bool wrapPending_ = false;
};

} // namespace tarvu
