/*
 * Plays the far end of a modem call for tests: one background thread runs a ServiceSession, writes
 * its output to the terminal and feeds the terminal's bytes back to it, over a pseudo-terminal or
 * a loopback TCP socket with optional telnet coding. A single mutex guards the session, the logged
 * byte streams and the transfer records, and each change is announced on a condition variable that
 * the waitFor methods block on. When the session asks for a file transfer, the loop hands the line
 * to runXmodem and records the outcome. A self-pipe wakes the thread out of poll, so stop() ends
 * it promptly. Data sent and received is logged with timestamps, so tests can ask when a given
 * byte offset passed.
 */
#include "FarEnd.h"
#include "XmodemRelay.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <stdexcept>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace tarvu::farend {

// The wake pipe is made first because both modes poll it. On failure, fail closes whatever
// descriptors are already open before throwing, since a constructor that throws never reaches the
// destructor.
FarEnd::FarEnd(FarEndOptions options) : options_(std::move(options)), session_(options_) {
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("cannot make a pipe");
    auto fail = [this](const std::string& what) {
        for (int fd : {wake_[0], wake_[1], master_, slaveKeep_, listen_})
            if (fd >= 0)
                ::close(fd);
        throw std::runtime_error(what);
    };
    if (network()) {
        // Loopback only; a port of 0 lets the system pick one, which getsockname reads back into
        // tcpPort_.
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        const int one = 1;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(options_.tcpPort));
        socklen_t size = sizeof address;
        if (listen_ < 0 || ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
            ::bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listen_, 4) != 0 ||
            ::getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            fail("cannot listen on 127.0.0.1:" + std::to_string(options_.tcpPort));
        tcpPort_ = ntohs(address.sin_port);
        // Network mode has no pseudo-terminal; calls are accepted later by haveCall.
        return;
    }
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        fail("cannot open a pseudo-terminal");
    slavePath_ = ::ptsname(master_);
    // The far end keeps its own slave descriptor open so the master does not see a hang-up while
    // no test has the slave open.
    slaveKeep_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slaveKeep_ < 0)
        fail("cannot open " + slavePath_);
    // Raw mode on both sides turns off echo, line editing and CR/LF translation, so XMODEM blocks
    // pass unchanged.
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
    // The thread is joined before any descriptor it polls is closed.
    stop();
    for (int fd : {wake_[0], wake_[1], slaveKeep_, master_, listen_, call_})
        if (fd >= 0)
            ::close(fd);
}

void FarEnd::start() {
    // Calling start twice has no effect while the thread runs.
    if (thread_.joinable())
        return;
    stop_ = false;
    thread_ = std::thread([this] { run(); });
}

