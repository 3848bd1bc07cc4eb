/*
 * Emulates a modem over TCP as a state machine in command, dialling, online or escaped mode.
 * Terminal writes either go telnet-encoded into toHost_ or build command lines that runCommand
 * reads as AT commands. The shell reports the connection's outcome and the host's bytes, and calls
 * tick when msUntilDue falls due. Every answer collects in toTerminal_ until the shell takes it.
 */
#include "BuiltInModem.h"

#include <algorithm>
#include <utility>

#include "Timing.h"

namespace tarvu {

namespace {

enum : std::uint8_t { Cr = 13, Lf = 10, Backspace = 8, Delete = 127 };
// Longest command line kept; a longer one is answered ERROR at its carriage return rather than
// being run cut short.
constexpr std::size_t commandLineKept = 255;

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Digits are limited to five before stoi, so it cannot throw or overflow; "023" gives 23, while
// "0" and "70000" fail.
std::optional<std::uint16_t> parsePort(const std::string& text) {
    if (text.empty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), isDigit))
        return std::nullopt;
    const int port = std::stoi(text);
    if (port < 1 || port > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(port);
}

} // namespace

std::optional<DialAddress> parseDialAddress(const std::string& text) {
    const std::string s = trim(text);
    DialAddress address;
    std::string port;
    // "[::1]:2323" gives host "::1" and port 2323; "[]" leaves an empty host, which the check
    // below rejects.
    if (!s.empty() && s.front() == '[') {
        const auto close = s.find(']');
        if (close == std::string::npos)
            return std::nullopt;
        address.host = s.substr(1, close - 1);
        const std::string rest = s.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':')
                return std::nullopt;
            port = rest.substr(1);
            if (port.empty())
                return std::nullopt;
        }
    } else if (const auto colon = s.find(':');
               colon != std::string::npos && s.find(':', colon + 1) == std::string::npos) {
        // Exactly one colon; "host:" fails rather than falling back to port 23.
        address.host = s.substr(0, colon);
        port = s.substr(colon + 1);
        if (port.empty())
            return std::nullopt;
    } else {
        address.host = s; // a name, an IPv4 address or a bare IPv6 literal
    }
    if (address.host.empty() || address.host.find(' ') != std::string::npos)
        return std::nullopt;
    if (!port.empty()) {
        const auto number = parsePort(port);
        if (!number)
            return std::nullopt;
        address.port = *number;
    }
    return address;
}

BuiltInModem::BuiltInModem(std::string baudRate) : baudRate_(std::move(baudRate)) {}

void BuiltInModem::fromTerminal(const std::uint8_t* bytes, std::size_t n, Clock::time_point now) {
    for (std::size_t i = 0; i < n; ++i) {
        if (state_ == State::Online) {
            // Data for the host. Nothing here changes the state, so the rest of the write goes in one piece.
            for (std::size_t j = i; j < n; ++j) {
                // A '+' run can start only at a write's first byte and carries across writes; any
                // other byte, or a fourth '+', resets it, so "+++" gives 3 while "a+++" and "++++"
                // give 0.
                if (bytes[j] == '+' && (plusRun_ > 0 ? plusRun_ < 3 : j == 0))
                    ++plusRun_;
                else
                    plusRun_ = 0;
            }
            telnet_.encode(bytes + i, n - i, toHost_);
            break;
        }
        if (state_ == State::Dialing) {
            // A modem gives up dialling at a keypress; the line feed after the dial command is no keypress.
            if (bytes[i] != Lf) {
                hangUp();
                result("NO CARRIER");
            }
            continue;
        }
        commandByte(bytes[i], now);
    }
    // The guard time runs from the last non-empty write in any mode.
    if (n > 0)
        lastTerminalByte_ = now;
}

