/*
 * Builds the host text the benchmarks feed in, one numbered unit at a time. appendHostText writes
 * units of one kind into the caller's string, after reserving room sized by unitBytes, and
 * streamEnd closes the stream. Each unit depends only on its index, so a stream appended in
 * several calls equals one appended at once.
 */
#include "HostText.h"

#include <array>
#include <cstdio>

namespace tarvu::bench {

namespace {

// Forum-like text: words, digits and ordinary punctuation.
constexpr std::array<const char*, 8> bodies = {
    "Re the new file area is open, and uploads go to the librarian first",
    "Thanks for the tip about the modem init string, it works fine now",
    "Meeting moved to Thursday evening, same room as last time, bring notes",
    "Has anyone tried the new terminal program with a 14400 modem yet",
    "The archive holds 240 files, most of them shareware utilities for DOS",
    "Please keep replies short, the line is slow and the board is busy",
    "Weather report, cold and windy, snow expected over the weekend here",
    "Conference log follows - about 40 messages in all, read at your leisure",
};

} // namespace

// These sizes only feed the reserve in appendHostText. A kind outside the switch falls back to 1.
std::size_t unitBytes(HostTextKind kind) {
    switch (kind) {
    case HostTextKind::Lines:
        return 80;
    case HostTextKind::NoLineEnd:
        return 1;
    case HostTextKind::Prompts:
        return 5;
    }
    return 1;
}

void appendHostText(HostTextKind kind, std::size_t first, std::size_t count, std::string& out) {
    out.reserve(out.size() + count * unitBytes(kind));
    for (std::size_t i = first; i < first + count; ++i) {
        switch (kind) {
        case HostTextKind::Lines: {
            // "123456 " and a body cut or padded to 78 characters, then CR LF.
            char number[16];
            // The number wraps at a million, so unit 1234567 prints "234567 ". Its seven columns
            // count toward the 78.
            std::snprintf(number, sizeof number, "%06zu ", i % 1000000);
            std::string line = number;
            line += bodies[i % bodies.size()];
            // Cuts a longer body to 78 or pads a shorter one with spaces. The last column is then
            // overwritten with a letter: unit 27 ends in 'b'.
            line.resize(78, ' ');
            line.back() = static_cast<char>('a' + i % 26); // never a '.' at the end
            out += line;
            out += "\r\n";
            break;
        }
        case HostTextKind::NoLineEnd:
            out += static_cast<char>('a' + i % 26);
            break;
        case HostTextKind::Prompts:
            out += "More?";
            break;
        }
    }
}

// The leading CR LF ends any partial line left by NoLineEnd or Prompts units, so the marker stands
// on a line of its own.
std::string streamEnd() {
    return std::string("\r\n") + endMarker + "\r\n";
}

} // namespace tarvu::bench
