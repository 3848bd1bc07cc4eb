#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "TelnetCodec.h"

namespace tarvu {

// Where ATDT dials: "host", "host:port", "[IPv6]" or "[IPv6]:port"; a bare IPv6 literal (more than one
// colon) is taken whole. Port 23 when left out.
struct DialAddress {
    std::string host;
    std::uint16_t port = 23;
    bool operator==(const DialAddress&) const = default;
};
std::optional<DialAddress> parseDialAddress(const std::string& text);

// A modem of Tarvu's own that dials over TCP, as the terminal sees it on its "serial line": it takes AT commands
// and echoes them while echo is on (ATE1, ATE0), answers OK or ERROR, dials "ATDT host:port" and reports
// "CONNECT <BaudRate>", "NO CARRIER" (refused, unreachable, or the host closed) or "BUSY" (no answer within
// Timing::modemConnectTimeoutMs); online, "+++" followed by the guard time returns it to commands, and ATH
// closes the connection. Telnet is spoken on the connection as TelnetCodec says.
//
// Pure state machine: the shell feeds it the terminal's writes, the host's bytes, the connection's outcome and
// the time, carries out what lineWanted() asks for, and moves the bytes it collects for either side.
class BuiltInModem {
public:
    using Clock = std::chrono::steady_clock;

    // `baudRate` is the text of the connect line's speed ("2400" gives "CONNECT 2400").
    explicit BuiltInModem(std::string baudRate);

    // One write of the terminal. "+++" is the escape only when it begins a write and nothing follows it for the
    // guard time, so the same bytes inside a block of data or a line of text never are.
    void fromTerminal(const std::uint8_t* bytes, std::size_t n, Clock::time_point now);

    // Bytes from the connection.
    void fromHost(const std::uint8_t* bytes, std::size_t n);

    // The outcome of the dial that lineWanted() asked for.
    void connected();
    void dialFailed();
    // The host closed the connection (or it broke).
    void hostClosed();

    // The guard time after "+++" and the connect time-out.
    void tick(Clock::time_point now);
    // Milliseconds until tick() has something to do; -1 when nothing is timed.
    int msUntilDue(Clock::time_point now) const;

    enum class Line { Down, Dialing, Up };
    // What the shell keeps the connection at: none, being made to dialTarget(), or made.
    Line lineWanted() const;
    const DialAddress& dialTarget() const { return target_; }
    // Grows with every dial, so that the shell starts each one once.
    unsigned dialCount() const { return dialCount_; }

    // Collected bytes, oldest first; the caller takes what it moves.
    std::size_t takeForTerminal(std::uint8_t* buffer, std::size_t n);
    std::size_t pendingForTerminal() const { return toTerminal_.size() - terminalTaken_; }
    void discardForTerminal();
    std::string takeForHost();

    bool online() const { return state_ == State::Online; }
    const TelnetCodec& telnet() const { return telnet_; }

private:
    enum class State { Command, Dialing, Online, Escaped };

    void commandByte(std::uint8_t c, Clock::time_point now);
    void runCommand(const std::string& line, Clock::time_point now);
    bool startDial(const std::string& address, Clock::time_point now); // false: not an address
    void result(const std::string& text);
    void hangUp();

    std::string baudRate_;
    State state_ = State::Command;
    bool echo_ = true;
    std::string commandLine_;
    bool commandTooLong_ = false;

    DialAddress target_;
    unsigned dialCount_ = 0;
    Clock::time_point dialDeadline_{};

    int plusRun_ = 0;
    Clock::time_point lastTerminalByte_{};

    TelnetCodec telnet_;
    std::string toTerminal_;
    std::size_t terminalTaken_ = 0;
    std::string toHost_;
};

} // namespace tarvu
