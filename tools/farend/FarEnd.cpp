#include "FarEnd.h"
#include "XmodemRelay.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace tarvu::farend {

FarEnd::FarEnd(FarEndOptions options) : options_(std::move(options)), session_(options_) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        if (master_ >= 0)
            ::close(master_);
        throw std::runtime_error("cannot open a pseudo-terminal");
    }
    slavePath_ = ::ptsname(master_);
    slaveKeep_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slaveKeep_ < 0 || ::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (slaveKeep_ >= 0)
            ::close(slaveKeep_);
        ::close(master_);
        throw std::runtime_error("cannot open " + slavePath_);
    }
    termios t{};
    ::tcgetattr(slaveKeep_, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slaveKeep_, TCSANOW, &t);
    ::tcgetattr(master_, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(master_, TCSANOW, &t);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

FarEnd::~FarEnd() {
    stop();
    ::close(wake_[0]);
    ::close(wake_[1]);
    ::close(slaveKeep_);
    ::close(master_);
}

void FarEnd::start() {
    if (thread_.joinable())
        return;
    stop_ = false;
    thread_ = std::thread([this] { run(); });
}

void FarEnd::stop() {
    if (!thread_.joinable())
        return;
    stop_ = true;
    const char b = 1;
    [[maybe_unused]] auto n = ::write(wake_[1], &b, 1);
    thread_.join();
}

void FarEnd::run() {
    // A transfer child that dies leaves a broken pipe; that must be an error return, not a signal.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

    const bool paced = options_.pace.count() > 0;
    while (!stop_) {
        bool haveOutput = false;
        std::optional<TransferRequest> transfer;
        {
            std::lock_guard lock(mutex_);
            session_.tick(Session::Clock::now());
            haveOutput = !session_.output().empty();
            if (!haveOutput)
                transfer = session_.takeTransfer();
        }
        changed_.notify_all();

        if (transfer) {
            RelayHooks hooks{[this](const std::string& b) {
                                 std::lock_guard lock(mutex_);
                                 noteReceived(b.data(), b.size());
                             },
                             [this](const std::string& b) {
                                 std::lock_guard lock(mutex_);
                                 noteSent(b.data(), b.size(), std::chrono::steady_clock::now());
                             },
                             [this] {
                                 std::lock_guard lock(mutex_);
                                 return stop_.load() || !session_.connected();
                             }};
            const TransferOutcome outcome = runXmodem(master_, *transfer, options_, hooks);
            {
                std::lock_guard lock(mutex_);
                transfers_.push_back({transfer->direction, transfer->name, outcome});
                session_.transferFinished(outcome);
            }
            changed_.notify_all();
            continue;
        }

        if (haveOutput && paced) {
            // Each byte waits its turn, while input is still taken.
            const auto due = std::chrono::steady_clock::now() + options_.pace;
            for (auto now = std::chrono::steady_clock::now(); now < due && !stop_;
                 now = std::chrono::steady_clock::now())
                serviceInput(std::chrono::ceil<std::chrono::milliseconds>(due - now));
        }
        ssize_t n = 0;
        {
            // Written under the lock: a carrier dropped from another thread replaces the output.
            std::lock_guard lock(mutex_);
            std::string& out = session_.output();
            if (!out.empty()) {
                const auto before = std::chrono::steady_clock::now(); // no reader sees a byte earlier
                n = ::write(master_, out.data(), std::min<std::size_t>(out.size(), paced ? 1 : 4096));
                if (n > 0) {
                    noteSent(out.data(), static_cast<std::size_t>(n), before);
                    out.erase(0, static_cast<std::size_t>(n));
                }
            }
        }
        if (n == 0) {
            serviceInput(std::chrono::milliseconds(20));
            continue;
        }
        if (n > 0) {
            changed_.notify_all();
            serviceInput(std::chrono::milliseconds(0));
        } else {
            serviceInput(std::chrono::milliseconds(20), true); // the terminal is not reading; wait for room
        }
    }
}

void FarEnd::serviceInput(std::chrono::milliseconds wait, bool wantWrite) {
    pollfd p[2] = {{master_, static_cast<short>(POLLIN | (wantWrite ? POLLOUT : 0)), 0}, {wake_[0], POLLIN, 0}};
    const int r = ::poll(p, 2, static_cast<int>(wait.count()));
    if (r <= 0)
        return;
    if (p[1].revents & POLLIN) {
        char drain[16];
        while (::read(wake_[0], drain, sizeof drain) > 0) {
        }
    }
    if (!(p[0].revents & POLLIN)) {
        if (p[0].revents & (POLLHUP | POLLERR))
            ::poll(nullptr, 0, static_cast<int>(std::max<long>(wait.count(), 5))); // nothing to read yet
        return;
    }
    char buf[4096];
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n <= 0)
        return;
    {
        std::lock_guard lock(mutex_);
        const auto now = Session::Clock::now();
        noteReceived(buf, static_cast<std::size_t>(n));
        for (ssize_t i = 0; i < n; ++i)
            session_.receive(static_cast<unsigned char>(buf[i]), now);
    }
    changed_.notify_all();
}

