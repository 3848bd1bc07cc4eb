#pragma once

// A serial line in memory for the core's speed benchmarks. The benchmarks on a real line use the tests'
// PtyPair and PosixPort (tests/support).

#include <cstddef>
#include <cstdint>
#include <string>

#include "serial/Port.h"

namespace tarvu::bench {

// A Port over memory that never waits: reads take from `input` (a read past its end returns what is
// left, as a time-out that has already run out would), writes go to `output`, or, with `echo` set,
// back into `input` as an instant echo.
class MemoryPort : public Port {
public:
    std::string input;
    std::size_t readPos = 0;
    std::string output;
    bool echo = false;
    bool keepOutput = true;

    void reset(std::string newInput) {
        input = std::move(newInput);
        readPos = 0;
        output.clear();
    }

    bool isOpen() const override { return true; }
    std::size_t read(std::uint8_t* buffer, std::size_t n) override;
    std::size_t write(const std::uint8_t* data, std::size_t n) override;
    void setTimeouts(const TimeoutRecord& timeouts) override { timeouts_ = timeouts; }
    TimeoutRecord timeouts() const override { return timeouts_; }
    void purgeReceive() override { readPos = input.size(); }

private:
    TimeoutRecord timeouts_;
};

} // namespace tarvu::bench