void FarEnd::stop() {
    if (!thread_.joinable())
        return;
    stop_ = true;
    // Wakes a waitFor in progress, such as the pause after a transfer, and the byte on the pipe
    // breaks the thread out of poll.
    changed_.notify_all();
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

    // With a pace set, output goes out one byte per pace interval.
    const bool paced = options_.pace.count() > 0;
    const bool telnet = network() && options_.telnet;
    while (!stop_) {
        if (network()) {
            // Without a call, haveCall has already waited up to 100 ms; bytes left over from an
            // earlier write must leave before any new output.
            if (!haveCall())
                continue;
            if (!flushWire()) {
                serviceInput(std::chrono::milliseconds(20), true); // the terminal is not reading; wait for room
                continue;
            }
        }
        bool haveOutput = false;
        std::optional<TransferRequest> transfer;
        {
            std::lock_guard lock(mutex_);
            session_.tick(ServiceSession::Clock::now());
            haveOutput = !session_.output().empty();
            if (!haveOutput)
                transfer = session_.takeTransfer();
        }
        changed_.notify_all();

        if (transfer) {
            // The relay logs its bytes in the same streams as normal traffic, stops when the far
            // end stops or the carrier drops, and ends the call through the session.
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
                             },
                             {},
                             {},
                             [this] {
                                 std::lock_guard lock(mutex_);
                                 session_.callEnded();
                             }};
            if (telnet) {
                hooks.fromLine = [this](const std::string& wire) { return telnet_.decode(wire); };
                hooks.toLine = [this](const std::string& data) { return telnet_.encode(data); };
            }
            // Blocks this thread for the whole transfer; the session gets no input until it
            // returns.
            const TransferOutcome outcome = runXmodem(lineFd(), *transfer, options_, hooks);
            // The pause after a transfer ends early only when the far end is stopping.
            waitFor(options_.afterTransfer, [this] { return stop_.load(); });
            {
                std::lock_guard lock(mutex_);
                // Recorded under the lock together with telling the session, so a waitForTransfers
                // caller never sees one without the other.
                transfers_.push_back({transfer->direction, transfer->name, outcome});
                session_.transferFinished(outcome);
            }
            changed_.notify_all();
            continue;
        }

        // Waiting a full pace interval while still reading input; with a 10 ms pace, each byte
        // follows the previous by at least 10 ms.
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
                // One byte when paced, otherwise up to 4096 at a time.
                n = lineWrite(out.data(), std::min<std::size_t>(out.size(), paced ? 1 : 4096));
                if (n > 0) {
                    noteSent(out.data(), static_cast<std::size_t>(n), before);
                    out.erase(0, static_cast<std::size_t>(n));
                }
            }
        }
        // Nothing written: wait up to 20 ms for input before looking again.
        if (n == 0) {
            serviceInput(std::chrono::milliseconds(20));
            continue;
        }
        if (n > 0) {
            changed_.notify_all();
            // After a write, take any input already waiting without blocking.
            serviceInput(std::chrono::milliseconds(0));
        } else {
            // A negative result means the pseudo-terminal or the socket buffer is full; poll for
            // write room as well as input.
            serviceInput(std::chrono::milliseconds(20), true); // the terminal is not reading; wait for room
        }
    }
}

