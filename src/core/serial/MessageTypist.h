#pragma once

#include <string>

namespace tarvu {

class Port;
class WorkerHost;
struct LinkState;

// Types the message in OutgoingText into the host's mail editor one byte at a time, each followed by one
// echo read, wrapping long lines, and ends it with Ctrl-Z.
class MessageTypist {
public:
    static constexpr unsigned wrapColumn = 232;   // past it, the next space becomes a carriage return
    static constexpr unsigned forcedColumn = 250; // past it, a carriage return is sent regardless
    static constexpr char endOfMessage = 26;      // Ctrl-Z

    // `column` is the line builder's LineLength: typing counts its columns there.
    MessageTypist(Port& port, LinkState& link, WorkerHost& host, unsigned& column);

    // Types the pending text. Line feeds are not sent; a carriage return resets the column. CancelRequest
    // stops typing at the next character, but Ctrl-Z is always sent. Afterwards CommandLine is emptied, the
    // column is 0, TypingMode is clear and the slot is empty; in a Send All run the next message is asked
    // for (waits).
    void type();

    // Wrap-pending carries over from one message to the next.
    bool wrapPending() const { return wrapPending_; }

private:
    void writeByte(char c);
    void echo();

    Port& port_;
    LinkState& link_;
    WorkerHost& host_;
    unsigned& column_;
    bool wrapPending_ = false;
};

} // namespace tarvu
