#include "PeerLink.h"

#include <cerrno>
#include <csignal>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tarvu::testing {

namespace {
using Clock = std::chrono::steady_clock;

void writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
            return;
        } else {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 50);
        }
    }
}

// Applies the faults to one direction's bytes, keeping the counts between calls.
class FaultLine {
public:
    FaultLine(std::vector<Fault> faults, Fault::Direction direction) {
        for (auto& f : faults)
            if (f.direction == direction)
                faults_.push_back(f);
        seen_.assign(faults_.size(), 0);
    }

    // Returns the bytes to pass on; sets holdMs when a delay starts at one of them (holding the rest).
    std::string apply(const std::string& in, int& holdMs) {
        std::string out;
        holdMs = 0;
        for (char c : in) {
            auto byte = static_cast<std::uint8_t>(c);
            bool drop = false;
            for (std::size_t i = 0; i < faults_.size(); ++i) {
                const Fault& f = faults_[i];
                bool hit = false;
                if (f.matchValue) {
                    if (byte == f.value && ++seen_[i] == f.occurrence)
                        hit = true;
                } else {
                    hit = count_ == f.offset;
                }
                if (!hit)
                    continue;
                if (f.kind == Fault::Kind::Drop)
                    drop = true;
                else if (f.kind == Fault::Kind::Corrupt)
                    byte ^= 0x5A;
                else if (holdMs == 0 && out.empty())
                    holdMs = f.delayMs;
                else
                    pendingDelay_ = f.delayMs; // rare: a delay in mid-chunk holds the next chunk
            }
            ++count_;
            if (!drop)
                out.push_back(static_cast<char>(byte));
        }
        if (holdMs == 0 && pendingDelay_ > 0) {
            holdMs = pendingDelay_;
            pendingDelay_ = 0;
        }
        return out;
    }

private:
    std::vector<Fault> faults_;
    std::vector<int> seen_;
    std::size_t count_ = 0;
    int pendingDelay_ = 0;
};

} // namespace

PeerLink::PeerLink(PtyPair& ours, Options options) : ours_(ours), options_(std::move(options)) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        throw std::runtime_error("pipe");
    peerOut_ = pipeFds[0];

    int one = 1;
    ::ioctl(peerTty_.masterFd(), TIOCPKT, &one);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, options_.workDir.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, peerTty_.slavePath().c_str(), O_RDWR | O_NOCTTY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    const std::string log = options_.workDir + "/peer.log";
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    std::vector<char*> argv;
    for (auto& a : options_.argv)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int rc = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (rc != 0)
        throw std::runtime_error("cannot start " + options_.argv[0]);

    thread_ = std::thread([this] { relay(); });
}

PeerLink::~PeerLink() {
    // The relay stops first, so that what a killed peer says on its way out never reaches our line.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (waitExit(std::chrono::milliseconds(0)) < 0 && pid_ > 0) {
        ::kill(pid_, SIGTERM);
        waitExit(std::chrono::milliseconds(5000));
    }
    if (peerOut_ >= 0)
        ::close(peerOut_);
}

int PeerLink::waitExit(std::chrono::milliseconds limit) {
    if (exitStatus_ >= 0 || pid_ <= 0)
        return exitStatus_;
    const auto deadline = Clock::now() + limit;
    while (true) {
        int status = 0;
        pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return exitStatus_;
        }
        if (Clock::now() >= deadline)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string PeerLink::sentToPeer() const {
    std::lock_guard lock(mutex_);
    return toPeerLog_;
}

std::string PeerLink::waitSentToPeer(std::size_t size, std::chrono::milliseconds limit) const {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        {
            std::lock_guard lock(mutex_);
            if (toPeerLog_.size() >= size)
                return toPeerLog_;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return sentToPeer();
}

std::string PeerLink::sentToUs() const {
    std::lock_guard lock(mutex_);
    return toUsLog_;
}

std::string PeerLink::peerLog() const {
    std::ifstream in(options_.workDir + "/peer.log", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void PeerLink::relay() {
    FaultLine toPeerFaults(options_.faults, Fault::Direction::ToPeer);
    FaultLine toUsFaults(options_.faults, Fault::Direction::ToUs);
    std::string toPeer, toUs; // waiting to go
    Clock::time_point toPeerAt{}, toUsAt{};
    bool awaitingFlush = false;
    Clock::time_point flushDeadline{};
    bool peerOutOpen = true;
    const int usFd = ours_.masterFd();
    const int peerFd = peerTty_.masterFd();

    while (!stop_) {
        const auto now = Clock::now();
        if (awaitingFlush && now >= flushDeadline)
            awaitingFlush = false;
        if (!toPeer.empty() && !awaitingFlush && now >= toPeerAt) {
            writeAll(peerFd, toPeer);
            std::lock_guard lock(mutex_);
            toPeerLog_ += toPeer;
            toPeer.clear();
        }
        if (!toUs.empty() && now >= toUsAt) {
            writeAll(usFd, toUs);
            std::lock_guard lock(mutex_);
            toUsLog_ += toUs;
            toUs.clear();
        }

        pollfd fds[3] = {
            {usFd, POLLIN, 0}, {peerOut_, static_cast<short>(peerOutOpen ? POLLIN : 0), 0}, {peerFd, POLLIN, 0}};
        ::poll(fds, 3, 5);
        char buf[4096];
        // The peer's answer is taken before its flush notice: it wrote the one before doing the other.
        if (peerOutOpen && (fds[1].revents & (POLLIN | POLLHUP))) {
            ssize_t n = ::read(peerOut_, buf, sizeof buf);
            if (n > 0) {
                // The peer flushes its input right after answering, whether or not we pass the answer on.
                for (ssize_t i = 0; i < n; ++i)
                    if (options_.holdUntilPeerFlush && (buf[i] == 0x06 || buf[i] == 0x15)) {
                        awaitingFlush = true;
                        flushDeadline = Clock::now() + std::chrono::milliseconds(300);
                    }
                int hold = 0;
                std::string passed = toUsFaults.apply(std::string(buf, static_cast<std::size_t>(n)), hold);
                if (hold > 0 && toUs.empty())
                    toUsAt = Clock::now() + std::chrono::milliseconds(hold);
                toUs += passed;
            } else if (n == 0) {
                peerOutOpen = false;
            }
        }
        if (fds[2].revents & POLLIN) {
            ssize_t n = ::read(peerFd, buf, sizeof buf);
            if (n > 0 && buf[0] != TIOCPKT_DATA && (buf[0] & TIOCPKT_FLUSHREAD))
                awaitingFlush = false;
        }
        if (fds[0].revents & POLLIN) {
            ssize_t n = ::read(usFd, buf, sizeof buf);
            if (n > 0) {
                int hold = 0;
                std::string passed = toPeerFaults.apply(std::string(buf, static_cast<std::size_t>(n)), hold);
                if (hold > 0 && toPeer.empty())
                    toPeerAt = Clock::now() + std::chrono::milliseconds(hold);
                toPeer += passed;
            }
        }
    }
}

} // namespace tarvu::testing
