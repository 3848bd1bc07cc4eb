#include "MessageTypist.h"

#include <cstdint>

#include "LineHandOff.h"
#include "LinkState.h"
#include "PaneText.h"
#include "Port.h"
#include "Printable.h"

namespace tarvu {

MessageTypist::MessageTypist(Port& port, LinkState& link, PaneText& pane, LineHandOff& handOff)
    : port_(port), link_(link), pane_(pane), handOff_(handOff) {}

void MessageTypist::writeByte(char c) {
    const auto byte = static_cast<std::uint8_t>(c);
    port_.write(&byte, 1);
}

void MessageTypist::echo() {
    std::uint8_t byte = 0;
    if (port_.read(&byte, 1) != 1)
        return; // a missing echo only costs its time-out
    // Unlike received text, an echoed tab is shown: it is part of the message the user typed.
    if (isPrintable(byte) || byte == '\t')
        pane_.append(std::string(1, static_cast<char>(byte)));
    else if (byte == '\r')
        pane_.append("\r\n");
}

void MessageTypist::type() {
    // The text is taken once: the user-interface thread may queue something else meanwhile, and a message
    // must not turn into a splice of two texts.
    const std::string text = link_.outgoing.peek();
    column_ = 0;
    pane_.moveSelectionToEnd();
    for (std::size_t position = 0; position < text.size(); ++position) {
        char c = text[position];
        if (c == ' ' && wrapPending_) {
            wrapPending_ = false;
            c = '\r';
        }
        if (c != '\n')
            writeByte(c);
        if (c == '\r')
            column_ = 0;
        else
            ++column_; // a skipped line feed counts too: a line starts at column 1 after CR LF
        if (column_ > wrapColumn)
            wrapPending_ = true;
        if (column_ > forcedColumn) {
            writeByte('\r');
            wrapPending_ = false;
            column_ = 0;
        }
        echo();
        if (link_.cancelRequest.load())
            break;
    }
    writeByte(endOfMessage);
    pane_.clearCommandLine();
    column_ = 0;
    link_.typingMode = false;
    link_.outgoing.clear();
    if (link_.sendAllMode.load())
        handOff_.nextMessage();
}

} // namespace tarvu
