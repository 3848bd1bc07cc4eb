/*
 * Counts connect time from one-second ticks and formats it, or the time of day, as the Enter
 * button's caption and as its spoken form.
 */
#include "StatusClock.h"

#include <cstdio>

namespace tarvu {

std::string StatusClock::tick(const DialogueState& dialogue, int hour, int minute) {
    if (dialogue.loginInProgress) {
        seconds_ = 0;
        minutes_ = 0;
    }
    char text[32];
    if (dialogue.loggedIn) {
        // 59 seconds rolls over to the next minute, so ">0:59" is followed by ">1:00".
        if (seconds_ == 59) {
            ++minutes_;
            seconds_ = 0;
        } else {
            ++seconds_;
        }
        // Seconds are padded but minutes are not: 3 minutes 7 seconds gives ">3:07".
        std::snprintf(text, sizeof text, seconds_ > 9 ? ">%i:%i" : ">%i:0%i", minutes_, seconds_);
        return text;
    }
    // Noon to 12:59 is afternoon: "12:00P"; midnight to 0:59 shows 12 with "A".
    const char* suffix = hour < 12 ? "A" : "P";
    int shown = hour % 12;
    if (shown == 0)
        shown = 12;
    // Hour 21, minute 5 gives "9:05P".
    std::snprintf(text, sizeof text, minute > 9 ? "%i:%i%s" : "%i:0%i%s", shown, minute, suffix);
    return text;
}

std::string StatusClock::description(const DialogueState& dialogue, const std::string& caption) const {
    if (!dialogue.loggedIn)
        return "time of day " + caption;
    return "connected " + std::to_string(minutes_) + (minutes_ == 1 ? " minute" : " minutes");
}

} // namespace tarvu
