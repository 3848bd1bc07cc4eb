#pragma once

#include <string>

#include "UiState.h"

namespace tarvu {

// The caption of the Enter button, rewritten every second: the connect time while logged in, the time
// of day otherwise.
class StatusClock {
public:
    // One tick of the one-second timer. hour (0-23) and minute are the local time. Returns the caption:
    // ">m:ss" while logged in (minutes are not folded into hours), else "h:mmA" / "h:mmP" on a
    // 12-hour dial. The counters are held at zero while a login is in progress, so the connect time
    // starts when the login automation ends; they are not reset at logoff.
    std::string tick(const DialogueState& dialogue, int hour, int minute);

    // The clock in words for a screen reader, given the caption the last tick returned: "connected 12
    // minutes" while logged in, else "time of day 9:05A". Whole minutes only, so that it changes at most
    // once a minute: a reader that speaks every change of the focused button is not flooded.
    std::string description(const DialogueState& dialogue, const std::string& caption) const;

    int minutes() const { return minutes_; }
    int seconds() const { return seconds_; }

private:
    int seconds_ = 0;
    int minutes_ = 0;
};

} // namespace tarvu
