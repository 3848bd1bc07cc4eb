#pragma once

// Serial lines for the benchmarks: a pseudo-terminal pair, a Port over a terminal device, and a Port
// over memory. Private to bench/ for now; the in-memory one is meant to give way to the shared scripted
// Port of the tests once that exists.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "serial/Port.h"

namespace tarvu::bench {

// A pseudo-terminal pair in raw mode. The program under test opens slavePath(); the benchmark reads
// and writes masterFd(). The slave stays open here too, so the master never sees a hang-up between
// openings, and so that the slave's input queue can be flushed from this side.
class PtyPair {
public:
    PtyPair(); // throws std::runtime_error when no pseudo-terminal can be had
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& slavePath() const { return slavePath_; }
    int masterFd() const { return master_; }
    int slaveFd() const { return slave_; }

    // Writes everything to the master, waiting as long as it takes.
    void writeAll(const std::string& bytes) const;
    // Reads from the master until `needle` has come or `limit` has passed; returns what came.
    std::string readUntil(const std::string& needle, std::chrono::milliseconds limit) const;

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

// A Port over a terminal device with the serial time-out meaning: a read of n bytes ends when n bytes
// have come or n * readMultiplier + readConstant ms have passed; writes likewise.
class DevicePort : public Port {
public:
    explicit DevicePort(const std::string& devicePath);
    ~DevicePort() override;
    DevicePort(const DevicePort&) = delete;
    DevicePort& operator=(const DevicePort&) = delete;

    bool isOpen() const override { return fd_ >= 0; }
    std::size_t read(std::uint8_t* buffer, std::size_t n) override;
    std::size_t write(const std::uint8_t* data, std::size_t n) override;
    void setTimeouts(const TimeoutRecord& timeouts) override { timeouts_ = timeouts; }
    TimeoutRecord timeouts() const override { return timeouts_; }
    void purgeReceive() override;

private:
    int fd_ = -1;
    TimeoutRecord timeouts_;
};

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