template <class Pred> bool FarEnd::waitFor(std::chrono::milliseconds limit, Pred pred) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, pred);
}

void FarEnd::noteReceived(const char* data, std::size_t size) {
    receivedTimes_.emplace_back(received_.size(), std::chrono::steady_clock::now());
    received_.append(data, size);
}

void FarEnd::noteSent(const char* data, std::size_t size, TimePoint at) {
    sentTimes_.emplace_back(sent_.size(), at);
    sent_.append(data, size);
}

namespace {
std::optional<FarEnd::TimePoint> timeOf(const std::vector<std::pair<std::size_t, FarEnd::TimePoint>>& times,
                                        std::size_t total, std::size_t offset) {
    if (offset >= total)
        return std::nullopt;
    // The last chunk that starts at or before the offset holds it.
    auto it = std::upper_bound(times.begin(), times.end(), offset,
                               [](std::size_t o, const auto& chunk) { return o < chunk.first; });
    if (it == times.begin())
        return std::nullopt;
    return std::prev(it)->second;
}
} // namespace

std::optional<FarEnd::TimePoint> FarEnd::receivedAt(std::size_t offset) const {
    std::lock_guard lock(mutex_);
    return timeOf(receivedTimes_, received_.size(), offset);
}

std::optional<FarEnd::TimePoint> FarEnd::sentAt(std::size_t offset) const {
    std::lock_guard lock(mutex_);
    return timeOf(sentTimes_, sent_.size(), offset);
}

std::string FarEnd::receivedBytes() const {
    std::lock_guard lock(mutex_);
    return received_;
}

std::string FarEnd::sentBytes() const {
    std::lock_guard lock(mutex_);
    return sent_;
}

bool FarEnd::waitForReceived(const std::string& needle, std::chrono::milliseconds limit, std::size_t from) const {
    return waitFor(limit,
                   [&] { return from <= received_.size() && received_.find(needle, from) != std::string::npos; });
}

bool FarEnd::waitForSent(const std::string& needle, std::chrono::milliseconds limit, std::size_t from) const {
    return waitFor(limit, [&] { return from <= sent_.size() && sent_.find(needle, from) != std::string::npos; });
}

bool FarEnd::waitForPhase(Phase phase, std::chrono::milliseconds limit) const {
    return waitFor(limit, [&] { return session_.phase() == phase; });
}

bool FarEnd::waitForSentMessages(std::size_t count, std::chrono::milliseconds limit) const {
    return waitFor(limit, [&] { return session_.sentMessages().size() >= count; });
}

bool FarEnd::waitForTransfers(std::size_t count, std::chrono::milliseconds limit) const {
    return waitFor(limit, [&] { return transfers_.size() >= count; });
}

Phase FarEnd::phase() const {
    std::lock_guard lock(mutex_);
    return session_.phase();
}

bool FarEnd::connected() const {
    std::lock_guard lock(mutex_);
    return session_.connected();
}

std::vector<SentMessage> FarEnd::sentMessages() const {
    std::lock_guard lock(mutex_);
    return session_.sentMessages();
}

std::vector<TransferRecord> FarEnd::transfers() const {
    std::lock_guard lock(mutex_);
    return transfers_;
}

void FarEnd::dropCarrier() {
    {
        std::lock_guard lock(mutex_);
        session_.dropCarrier();
    }
    changed_.notify_all();
}

void FarEnd::setDialResult(DialResult result) {
    std::lock_guard lock(mutex_);
    session_.setDialResult(result);
}

} // namespace tarvu::farend