void BuiltInModem::commandByte(std::uint8_t c, Clock::time_point now) {
    if (c == Lf)
        return; // the line feed after a command is neither echoed nor part of the next one
    if (echo_)
        toTerminal_ += static_cast<char>(c);
    if (c == Cr) {
        std::string line;
        line.swap(commandLine_);
        const bool tooLong = commandTooLong_;
        commandTooLong_ = false;
        if (tooLong)
            result("ERROR");
        else
            runCommand(line, now);
    } else if (c == Backspace || c == Delete) {
        // The echoed backspace erases on the terminal just as this erases here.
        if (!commandLine_.empty())
            commandLine_.pop_back();
    } else if (c >= 0x20 && c < 0x7F) {
        if (commandLine_.size() < commandLineKept)
            commandLine_ += static_cast<char>(c);
        else
            commandTooLong_ = true;
    }
}

// Runs the text after the first "AT" in either case, so "xxATE0" runs E0; commands run left to
// right until one is refused, so "ATE1Q5" turns echo on yet answers ERROR.
void BuiltInModem::runCommand(const std::string& line, Clock::time_point now) {
    std::size_t at = 0;
    while (at + 1 < line.size() && !(upper(line[at]) == 'A' && upper(line[at + 1]) == 'T'))
        ++at;
    if (at + 1 >= line.size())
        return; // no command: a modem says nothing to noise
    const std::string s = line.substr(at + 2);
    std::size_t i = 0;
    // The optional number after a command letter; -1 when there is none.
    auto number = [&] {
        if (i >= s.size() || !isDigit(s[i]))
            return -1;
        int value = 0;
        while (i < s.size() && isDigit(s[i]))
            value = std::min(value * 10 + (s[i++] - '0'), 100000);
        return value;
    };
    // Escaped keeps a connection behind command mode: D is refused then, and only then may O go
    // back online.
    const bool connection = state_ == State::Escaped;
    std::string info;
    bool ok = true;
    while (ok && i < s.size()) {
        const char command = upper(s[i++]);
        switch (command) {
        case ' ':
            break;
        case 'D': {
            if (connection) {
                ok = false;
                break;
            }
            // "ATDT host:23" leaves "T host:23"; the T is dropped, and parseDialAddress trims the
            // space left behind.
            std::string address = trim(s.substr(i));
            if (!address.empty() && (upper(address[0]) == 'T' || upper(address[0]) == 'P'))
                address.erase(0, 1); // tone or pulse: the same over TCP
            if (!startDial(address, now))
                result("NO CARRIER"); // an address no connection can be made to
            // No OK here: the answer comes later from connected, dialFailed, tick or a keypress.
            return;
        }
        case 'E': {
            const int n = number();
            // A bare E and E0 turn echo off, E1 turns it on, and E2 and above are refused.
            ok = n <= 1;
            if (ok)
                echo_ = n == 1; // a bare E is E0
            break;
        }
        case 'H':
            ok = number() <= 0;
            if (ok)
                hangUp();
            break;
        case 'Z':
            number();
            hangUp();
            echo_ = true;
            break;
        case 'O':
            number();
            if (!connection) {
                result("NO CARRIER");
                return;
            }
            state_ = State::Online;
            plusRun_ = 0;
            result("CONNECT " + baudRate_);
            return;
        case 'I':
            number();
            info = "\r\nTarvu built-in modem: ATDT host:port dials over TCP\r\n";
            break;
        case 'V':
            // Only V1 passes; a bare V reads as -1.
            ok = number() == 1; // verbose results only
            break;
        case 'Q':
            ok = number() <= 0; // results are always given
            break;
        case 'L':
        case 'M':
        case 'X':
            number(); // speaker and result sets: nothing to do over TCP
            break;
        case 'S':
            // "S0=5" and "S0=" are OK; a missing number or a missing '=' gives ERROR.
            ok = number() >= 0 && i < s.size() && s[i++] == '=';
            if (ok)
                number(); // registers are accepted and have no effect
            break;
        case '&': {
            const char which = i < s.size() ? upper(s[i++]) : '\0';
            ok = which == 'F' || which == 'C' || which == 'D' || which == 'K' || which == 'W';
            number();
            if (which == 'F')
                echo_ = true;
            break;
        }
        default:
            ok = false;
            break;
        }
    }
    // ATI's text comes before the final result, even when a later command makes that result ERROR.
    toTerminal_ += info;
    result(ok ? "OK" : "ERROR");
}

