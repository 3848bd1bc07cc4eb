#include "BenchPorts.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace tarvu::bench {

namespace {

using Clock = std::chrono::steady_clock;

void makeRaw(int fd) {
    termios t{};
    if (tcgetattr(fd, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
    }
}

int msLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

PtyPair::PtyPair() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        throw std::runtime_error("no pseudo-terminal");
    slavePath_ = ::ptsname(master_);
    slave_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0)
        throw std::runtime_error("cannot open " + slavePath_);
    makeRaw(master_);
    makeRaw(slave_);
}

PtyPair::~PtyPair() {
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
}

void PtyPair::writeAll(const std::string& bytes) const {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            throw std::runtime_error(std::string("write to the line: ") + std::strerror(errno));
        pollfd p{master_, POLLOUT, 0};
        ::poll(&p, 1, 100);
    }
}

std::string PtyPair::readUntil(const std::string& needle, std::chrono::milliseconds limit) const {
    const auto deadline = Clock::now() + limit;
    std::string got;
    while (got.find(needle) == std::string::npos) {
        const int left = msLeft(deadline);
        if (left == 0)
            break;
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, left) <= 0)
            continue;
        char buf[4096];
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0)
            got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
}

DevicePort::DevicePort(const std::string& devicePath) {
    fd_ = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ >= 0)
        makeRaw(fd_);
}

DevicePort::~DevicePort() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::size_t DevicePort::read(std::uint8_t* buffer, std::size_t n) {
    if (fd_ < 0 || n == 0)
        return 0;
    const auto total =
        std::chrono::milliseconds(static_cast<long long>(n) * timeouts_.readMultiplier + timeouts_.readConstant);
    const auto deadline = Clock::now() + total;
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::read(fd_, buffer + got, n - got);
        if (r > 0) {
            got += static_cast<std::size_t>(r);
            continue;
        }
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

std::size_t DevicePort::write(const std::uint8_t* data, std::size_t n) {
    if (fd_ < 0)
        return 0;
    const auto total =
        std::chrono::milliseconds(static_cast<long long>(n) * timeouts_.writeMultiplier + timeouts_.writeConstant);
    const auto deadline = Clock::now() + total;
    std::size_t done = 0;
    while (done < n) {
        const ssize_t r = ::write(fd_, data + done, n - done);
        if (r > 0) {
            done += static_cast<std::size_t>(r);
            continue;
        }
        if (r < 0 && errno != EAGAIN && errno != EINTR)
            break;
        const int left = msLeft(deadline);
        if (left == 0)
            break;
        pollfd p{fd_, POLLOUT, 0};
        ::poll(&p, 1, left);
    }
    return done;
}

void DevicePort::purgeReceive() {
    if (fd_ >= 0)
        tcflush(fd_, TCIFLUSH);
}

std::size_t MemoryPort::read(std::uint8_t* buffer, std::size_t n) {
    const std::size_t count = std::min(n, input.size() - readPos);
    std::memcpy(buffer, input.data() + readPos, count);
    readPos += count;
    return count;
}

std::size_t MemoryPort::write(const std::uint8_t* data, std::size_t n) {
    if (echo) {
        // Keep the echo buffer short: what has been read is gone for good.
        if (readPos == input.size()) {
            input.clear();
            readPos = 0;
        }
        input.append(reinterpret_cast<const char*>(data), n);
    } else if (keepOutput) {
        output.append(reinterpret_cast<const char*>(data), n);
    }
    return n;
}

} // namespace tarvu::bench
