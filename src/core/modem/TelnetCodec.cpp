#include "TelnetCodec.h"

namespace tarvu {

namespace {

enum : std::uint8_t { Cr = 13, Lf = 10, Nul = 0 };

bool hostMay(std::uint8_t option) {
    return option == TelnetCodec::Binary || option == TelnetCodec::Echo || option == TelnetCodec::SuppressGoAhead;
}

bool weMay(std::uint8_t option) {
    return option == TelnetCodec::Binary || option == TelnetCodec::SuppressGoAhead;
}

void say(std::string& out, std::uint8_t verb, std::uint8_t option) {
    out += static_cast<char>(TelnetCodec::Iac);
    out += static_cast<char>(verb);
    out += static_cast<char>(option);
}

} // namespace

void TelnetCodec::decode(const std::uint8_t* bytes, std::size_t n, std::string& data, std::string& replies) {
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t b = bytes[i];
        switch (step_) {
        case Step::AfterCr:
            step_ = Step::Data;
            if (b == Nul)
                break; // CR NUL is a bare carriage return outside binary mode
            [[fallthrough]];
        case Step::Data:
            if (b == Iac && mode_ != Mode::Raw) {
                step_ = Step::Iac;
            } else {
                data += static_cast<char>(b);
                if (b == Cr && mode_ == Mode::Telnet && !hostBinary())
                    step_ = Step::AfterCr;
            }
            break;
        case Step::Iac:
            step_ = Step::Data;
            if (mode_ != Mode::Telnet) {
                if (mode_ == Mode::Undecided && b >= Sb && b <= Dont) {
                    startTelnet(replies);
                } else {
                    // Not telnet after all: both bytes are data.
                    data += static_cast<char>(Iac);
                    if (b == Iac && mode_ == Mode::Undecided)
                        step_ = Step::Iac;
                    else
                        data += static_cast<char>(b);
                    break;
                }
            }
            if (b == Iac) {
                data += static_cast<char>(Iac);
            } else if (b >= Will) {
                verb_ = b;
                step_ = Step::Verb;
            } else if (b == Sb) {
                step_ = Step::Sub;
            }
            // Other commands (no-operation, go-ahead, data mark, ...) carry nothing for the terminal.
            break;
        case Step::Verb:
            step_ = Step::Data;
            negotiate(verb_, b, replies);
            break;
        case Step::Sub:
            // No option with subnegotiation is ever agreed to: its content is skipped.
            if (b == Iac)
                step_ = Step::SubIac;
            break;
        case Step::SubIac:
            step_ = b == Se ? Step::Data : Step::Sub;
            break;
        }
    }
}

void TelnetCodec::encode(const std::uint8_t* bytes, std::size_t n, std::string& wire) {
    if (mode_ == Mode::Undecided && n > 0)
        mode_ = Mode::Raw; // the host stayed silent about telnet until the terminal spoke
    if (mode_ == Mode::Raw) {
        wire.append(reinterpret_cast<const char*>(bytes), n);
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t b = bytes[i];
        wire += static_cast<char>(b);
        if (b == Iac)
            wire += static_cast<char>(Iac);
        else if (b == Cr && !ownBinary() && (i + 1 == n || bytes[i + 1] != Lf))
            wire += static_cast<char>(Nul);
    }
}

void TelnetCodec::startTelnet(std::string& replies) {
    mode_ = Mode::Telnet;
    // Ask for what a transfer needs; the host's own offers are answered as they come.
    for (std::uint8_t option : {Binary, SuppressGoAhead}) {
        him_[option] = State::WantYes;
        say(replies, Do, option);
        us_[option] = State::WantYes;
        say(replies, Will, option);
    }
}

void TelnetCodec::negotiate(std::uint8_t verb, std::uint8_t option, std::string& replies) {
    // Each side of an option moves between no and yes; an answer goes out only when its state changes, so two
    // parties can never keep answering each other.
    const bool aboutHost = verb == Will || verb == Wont;
    State& state = aboutHost ? him_[option] : us_[option];
    const bool enable = verb == Will || verb == Do;
    const std::uint8_t agree = aboutHost ? (enable ? Do : Dont) : (enable ? Will : Wont);
    const std::uint8_t refuse = aboutHost ? Dont : Wont;
    if (enable) {
        if (state == State::WantYes) {
            state = State::Yes;
        } else if (state == State::No) {
            if (aboutHost ? hostMay(option) : weMay(option)) {
                state = State::Yes;
                say(replies, agree, option);
            } else {
                say(replies, refuse, option);
            }
        }
    } else if (state == State::Yes) {
        state = State::No;
        say(replies, agree, option);
    } else {
        state = State::No; // a refusal of what was asked for, or a repeat
    }
}

} // namespace tarvu
