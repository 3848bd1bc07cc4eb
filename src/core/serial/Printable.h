#pragma once

#include <cstdint>

namespace tarvu {

// The bytes that reach TerminalView as they are: space to tilde. The rest (controls, DEL and 0x80-0xFF)
// are left out or, for a carriage return, become a line break.
constexpr bool isPrintable(std::uint8_t byte) {
    return byte >= 0x20 && byte <= 0x7E;
}

} // namespace tarvu
