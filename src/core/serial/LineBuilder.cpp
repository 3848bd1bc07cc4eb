#include "LineBuilder.h"

#include <algorithm>

#include "LineHandOff.h"
#include "LinkState.h"
#include "PaneText.h"
#include "Printable.h"

namespace tarvu {

LineBuilder::LineBuilder(const LinkState& link, PaneText& pane, LineHandOff& handOff)
    : link_(link), pane_(pane), handOff_(handOff) {
    lineBuffer_.reserve(bufferBytes);
}

void LineBuilder::feed(std::uint8_t byte) {
    // Bytes compare as signed values: 0x80-0xFF are below a space, so they neither count as printable
    // nor end a space run.
    const auto c = static_cast<signed char>(byte);
    const bool menuCapture = link_.menuCapture.load();
    // A space run only means something while menus are captured. Left over from a capture that has
    // ended, it would keep every printable byte out of the line.
    if (!menuCapture)
        spaceRun_ = 0;

    bool done = false;
    if (isPrintable(byte) && spaceRun_ == 0) {
        ++lineLength_;
        lineBuffer_ += static_cast<char>(c);
    }
    if (lineLength_ > maxCountedChars)
        done = true;
    if (c == '\r') {
        lineBuffer_ += "\r\n";
        done = true;
    }
    if (c >= ':' && c <= '@')
        done = true;
    if (menuCapture) {
        // Menus come in columns separated by space runs: keep one space, break the line at the fourth.
        if (c == ' ') {
            if (++spaceRun_ == 4) {
                lineBuffer_ += "\r\n";
                done = true;
            }
        } else if (c > 0x20 && spaceRun_ > 0) {
            spaceRun_ = 0;
            lineBuffer_ += static_cast<char>(c);
        }
    }
    // Characters appended after a space run are not counted, so a long menu line needs its own bound.
    if (lineBuffer_.size() >= maxLineChars)
        done = true;
    if (done)
        finishLine();
}

void LineBuilder::finishLine() {
    pane_.append(lineBuffer_);
    const int trimmed = 5 - link_.tailTrim.load() - link_.hangUpPending.load();
    const std::size_t tailLength = static_cast<std::size_t>(std::clamp(trimmed, 0, 5));
    if (lineBuffer_.size() >= tailLength) {
        const std::string tail = lineBuffer_.substr(lineBuffer_.size() - tailLength);
        if (!mayAct_ || mayAct_(lineBuffer_, tail))
            handOff_.lineReceived(lineBuffer_, tail);
        else
            handOff_.quietLine(tail);
    }
    lineLength_ = 0;
    lineBuffer_.clear();
}

void LineBuilder::cutToFirstCharacter() {
    if (lineBuffer_.size() > 1)
        lineBuffer_.resize(1);
}

} // namespace tarvu
