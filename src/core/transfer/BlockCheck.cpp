#include "BlockCheck.h"

#include <algorithm>

namespace tarvu {

namespace {

std::uint8_t dataSum(const std::uint8_t* bytes) {
    unsigned sum = 0;
    for (std::size_t i = TransferBlock::dataOffset; i < TransferBlock::checksumOffset; ++i)
        sum += bytes[i];
    return static_cast<std::uint8_t>(sum & 0xFFu);
}

} // namespace

BlockVerdict checkBlock(const std::uint8_t* bytes, std::size_t got, unsigned expected,
                        const TransferBlock* lastAccepted) {
    if (got < TransferBlock::size)
        return got >= 1 && bytes[0] == xmodem::EOT ? BlockVerdict::EndOfTransfer : BlockVerdict::ImproperSize;
    const bool checksumMatches = dataSum(bytes) == bytes[TransferBlock::checksumOffset];
    if (bytes[1] != static_cast<std::uint8_t>(expected % 256u)) {
        const bool repeat = lastAccepted && checksumMatches &&
                            std::equal(bytes + 1, bytes + TransferBlock::size, lastAccepted->bytes.begin() + 1);
        return repeat ? BlockVerdict::RepeatOfLast : BlockVerdict::ImproperNumber;
    }
    // The expected number with the wrong complement, on a copy of the block accepted last: the sender repeated
    // that block (our ACK was lost) and the line damaged its number byte into the next one. Taken, it would
    // pass the old data off as the new block.
    if (lastAccepted && bytes[2] != static_cast<std::uint8_t>(255u - bytes[1]) &&
        std::equal(bytes + TransferBlock::dataOffset, bytes + TransferBlock::size,
                   lastAccepted->bytes.begin() + TransferBlock::dataOffset))
        return BlockVerdict::ImproperNumber;
    return checksumMatches ? BlockVerdict::Good : BlockVerdict::ImproperChecksum;
}

} // namespace tarvu
