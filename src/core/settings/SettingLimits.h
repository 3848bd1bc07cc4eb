#pragma once

#include <cstdint>
#include <string>

#include "Layout.h"

namespace tarvu {

// Numbers from a hand-edited settings file, held to what their use can take. The record keeps what
// the file says (the configuration dialog shows it and saves it back); only the use is held.

// ReadTimeout, milliseconds per byte a read may wait. With the platform's rule a read of no time-out
// returns at once, and the worker would spin: 0, a negative number or text (read as 0) mean the
// default instead. More than the largest is held to it, so that text queued for the modem never
// waits for days.
inline constexpr std::int32_t readTimeoutDefault = 100;
inline constexpr std::int32_t readTimeoutLargest = 10000;
std::uint32_t heldReadTimeout(std::int32_t value);

// What start-up tells the user, once, when ReadTimeout cannot be used as it stands; empty when it can.
std::string readTimeoutNotice(std::int32_t value);

// A font size held to what a rasteriser can draw; its sign is kept for whoever gives it a meaning.
inline constexpr std::int32_t largestFontSize = 1000;
std::int32_t heldFontSize(std::int32_t value);

// The main window's outer rectangle held to the desktop: no larger than it and lying within it.
// An empty desktop (none known) counts as 1024 x 768 at the origin.
Rect heldWindowRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, const Rect& desktop);

} // namespace tarvu
