#pragma once

#include <cstdint>

namespace tarvu {

class Port;

// The line side of both transfer directions, beside the block check they share.
namespace xmodem {

constexpr unsigned maxRetries = 9; // the tenth error ends a transfer

void send(Port& port, std::uint8_t byte);

// Tells the other side to stop: two Ctrl-C and `last`. The receiver sends a third Ctrl-C, the sender a
// NUL, as each side always has.
void sendCancel(Port& port, std::uint8_t last);

} // namespace xmodem

} // namespace tarvu
