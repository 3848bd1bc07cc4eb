/*
 * Implements the Port over non-blocking descriptors, turning the time-out record into one deadline
 * per call and polling until it passes. The time-outs, the record of applied ones and the purge
 * count sit under one mutex, so tests may read them while another thread reads or writes.
 */
#include "PosixPort.h"

#include <cerrno>
#include <chrono>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace tarvu::testing {

namespace {
using Clock = std::chrono::steady_clock;

// Milliseconds to the deadline, never below zero, as poll needs.
int msLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}
} // namespace

PosixPort::PosixPort(const std::string& devicePath) {
    // Non-blocking so read and write can poll against their own deadlines; raw mode passes every
    // byte unchanged.
    fd_ = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    writeFd_ = fd_;
    if (fd_ >= 0) {
        termios t{};
        if (tcgetattr(fd_, &t) == 0) {
            cfmakeraw(&t);
            tcsetattr(fd_, TCSANOW, &t);
        }
    }
}

PosixPort::PosixPort(int readFd, int writeFd, const TimeoutRecord& timeouts)
    : fd_(readFd), writeFd_(writeFd), owned_(false), timeouts_(timeouts) {
    // Only O_NONBLOCK is added; the destructor leaves these descriptors open.
    for (int fd : {readFd, writeFd})
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

PosixPort::~PosixPort() {
    if (fd_ >= 0 && owned_)
        ::close(fd_);
}

std::size_t PosixPort::read(std::uint8_t* buffer, std::size_t n) {
    if (fd_ < 0 || n == 0)
        return 0;
    const TimeoutRecord t = timeouts();
    // One deadline for the whole call: n of 10 with multiplier 2 and constant 100 allows 120 ms,
    // and the call returns as soon as all n bytes are in, otherwise with the count read by then.
    const auto total = std::chrono::milliseconds(static_cast<long long>(n) * t.readMultiplier + t.readConstant);
    const auto deadline = Clock::now() + total;
    std::size_t got = 0;
    while (got < n) {
        ssize_t r = ::read(fd_, buffer + got, n - got);
        if (r > 0) {
            got += static_cast<std::size_t>(r);
            continue;
        }
        // Any error but EAGAIN or EINTR ends the call with what was read so far.
        if (r < 0 && errno != EAGAIN && errno != EINTR)
            break;
        const int left = msLeft(deadline);
        if (left == 0)
            break;
        pollfd p{fd_, POLLIN, 0};
        ::poll(&p, 1, left);
    }
    return got;
}

std::size_t PosixPort::write(const std::uint8_t* data, std::size_t n) {
    if (fd_ < 0)
        return 0;
    const TimeoutRecord t = timeouts();
    // Same deadline rule as read with the write factors; a zero total still tries the write once
    // before giving up.
    const auto total = std::chrono::milliseconds(static_cast<long long>(n) * t.writeMultiplier + t.writeConstant);
    const auto deadline = Clock::now() + total;
    std::size_t done = 0;
    while (done < n) {
        ssize_t r = ::write(writeFd_, data + done, n - done);
        if (r > 0) {
            done += static_cast<std::size_t>(r);
            continue;
        }
        if (r < 0 && errno != EAGAIN && errno != EINTR)
            break;
        const int left = msLeft(deadline);
        if (left == 0)
            break;
        pollfd p{writeFd_, POLLOUT, 0};
        ::poll(&p, 1, left);
    }
    return done;
}

void PosixPort::setTimeouts(const TimeoutRecord& timeouts) {
    std::lock_guard lock(mutex_);
    timeouts_ = timeouts;
    // Every call is recorded, even one that repeats the current record.
    applied_.push_back(timeouts);
}

TimeoutRecord PosixPort::timeouts() const {
    std::lock_guard lock(mutex_);
    return timeouts_;
}

void PosixPort::purgeReceive() {
    // Discards input waiting on the terminal; the purge is counted even when the port is not open.
    if (fd_ >= 0)
        tcflush(fd_, TCIFLUSH);
    std::lock_guard lock(mutex_);
    ++purges_;
}

std::vector<TimeoutRecord> PosixPort::appliedTimeouts() const {
    std::lock_guard lock(mutex_);
    return applied_;
}

int PosixPort::purgeCount() const {
    std::lock_guard lock(mutex_);
    return purges_;
}

} // namespace tarvu::testing