bool BuiltInModem::startDial(const std::string& address, Clock::time_point now) {
    const auto parsed = parseDialAddress(address);
    if (!parsed)
        return false;
    target_ = *parsed;
    ++dialCount_;
    state_ = State::Dialing;
    // BUSY follows in tick if no outcome arrives by this deadline.
    dialDeadline_ = now + std::chrono::milliseconds(timing().modemConnectTimeoutMs);
    return true;
}

void BuiltInModem::fromHost(const std::uint8_t* bytes, std::size_t n) {
    if (state_ != State::Online && state_ != State::Escaped)
        return;
    std::string data;
    // Decoding runs while escaped too, so telnet replies still reach the host and the codec stays
    // in step; only the text is dropped.
    telnet_.decode(bytes, n, data, toHost_);
    if (state_ == State::Online)
        toTerminal_ += data; // while escaped to commands the host's text is lost, as with any modem
}

void BuiltInModem::connected() {
    // A late outcome for a dial already abandoned or timed out is ignored.
    if (state_ != State::Dialing)
        return;
    state_ = State::Online;
    telnet_ = TelnetCodec{};
    plusRun_ = 0;
    result("CONNECT " + baudRate_);
}

void BuiltInModem::dialFailed() {
    if (state_ != State::Dialing)
        return;
    state_ = State::Command;
    result("NO CARRIER");
}

void BuiltInModem::hostClosed() {
    if (state_ != State::Online && state_ != State::Escaped)
        return;
    hangUp();
    result("NO CARRIER");
}

void BuiltInModem::tick(Clock::time_point now) {
    // "+++" written at t escapes at the first tick at or after t plus the guard time; any byte
    // written before then resets the run.
    if (state_ == State::Dialing && now >= dialDeadline_) {
        state_ = State::Command;
        result("BUSY");
    }
    if (state_ == State::Online && plusRun_ == 3 &&
        now - lastTerminalByte_ >= std::chrono::milliseconds(timing().modemGuardMs)) {
        state_ = State::Escaped;
        plusRun_ = 0;
        result("OK");
    }
}

int BuiltInModem::msUntilDue(Clock::time_point now) const {
    Clock::time_point due;
    if (state_ == State::Dialing)
        due = dialDeadline_;
    else if (state_ == State::Online && plusRun_ == 3)
        due = lastTerminalByte_ + std::chrono::milliseconds(timing().modemGuardMs);
    else
        return -1;
    // Rounded up so a tick never comes early: 0.3 ms left gives 1, and an overdue time gives 0.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - now).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
}

BuiltInModem::Line BuiltInModem::lineWanted() const {
    switch (state_) {
    case State::Dialing:
        return Line::Dialing;
    case State::Online:
    case State::Escaped:
        return Line::Up;
    case State::Command:
        break;
    }
    return Line::Down;
}

std::size_t BuiltInModem::takeForTerminal(std::uint8_t* buffer, std::size_t n) {
    const std::size_t count = std::min(n, pendingForTerminal());
    std::copy_n(toTerminal_.data() + terminalTaken_, count, reinterpret_cast<char*>(buffer));
    terminalTaken_ += count;
    if (terminalTaken_ == toTerminal_.size())
        discardForTerminal();
    else if (terminalTaken_ > 4096 && terminalTaken_ > toTerminal_.size() / 2)
        toTerminal_.erase(0, std::exchange(terminalTaken_, 0)); // a steady stream never empties it
    return count;
}

void BuiltInModem::discardForTerminal() {
    toTerminal_.clear();
    terminalTaken_ = 0;
}

std::string BuiltInModem::takeForHost() {
    std::string out;
    out.swap(toHost_);
    return out;
}

void BuiltInModem::result(const std::string& text) {
    // For example, OK goes out as "\r\nOK\r\n".
    toTerminal_ += "\r\n" + text + "\r\n";
}

void BuiltInModem::hangUp() {
    // Unsent host bytes are dropped; text already queued for the terminal stays.
    state_ = State::Command;
    plusRun_ = 0;
    toHost_.clear();
}

} // namespace tarvu
