/*
 * Builds a block in place: setHeader and setData first, then seal, which sums the header along
 * with the data.
 */
#include "TransferBlock.h"

#include <algorithm>
#include <cstring>

namespace tarvu {

void TransferBlock::setHeader(unsigned blockNumber) {
    bytes[0] = xmodem::SOH;
    bytes[1] = static_cast<std::uint8_t>(blockNumber % 256u);
    // Block 257 gives number byte 1 and complement 254.
    bytes[2] = static_cast<std::uint8_t>(255u - bytes[1]);
}

void TransferBlock::setData(const std::uint8_t* source, std::size_t count) {
    count = std::min(count, dataSize);
    // A zero count never reads source and leaves all 128 data bytes zero.
    if (count > 0)
        std::memcpy(data(), source, count);
    std::fill(data() + count, data() + dataSize, std::uint8_t{0});
}

std::uint8_t TransferBlock::dataChecksum() const {
    unsigned sum = 0;
    for (std::size_t i = 0; i < dataSize; ++i)
        sum += data()[i];
    return static_cast<std::uint8_t>(sum & 0xFFu);
}

void TransferBlock::seal() {
    unsigned sum = 0;
    for (std::size_t i = 0; i < checksumOffset; ++i)
        sum += bytes[i];
    // The header adds 1 + n + (255 - n) = 256, which is 0 modulo 256, so the result equals
    // dataChecksum().
    bytes[checksumOffset] = static_cast<std::uint8_t>(sum & 0xFFu);
}

} // namespace tarvu
