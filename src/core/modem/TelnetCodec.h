#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tarvu {

// The terminal's side of one TCP connection, as far as telnet goes. A host that speaks telnet (sends a
// negotiation before the terminal has sent anything) is answered well enough for a line-oriented service and
// for file transfers: binary both ways and suppress-go-ahead are asked for and accepted, the host's echo is
// accepted, every other option is refused; 0xFF data bytes are doubled on the way out and undoubled on the way
// in. A host that has not spoken telnet by the terminal's first byte gets, and gives, raw bytes from then on.
// Pure state machine: bytes may be split anywhere between calls.
class TelnetCodec {
public:
    enum class Mode { Undecided, Telnet, Raw };

    enum : std::uint8_t { Iac = 255, Dont = 254, Do = 253, Wont = 252, Will = 251, Sb = 250, Se = 240 };
    enum : std::uint8_t { Binary = 0, Echo = 1, SuppressGoAhead = 3 };

    // Bytes from the host: their data is appended to `data`, the answers the host is owed to `replies`.
    void decode(const std::uint8_t* bytes, std::size_t n, std::string& data, std::string& replies);

    // Bytes from the terminal, appended to `wire` as they go on the connection.
    void encode(const std::uint8_t* bytes, std::size_t n, std::string& wire);

    Mode mode() const { return mode_; }
    bool hostBinary() const { return him_[Binary] == State::Yes; } // the host sends 8-bit data
    bool ownBinary() const { return us_[Binary] == State::Yes; }   // the terminal sends 8-bit data
    bool hostEchoes() const { return him_[Echo] == State::Yes; }

private:
    enum class State : std::uint8_t { No, Yes, WantYes };
    enum class Step : std::uint8_t { Data, Iac, Verb, Sub, SubIac, AfterCr };

    void negotiate(std::uint8_t verb, std::uint8_t option, std::string& replies);
    void startTelnet(std::string& replies);

    Mode mode_ = Mode::Undecided;
    Step step_ = Step::Data;
    std::uint8_t verb_ = 0;
    std::array<State, 256> him_{}; // options on the host's side (it says WILL, we say DO)
    std::array<State, 256> us_{};  // options on the terminal's side (it says DO, we say WILL)
};

} // namespace tarvu
