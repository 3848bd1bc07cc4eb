#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace tarvu {

class LineHandOff;
class PaneText;
struct LinkState;

// Builds received bytes into lines. A line ends at a carriage return, at any of ':' ';' '<' '=' '>' '?' '@'
// (so that prompts are answered without waiting for a line end), after 251 counted characters, and, while
// MenuCapture is on, at the fourth space of a run. Each finished line is appended to TerminalView and, when it
// is long enough, handed to the line interpreter together with its tail.
class LineBuilder {
public:
    // LineBuffer holds 288 bytes with its terminator. A line is ended before it could outgrow that: with
    // 285 characters in it, the next append (a line end at most) still fits.
    static constexpr std::size_t bufferBytes = 288;
    static constexpr std::size_t maxLineChars = bufferBytes - 3;
    static constexpr unsigned maxCountedChars = 250; // a line with more counted characters is done

    LineBuilder(const LinkState& link, PaneText& pane, LineHandOff& handOff);

    // Whether the line interpreter could act on a line and its tail (LineInterpreter::mayActOn). Called on
    // the worker thread.
    using ActTest = std::function<bool(const std::string& lastLine, const std::string& lineTail)>;
    // Without a test every line handed over waits for the interpreter.
    void setActTest(ActTest test) { mayAct_ = std::move(test); }

    // Feeds one received byte. When the byte completes a line, the line is appended to TerminalView and,
    // if it has at least 5 - TailTrim - HangUpPending characters, handed over: through lineReceived(),
    // which waits, when the interpreter may act on it, else through quietLine(). Afterwards the builder
    // starts a new line.
    void feed(std::uint8_t byte);

    // LineLength: printable characters counted since the line began.
    unsigned lineLength() const { return lineLength_; }
    // The message typist counts its column in LineLength too; typing leaves it at 0.
    void restartCount() { lineLength_ = 0; }
    const std::string& lineBuffer() const { return lineBuffer_; }

    // After a download the partial line keeps only its first character.
    void cutToFirstCharacter();

private:
    void finishLine();

    const LinkState& link_;
    PaneText& pane_;
    LineHandOff& handOff_;
    ActTest mayAct_;
    std::string lineBuffer_;
    unsigned lineLength_ = 0;
    int spaceRun_ = 0;
};

} // namespace tarvu
