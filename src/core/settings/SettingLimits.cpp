/*
 * Turns numbers read from a hand-edited settings file into values their use can take, leaving the
 * stored record alone: a read time-out, the start-up notice when that time-out had to be replaced,
 * a font size held within plus or minus the largest, and a main-window rectangle held inside the
 * desktop.
 */
#include "SettingLimits.h"

#include <algorithm>

namespace tarvu {

std::uint32_t heldReadTimeout(std::int32_t value) {
    // Zero and negative values fall back to the default of 100; above the range, 50000 becomes
    // 10000, while 250 stays 250.
    if (value <= 0)
        return readTimeoutDefault;
    return static_cast<std::uint32_t>(std::min(value, readTimeoutLargest));
}

std::string readTimeoutNotice(std::int32_t value) {
    if (value > 0 && value <= readTimeoutLargest)
        return {};
    return "The ReadTimeout setting (" + std::to_string(value) + ") cannot be used;\r\nit must be 1 to " +
           std::to_string(readTimeoutLargest) + " milliseconds.\r\nThis run uses " +
           std::to_string(heldReadTimeout(value)) + ".";
}

std::int32_t heldFontSize(std::int32_t value) {
    return std::clamp(value, -largestFontSize, largestFontSize);
}

Rect heldWindowRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, const Rect& desktop) {
    const Rect area = desktop.width > 0 && desktop.height > 0 ? desktop : Rect{0, 0, 1024, 768};
    Rect held;
    held.width = std::clamp(width, 1, area.width);
    held.height = std::clamp(height, 1, area.height);
    // In 64 bits: the far edges of a desktop placed near the ends of the range do not fit in 32.
    const auto place = [](std::int32_t at, std::int32_t size, std::int32_t origin, std::int32_t extent) {
        // The last left or top edge that still fits the window inside the area: origin 0, extent
        // 1920 and size 800 give 1120, so x 1500 becomes 1120 and x -40 becomes 0.
        const std::int64_t last = static_cast<std::int64_t>(origin) + extent - size;
        return static_cast<int>(std::clamp<std::int64_t>(at, origin, last));
    };
    held.x = place(x, held.width, area.x, area.width);
    held.y = place(y, held.height, area.y, area.height);
    return held;
}

} // namespace tarvu
