/*
 * Opens a pseudo-terminal pair with both sides in raw mode, and keeps a descriptor on the slave
 * for the pair's lifetime so the master does not see a hang-up while nothing else has the slave
 * open. Writes and reads go through the master side.
 */
#include "PtyPair.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace tarvu::testing {

PtyPair::PtyPair() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // grantpt and unlockpt must succeed before the slave can be opened.
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
        throw std::runtime_error("cannot open a pseudo-terminal");
    slavePath_ = ptsname(master_);
    slaveKeep_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slaveKeep_ < 0)
        throw std::runtime_error("cannot open " + slavePath_);
    termios t{};
    tcgetattr(slaveKeep_, &t);
    // Raw mode on both sides, so no byte is translated, echoed or taken as a signal.
    cfmakeraw(&t);
    tcsetattr(slaveKeep_, TCSANOW, &t);
    tcgetattr(master_, &t);
    cfmakeraw(&t);
    tcsetattr(master_, TCSANOW, &t);
}

PtyPair::~PtyPair() {
    if (slaveKeep_ >= 0)
        ::close(slaveKeep_);
    if (master_ >= 0)
        ::close(master_);
}

void PtyPair::write(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            // Retries at once on EINTR or EAGAIN; any other error throws, with the bytes before it
            // already sent.
            if (errno == EINTR || errno == EAGAIN)
                continue;
            throw std::runtime_error(std::string("pty write: ") + std::strerror(errno));
        }
        done += static_cast<std::size_t>(n);
    }
}

std::string PtyPair::readUntil(const std::string& until, std::chrono::milliseconds limit) {
    std::string got;
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        // Checked over everything read so far, so a marker split across reads is still found; an
        // empty marker never matches, which readFor uses to read for the whole time.
        if (!until.empty() && got.find(until) != std::string::npos)
            break;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{master_, POLLIN, 0};
        int r = ::poll(&p, 1, static_cast<int>(left.count()));
        // A poll that times out or is interrupted loops back to the deadline check.
        if (r <= 0)
            continue;
        char buf[4096];
        ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0)
            got.append(buf, static_cast<std::size_t>(n));
        else if (n < 0 && errno != EINTR && errno != EAGAIN)
            break;
    }
    return got;
}

std::string PtyPair::readFor(std::chrono::milliseconds total) {
    return readUntil(std::string(), total);
}

} // namespace tarvu::testing