bool FarEnd::haveCall() {
    {
        std::lock_guard lock(mutex_);
        // A call the session no longer counts as connected is closed here, together with any bytes
        // still queued for it.
        if (call_ >= 0 && !session_.connected()) {
            // Hung up here (a dropped carrier), or by the terminal.
            ::close(call_);
            call_ = -1;
            wire_.clear();
        }
        if (call_ >= 0)
            return true;
    }
    pollfd p[2] = {{listen_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    // Waits up to 100 ms for a new call or a wake-up; nothing ready returns false and the loop
    // checks stop_ again.
    if (::poll(p, 2, 100) <= 0)
        return false;
    // Draining the pipe keeps it from making every later poll return at once.
    if (p[1].revents & POLLIN) {
        char drain[16];
        while (::read(wake_[0], drain, sizeof drain) > 0) {
        }
    }
    const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    // A wake-up with no call pending lands here and returns false.
    if (fd < 0)
        return false;
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    {
        std::lock_guard lock(mutex_);
        call_ = fd;
        // Each call starts with fresh telnet state, and the telnet greeting is queued ahead of any
        // session output.
        telnet_ = TelnetServer{};
        wire_ = options_.telnet ? TelnetServer::greeting() : std::string();
        session_.callAccepted(ServiceSession::Clock::now());
    }
    changed_.notify_all();
    return true;
}

// Returns false only while the socket cannot take more; true means wire_ is empty, either sent or
// dropped after a hard error that the next read will report as a hang-up. MSG_NOSIGNAL keeps a
// closed socket from raising SIGPIPE.
bool FarEnd::flushWire() {
    while (!wire_.empty()) {
        const ssize_t n = ::send(call_, wire_.data(), wire_.size(), MSG_NOSIGNAL);
        if (n <= 0) {
            if (n < 0 && errno != EAGAIN && errno != EINTR) {
                wire_.clear(); // the call is gone; reading will tell
                return true;
            }
            return false;
        }
        wire_.erase(0, static_cast<std::size_t>(n));
    }
    return true;
}

ssize_t FarEnd::lineWrite(const char* data, std::size_t n) {
    if (!network())
        return ::write(master_, data, n);
    // Old wire bytes must leave first so output stays in order; until then the caller sees EAGAIN,
    // as from a full pseudo-terminal.
    if (!flushWire()) {
        errno = EAGAIN;
        return -1;
    }
    wire_ = options_.telnet ? telnet_.encode(std::string(data, n)) : std::string(data, n);
    flushWire(); // what does not fit now goes before anything else
    // Reports all n bytes taken even if the socket accepted fewer, because the remainder waits in
    // wire_ and goes out before anything else.
    return static_cast<ssize_t>(n);
}

void FarEnd::serviceInput(std::chrono::milliseconds wait, bool wantWrite) {
    // With wantWrite, poll also returns when the line can take more output.
    pollfd p[2] = {{lineFd(), static_cast<short>(POLLIN | (wantWrite ? POLLOUT : 0)), 0}, {wake_[0], POLLIN, 0}};
    const int r = ::poll(p, 2, static_cast<int>(wait.count()));
    if (r <= 0)
        return;
    if (p[1].revents & POLLIN) {
        char drain[16];
        while (::read(wake_[0], drain, sizeof drain) > 0) {
        }
    }
    // On the socket, a hang-up or error is handed to networkInput too, where the read returns 0 or
    // fails and ends the call.
    if (network() && (p[0].revents & (POLLIN | POLLHUP | POLLERR))) {
        networkInput();
        return;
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
    received(std::string(buf, static_cast<std::size_t>(n)));
}

void FarEnd::networkInput() {
    char buf[4096];
    const ssize_t n = ::read(call_, buf, sizeof buf);
    // 0 or a hard error means the terminal hung up; EAGAIN and EINTR just mean nothing to read
    // now.
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        {
            std::lock_guard lock(mutex_);
            session_.callEnded(); // the terminal hung up
        }
        changed_.notify_all();
        return;
    }
    if (n < 0)
        return;
    const std::string wire(buf, static_cast<std::size_t>(n));
    if (!options_.telnet) {
        received(wire);
        return;
    }
    const std::string data = telnet_.decode(wire);
    // Encoding nothing yields only the negotiation replies the decode left pending, queued behind
    // any bytes already in wire_.
    wire_ += telnet_.encode({}); // the answers the terminal is owed
    received(data);
}

void FarEnd::received(const std::string& bytes) {
    {
        std::lock_guard lock(mutex_);
        const auto now = ServiceSession::Clock::now();
        noteReceived(bytes.data(), bytes.size());
        // Every byte of one read is given to the session with the same timestamp.
        for (const char c : bytes)
            session_.receive(static_cast<unsigned char>(c), now);
    }
    changed_.notify_all();
}

template <class Pred> bool FarEnd::waitFor(std::chrono::milliseconds limit, Pred pred) const {
    std::unique_lock lock(mutex_);
    // The predicate runs under the mutex; returns true as soon as it holds, false if the limit
    // passes first.
    return changed_.wait_for(lock, limit, pred);
}

void FarEnd::noteReceived(const char* data, std::size_t size) {
    // Each chunk is logged with the offset where it starts, so the time list stays sorted by
    // offset.
    receivedTimes_.emplace_back(received_.size(), std::chrono::steady_clock::now());
    received_.append(data, size);
}

void FarEnd::noteSent(const char* data, std::size_t size, TimePoint at) {
    sentTimes_.emplace_back(sent_.size(), at);
    sent_.append(data, size);
}

namespace {
// Finds the time of the chunk holding a byte offset: with chunks starting at 0 and 10 and 15 bytes
// in total, offset 12 gives the time of the chunk at 10, and offset 15 gives nullopt.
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
    // Matches before from are ignored; a from past the current end waits until enough bytes
    // arrive.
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
        // Only the session changes here; in network mode haveCall then closes the socket on the
        // loop's next turn.
        session_.dropCarrier();
    }
    changed_.notify_all();
}

void FarEnd::setDialResult(DialResult result) {
    std::lock_guard lock(mutex_);
    session_.setDialResult(result);
}

} // namespace tarvu::farend
