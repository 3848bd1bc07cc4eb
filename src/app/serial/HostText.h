#pragma once

#include <QString>
#include <string>

namespace tarvu {

// Host text as TerminalView shows it. The host's text is 8-bit (Latin-1 maps each byte to one character);
// a CR LF is one line break; a lone carriage return shows nothing, because the pane cannot go back to the
// start of a line the way the host's own terminal did. A carriage return that ends one piece waits for the
// next, so that a CR LF split between two pieces still makes one line break.
//
// File text (Open, Save) follows a rule of its own in TextConversion: a file's bytes must come back as
// they were, lone carriage returns included.
class HostText {
public:
    // Converts the next piece of host text.
    QString toWidget(const std::string& text);

    // One piece, with the carriage return carried between pieces given by the caller.
    static QString toWidget(const std::string& text, bool& pendingCr);

private:
    bool pendingCr_ = false;
};

} // namespace tarvu
