#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "serial/Port.h"

namespace tarvu::testing {

// A Port over a terminal device (the slave side of a PtyPair), with the serial time-out meaning: a
// read of n bytes ends when n bytes have come or n * readMultiplier + readConstant ms have passed; a
// write of n bytes gives up after n * writeMultiplier + writeConstant ms.
class PosixPort : public Port {
public:
    explicit PosixPort(const std::string& devicePath);
    // Opened with these time-outs in place (not counted among the applied records).
    PosixPort(const std::string& devicePath, const TimeoutRecord& timeouts) : PosixPort(devicePath) {
        timeouts_ = timeouts;
    }
    // Reads from one descriptor and writes to another (a peer process's standard input and output), neither
    // of which it closes.
    PosixPort(int readFd, int writeFd, const TimeoutRecord& timeouts);
    ~PosixPort() override;
    PosixPort(const PosixPort&) = delete;
    PosixPort& operator=(const PosixPort&) = delete;

    bool isOpen() const override { return fd_ >= 0; }
    std::size_t read(std::uint8_t* buffer, std::size_t n) override;
    std::size_t write(const std::uint8_t* data, std::size_t n) override;
    void setTimeouts(const TimeoutRecord& timeouts) override;
    TimeoutRecord timeouts() const override;
    void purgeReceive() override;

    // Every record applied, in order, and how many purges there were.
    std::vector<TimeoutRecord> appliedTimeouts() const;
    int purgeCount() const;

private:
    int fd_ = -1;
    int writeFd_ = -1;
    bool owned_ = true;
    mutable std::mutex mutex_;
    TimeoutRecord timeouts_;
    std::vector<TimeoutRecord> applied_;
    int purges_ = 0;
};

} // namespace tarvu::testing
