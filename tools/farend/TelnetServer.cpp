/*
 * Translates between telnet wire bytes and plain data for the far end. decode() runs a
 * byte-at-a-time state machine whose state stays in step_ between calls, so a command split across
 * two reads still parses, and it queues any refusals in answers_. encode() sends those waiting
 * answers first, then the data with its escapes added.
 */
#include "TelnetServer.h"

namespace tarvu::farend {

namespace {

enum : unsigned char { Iac = 255, Dont = 254, Do = 253, Wont = 252, Will = 251, Sb = 250, Se = 240 };
enum : unsigned char { Binary = 0, Echo = 1, SuppressGoAhead = 3 };

// Builds one three-byte option command, such as IAC WILL ECHO.
std::string command(unsigned char verb, unsigned char option) {
    return {static_cast<char>(Iac), static_cast<char>(verb), static_cast<char>(option)};
}

} // namespace

std::string TelnetServer::greeting() {
    return command(Will, Echo) + command(Will, SuppressGoAhead) + command(Do, SuppressGoAhead) + command(Will, Binary) +
           command(Do, Binary);
}

std::string TelnetServer::decode(const std::string& wire) {
    std::string data;
    for (const char ch : wire) {
        const auto b = static_cast<unsigned char>(ch);
        switch (step_) {
        case Step::AfterCr:
            step_ = Step::Data;
            // A NUL after a CR is the padding for a bare CR and is dropped; any other byte is
            // handled as ordinary data.
            if (b == 0)
                break;
            [[fallthrough]];
        case Step::Data:
            if (b == Iac) {
                step_ = Step::Iac;
            } else {
                data += ch;
                if (b == '\r' && !terminalBinary_)
                    step_ = Step::AfterCr;
            }
            break;
        case Step::Iac:
            step_ = Step::Data;
            if (b == Iac) {
                data += ch;
            } else if (b >= Will) {
                verb_ = b;
                step_ = Step::Verb;
            } else if (b == Sb) {
                step_ = Step::Sub;
            }
            break;
        case Step::Verb:
            step_ = Step::Data;
            // Everything the far end wants it offered first, so agreement needs no answer; the rest is refused.
            if (b == Binary && (verb_ == Will || verb_ == Wont)) {
                terminalBinary_ = verb_ == Will;
            } else if (b == Binary) {
                ownBinary_ = verb_ == Do;
            } else if (verb_ == Will && b != SuppressGoAhead && !refusedWill_[b]) {
                // Marking the option means a repeated WILL draws no second DONT, so the two sides
                // cannot answer each other forever.
                refusedWill_[b] = true;
                answers_ += command(Dont, b);
            } else if (verb_ == Do && b != SuppressGoAhead && b != Echo && !refusedDo_[b]) {
                refusedDo_[b] = true;
                answers_ += command(Wont, b);
            }
            break;
        case Step::Sub:
            if (b == Iac)
                step_ = Step::SubIac;
            break;
        case Step::SubIac:
            // A subnegotiation is skipped whole; an IAC inside it that is followed by anything but
            // SE keeps the skipping going.
            step_ = b == Se ? Step::Data : Step::Sub;
            break;
        }
    }
    return data;
}

std::string TelnetServer::encode(const std::string& data) {
    std::string wire;
    wire.swap(answers_);
    for (std::size_t i = 0; i < data.size(); ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        wire += data[i];
        if (b == Iac)
            wire += data[i];
        else if (b == '\r' && !ownBinary_ && (i + 1 == data.size() || data[i + 1] != '\n'))
            wire += '\0';
    }
    return wire;
}

} // namespace tarvu::farend
