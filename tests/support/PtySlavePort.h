#pragma once

#include <string>

#include "serial/Port.h"

namespace tarvu::testing {

// A Port over the slave side of a PtyPair with the same time-out rule as the program's serial port:
// a read of n bytes ends when n bytes have come or n * readMultiplier + readConstant ms have passed.
// For core tests, which cannot use the Qt port.
class PtySlavePort : public Port {
public:
    explicit PtySlavePort(const std::string& path, TimeoutRecord timeouts = {});
    ~PtySlavePort() override;
    PtySlavePort(const PtySlavePort&) = delete;
    PtySlavePort& operator=(const PtySlavePort&) = delete;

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

} // namespace tarvu::testing
