#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvu {

// The serial time-out record. A read of n bytes ends when n bytes have come or when
// n * readMultiplier + readConstant milliseconds have passed; a write of n bytes is bounded by
// n * writeMultiplier + writeConstant. There is no limit on the time between two bytes.
struct TimeoutRecord {
    std::uint32_t readMultiplier = 100;
    std::uint32_t readConstant = 0;
    std::uint32_t writeMultiplier = 100;
    std::uint32_t writeConstant = 0;
};

// The serial line as the worker sees it. Used from the worker thread only.
class Port {
public:
    virtual ~Port() = default;

    // False when the device could not be opened; reads then return 0 and writes lose their bytes.
    virtual bool isOpen() const = 0;

    // Reads up to n bytes under the current time-outs; returns how many came (0 on time-out or failure).
    virtual std::size_t read(std::uint8_t* buffer, std::size_t n) = 0;

    // Writes n bytes under the current write time-outs; returns how many went out.
    virtual std::size_t write(const std::uint8_t* data, std::size_t n) = 0;

    virtual void setTimeouts(const TimeoutRecord& timeouts) = 0;
    virtual TimeoutRecord timeouts() const = 0;

    // Discards bytes received and not yet read.
    virtual void purgeReceive() = 0;
};

} // namespace tarvu
