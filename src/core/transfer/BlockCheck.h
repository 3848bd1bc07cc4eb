#pragma once

#include <cstddef>
#include <cstdint>

#include "transfer/TransferBlock.h"

namespace tarvu {

// What a receiver makes of one read of a block.
enum class BlockVerdict {
    EndOfTransfer,    // a short read whose first byte is EOT (whatever came with it is dropped)
    ImproperSize,     // fewer than 132 bytes, and no EOT first
    ImproperNumber,   // the number byte is not the expected block's
    RepeatOfLast,     // an intact copy of the block accepted last: the sender lost our ACK for it
    ImproperChecksum, // the expected number, but the checksum does not match the data
    Good,             // the expected block
};

// Judges the `got` bytes of one block read (at most TransferBlock::size of them) for the block numbered
// `expected` (counted from 1, not wrapped: the number byte carries it modulo 256). `lastAccepted` is the
// block accepted before it, or null when none has been. The size, the number byte and the checksum decide;
// a repeat must match the last block byte for byte, so that a block whose number byte alone was damaged is
// asked for again rather than passed over. SOH is not looked at, nor the complement byte, but in one case:
// a copy of the last block whose number byte was damaged into the expected one is no new block.
// A pure function: the receiver, the sender (before a block goes out) and the fuzz targets call it.
BlockVerdict checkBlock(const std::uint8_t* bytes, std::size_t got, unsigned expected,
                        const TransferBlock* lastAccepted);

} // namespace tarvu
