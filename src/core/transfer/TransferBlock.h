#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace tarvu {

// XMODEM control bytes. The cancel byte is Ctrl-C, never the protocol's usual 0x18.
namespace xmodem {
enum : std::uint8_t { SOH = 0x01, EOT = 0x04, ACK = 0x06, NAK = 0x15, CtrlC = 0x03 };
} // namespace xmodem

// One XMODEM block as it goes on the line: SOH, number modulo 256, its complement, 128 data bytes and
// the 8-bit sum of the data.
struct TransferBlock {
    static constexpr std::size_t size = 132;
    static constexpr std::size_t dataSize = 128;
    static constexpr std::size_t dataOffset = 3;
    static constexpr std::size_t checksumOffset = 131;

    std::array<std::uint8_t, size> bytes{};

    std::uint8_t* data() { return bytes.data() + dataOffset; }
    const std::uint8_t* data() const { return bytes.data() + dataOffset; }

    // Sets SOH, the number byte (blockNumber modulo 256) and its complement.
    void setHeader(unsigned blockNumber);
    // Copies count (at most 128) bytes into the data and fills the rest of it with zero bytes.
    void setData(const std::uint8_t* source, std::size_t count);
    // The sum of the 128 data bytes modulo 256.
    std::uint8_t dataChecksum() const;
    // Stores the 8-bit sum of bytes 0 to 130 in byte 131; with a proper header that equals dataChecksum().
    void seal();

    std::uint8_t numberByte() const { return bytes[1]; }
    std::uint8_t complementByte() const { return bytes[2]; }
    std::uint8_t checksumByte() const { return bytes[checksumOffset]; }
};

// What a transfer ended with; the numbers are the ones the result boxes are chosen by.
enum class TransferResult : int {
    Complete = 0,
    TooManyRetries = 1,
    Cancelled = 2,
    EndNotAcknowledged = 3,
    UnknownError = 7,
};

// An open file of a transfer; closing it is the owner's last act.
struct FileCloser {
    void operator()(std::FILE* file) const {
        if (file)
            std::fclose(file);
    }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

} // namespace tarvu
