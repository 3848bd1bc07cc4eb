/*
 * Opens the slave device of a pseudo-terminal in raw, non-blocking mode and gives it the serial
 * port's time-out rule. Reads and writes loop over short non-blocking calls and wait in poll
 * between them. Every method checks the descriptor first, so a port whose open failed reads and
 * writes nothing.
 */
#include "PtySlavePort.h"

#include <cerrno>
#include <chrono>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace tarvu::testing {

PtySlavePort::PtySlavePort(const std::string& path, TimeoutRecord timeouts) : timeouts_(timeouts) {
    // O_NONBLOCK makes an empty read return EAGAIN at once, so only the poll below waits and the
    // deadline holds; O_NOCTTY keeps the device from becoming the process's controlling terminal.
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd_ >= 0) {
        termios t{};
        tcgetattr(fd_, &t);
        cfmakeraw(&t);
        tcsetattr(fd_, TCSANOW, &t);
    }
}

PtySlavePort::~PtySlavePort() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::size_t PtySlavePort::read(std::uint8_t* buffer, std::size_t n) {
    if (fd_ < 0)
        return 0;
    using clock = std::chrono::steady_clock;
    // One limit covers the whole read, not each byte: n = 10, multiplier 2 and constant 100 give
    // 120 ms in all.
    const auto limit = std::chrono::milliseconds(n * timeouts_.readMultiplier + timeouts_.readConstant);
    const auto deadline = clock::now() + limit;
    std::size_t got = 0;
    while (got < n) {
        ssize_t r = ::read(fd_, buffer + got, n - got);
        if (r > 0) {
            got += static_cast<std::size_t>(r);
            continue;
        }
        // EAGAIN and EINTR only mean nothing has come yet; any other error ends the read with what
        // was got.
        if (r < 0 && errno != EAGAIN && errno != EINTR)
            break;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        if (left <= 0)
            break;
        pollfd p{fd_, POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(left));
    }
    return got;
}

std::size_t PtySlavePort::write(const std::uint8_t* data, std::size_t n) {
    if (fd_ < 0)
        return 0;
    std::size_t done = 0;
    while (done < n) {
        ssize_t r = ::write(fd_, data + done, n - done);
        if (r > 0) {
            done += static_cast<std::size_t>(r);
        } else if (r < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{fd_, POLLOUT, 0};
            ::poll(&p, 1, 1000);
        } else {
            break;
        }
    }
    return done;
}

void PtySlavePort::purgeReceive() {
    if (fd_ >= 0)
        tcflush(fd_, TCIFLUSH);
}

} // namespace tarvu::testing
