#pragma once

#include <array>
#include <string>

namespace tarvu::farend {

// The far end's side of a telnet connection, kept apart from the terminal's own code so that a test of one
// against the other catches a fault in either. It offers its own echo, suppress-go-ahead and binary both ways,
// takes the terminal's agreement, and refuses everything else; 0xFF data bytes are doubled on the wire.
class TelnetServer {
public:
    // What the far end says first, at the moment the call is accepted.
    static std::string greeting();

    // Wire bytes from the terminal to data. Answers owed to the terminal wait for the next encode().
    std::string decode(const std::string& wire);
    // Data to wire bytes, after any answers that are waiting.
    std::string encode(const std::string& data);

    bool terminalBinary() const { return terminalBinary_; }

private:
    enum class Step { Data, Iac, Verb, Sub, SubIac, AfterCr };
    Step step_ = Step::Data;
    unsigned char verb_ = 0;
    bool terminalBinary_ = false;         // the terminal sends 8-bit data (else CR NUL is a bare CR)
    bool ownBinary_ = false;              // the far end may send 8-bit data
    std::array<bool, 256> refusedWill_{}; // refused once; a repeat gets no second answer
    std::array<bool, 256> refusedDo_{};
    std::string answers_;
};

} // namespace tarvu::farend
