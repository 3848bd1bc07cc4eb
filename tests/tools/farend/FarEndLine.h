#pragma once

// The terminal's side of the cable for the far end's tests: the slave device in raw mode.
#include "farend/FarEnd.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace farend_test {

using namespace std::chrono_literals;
using namespace tarvu::farend;

constexpr auto Limit = 10s; // generous: a loaded machine must not fail these

class Line {
public:
    explicit Line(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY);
        if (fd_ < 0)
            throw std::runtime_error("cannot open " + path);
        termios t{};
        ::tcgetattr(fd_, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(fd_, TCSANOW, &t);
    }
    ~Line() { ::close(fd_); }
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;

    void write(const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno != EINTR && errno != EAGAIN)
                throw std::runtime_error("write failed");
            if (n > 0)
                done += static_cast<std::size_t>(n);
        }
    }

    // Reads until `until` has come (and returns everything read up to and including it), or the limit passes.
    std::string readUntil(const std::string& until, std::chrono::milliseconds limit = Limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (true) {
            if (const auto at = buffer_.find(until); !until.empty() && at != std::string::npos) {
                std::string got = buffer_.substr(0, at + until.size());
                buffer_.erase(0, at + until.size());
                return got;
            }
            if (!readSome(deadline)) {
                ADD_FAILURE() << "never came: " << until;
                std::string got;
                got.swap(buffer_);
                return got;
            }
        }
    }

    // Reads exactly n bytes (fewer if the limit passes).
    std::string readBytes(std::size_t n, std::chrono::milliseconds limit = Limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (buffer_.size() < n && readSome(deadline)) {
        }
        std::string got = buffer_.substr(0, n);
        buffer_.erase(0, got.size());
        return got;
    }

    // How many separate reads it took for `until` to arrive.
    int arrivalsUntil(const std::string& until) {
        int reads = 0;
        const auto deadline = std::chrono::steady_clock::now() + Limit;
        while (buffer_.find(until) == std::string::npos && readSome(deadline))
            ++reads;
        return reads;
    }

private:
    bool readSome(std::chrono::steady_clock::time_point deadline) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            return false;
        char buf[4096];
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n > 0)
            buffer_.append(buf, static_cast<std::size_t>(n));
        return true;
    }

    int fd_ = -1;
    std::string buffer_;
};

inline FarEndOptions quick() {
    FarEndOptions o;
    o.guardTime = 50ms;
    return o;
}

// Dials and logs in through the "please log in:" network; returns what came up to the main prompt.
inline std::string logIn(Line& line) {
    line.write("ATDT 5551234\r\n");
    EXPECT_NE(line.readUntil("CONNECT 2400\r\n").find("CONNECT 2400\r\n"), std::string::npos);
    line.write("o");
    EXPECT_NE(line.readUntil("please log in:").find("\r\nplease log in:"), std::string::npos);
    line.write("DELPHI\r");
    EXPECT_NE(line.readUntil("Username:").find("\r\nUsername:"), std::string::npos);
    line.write("demo\r");
    line.readUntil("Password:");
    line.write("demo\r");
    return line.readUntil("MAIN>");
}

} // namespace farend_test
