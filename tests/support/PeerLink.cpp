/*
 * Runs a peer program on its own pseudo-terminal and relays bytes between it and our line on a
 * thread. Bytes from us pass through one FaultLine into the toPeer Outbox, and the peer's standard
 * output passes through another into toUs. Each Outbox releases its segments when their time
 * comes. Both logs are guarded by mutex_ because tests read them while the relay runs. The peer
 * terminal is in packet mode, so the relay learns of the peer's input flushes and can hold our
 * next block until one comes.
 */
#include "PeerLink.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <deque>
#include <fstream>
#include <random>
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

// Keeps writing until every byte is out, waiting up to 50 ms for room on EAGAIN or a zero write;
// any other error gives up silently with the rest unsent.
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

// Bytes passed on in one direction: each piece goes out `delayMs` after the one before it.
struct Piece {
    // Time to wait after the previous piece before this one goes out; an empty piece carries only
    // a delay or a block end.
    int delayMs = 0;
    std::string bytes;
    // Set on the piece holding a block's last byte, so an Outbox can hand out one block at a time.
    bool endsBlock = false;
};

// Applies the faults and the noise to one direction's bytes, keeping its counts between calls.
class FaultLine {
public:
    // Each direction seeds its own generator from the same seed (2s and 2s+1), so the two streams
    // differ but a run repeats exactly; only this direction's faults are kept, each with its own
    // match counter, and carriesBlocks_ is set for the direction the blocks go in.
    FaultLine(const std::vector<Fault>& faults, const Noise& noise, Fault::Direction direction)
        : noise_(noise), carriesBlocks_(noise.blocksToUs == (direction == Fault::Direction::ToUs)),
          random_(noise.seed * 2u + (direction == Fault::Direction::ToUs ? 1u : 0u)) {
        for (auto& f : faults)
            if (f.direction == direction)
                faults_.push_back(f);
        seen_.assign(faults_.size(), 0);
        // With no noise rate set, bytes skip block gathering and pass straight through, so faults
        // alone leave the grouping of bytes as it was.
        noisy_ = noise.corruptOneIn > 0 || noise.dropOneIn > 0 || noise.duplicateBlockOneIn > 0 ||
                 noise.loseAckOneIn > 0 || noise.delayOneIn > 0;
    }

    std::vector<Piece> apply(const std::string& in) {
        // Starts with one zero-delay piece; a Delay fault or noise opens a new piece, and every
        // later byte joins the newest one.
        std::vector<Piece> out(1);
        for (char c : in) {
            auto byte = static_cast<std::uint8_t>(c);
            bool drop = false;
            for (std::size_t i = 0; i < faults_.size(); ++i) {
                const Fault& f = faults_[i];
                // A value fault counts only bytes equal to value, so occurrence 2 of 0x06 hits the
                // second such byte; an offset fault compares against count_, which runs across
                // calls.
                const bool hit = f.matchValue ? byte == f.value && ++seen_[i] == f.occurrence : count_ == f.offset;
                if (!hit)
                    continue;
                if (f.kind == Fault::Kind::Drop)
                    drop = true;
                else if (f.kind == Fault::Kind::Corrupt)
                    byte ^= 0x5A;
                else
                    out.push_back({f.delayMs, {}}); // this byte and everything after it wait
            }
            // Counted before the drop, so offsets stay those of the bytes as sent, dropped ones
            // included.
            ++count_;
            if (drop)
                continue;
            if (!noisy_)
                out.back().bytes.push_back(static_cast<char>(byte));
            else if (carriesBlocks_)
                blockByte(out, byte);
            else
                answerByte(out, byte);
        }
        return out;
    }

private:
    // True with chance 1/n; an n of 0 or less never fires and draws nothing, so unset rates do not
    // shift the random sequence.
    bool oneIn(int n) { return n > 0 && std::uniform_int_distribution<int>(1, n)(random_) == 1; }
    // Inclusive range; a high below low gives low, so unset delays such as between(0, 0) give 0.
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, std::max(low, high))(random_); }

    // Drop is drawn first, so a lost byte is never also corrupted; XOR with 1..255 always changes
    // the byte.
    void noisyByte(std::vector<Piece>& out, std::uint8_t byte) {
        if (oneIn(noise_.dropOneIn))
            return;
        if (oneIn(noise_.corruptOneIn))
            byte = static_cast<std::uint8_t>(byte ^ between(1, 255));
        out.back().bytes.push_back(static_cast<char>(byte));
    }

    // A block is gathered whole (its sender writes it at once), then passed on once or twice, each copy
    // with its own damage and perhaps a pause part-way.
    void blockByte(std::vector<Piece>& out, std::uint8_t byte) {
        // Only a 0x01 byte starts a block; other bytes arriving between blocks are passed on alone
        // with byte noise.
        if (block_.empty() && byte != 0x01) {
            noisyByte(out, byte); // EOT, a cancel: not part of a block
            return;
        }
        block_.push_back(static_cast<char>(byte));
        // Held until 132 bytes are in, so a block split across reads is still damaged and
        // duplicated as a whole.
        if (block_.size() < 132)
            return;
        const int copies = oneIn(noise_.duplicateBlockOneIn) ? 2 : 1;
        for (int copy = 0; copy < copies; ++copy) {
            if (copy > 0)
                out.push_back({between(10, 100), {}}); // the copy comes a little later, as a resend would
            // A split point of 1..131 puts the pause before that byte, so at least one byte goes
            // out before it and one after.
            const std::size_t split = oneIn(noise_.delayOneIn) ? static_cast<std::size_t>(between(1, 131)) : 0;
            for (std::size_t i = 0; i < block_.size(); ++i) {
                if (split > 0 && i == split)
                    out.push_back({between(noise_.blockDelayMinMs, noise_.blockDelayMaxMs), {}});
                noisyByte(out, static_cast<std::uint8_t>(block_[i]));
            }
            // Marks the piece with the copy's last byte, then opens a fresh piece so the next copy
            // or block starts apart; if noise dropped the last bytes this piece may be empty, and
            // Outbox then marks the segment before it.
            out.back().endsBlock = true;
            out.push_back({});
        }
        block_.clear();
    }

    void answerByte(std::vector<Piece>& out, std::uint8_t byte) {
        // A lost ACK is removed before any other noise, so it draws no delay or corruption.
        if (byte == 0x06 && oneIn(noise_.loseAckOneIn))
            return;
        // The delay opens a new piece, holding this answer and whatever follows it.
        if (oneIn(noise_.delayOneIn))
            out.push_back({between(noise_.answerDelayMinMs, noise_.answerDelayMaxMs), {}});
        noisyByte(out, byte);
    }

    std::vector<Fault> faults_;
    std::vector<int> seen_;
    // Bytes seen in this direction over all calls, dropped ones included.
    std::size_t count_ = 0;
    Noise noise_;
    bool carriesBlocks_;
    bool noisy_ = false;
    std::mt19937 random_;
    // The block being gathered; empty between blocks.
    std::string block_;
};

// What waits to go one way, in order; a held segment holds everything behind it.
class Outbox {
public:
    void add(const std::vector<Piece>& pieces) {
        // Timing starts at the later of now and the last waiting segment, so new bytes never
        // overtake held ones; each piece's delay adds to that, e.g. pieces {0,"ab"} and {200,"c"}
        // make "ab" due now and "c" 200 ms later.
        auto at = std::max(Clock::now(), segments_.empty() ? Clock::time_point{} : segments_.back().at);
        for (const Piece& piece : pieces) {
            at += std::chrono::milliseconds(piece.delayMs);
            if (!piece.bytes.empty())
                segments_.push_back({at, piece.bytes, piece.endsBlock});
            else if (piece.endsBlock && !segments_.empty())
                segments_.back().endsBlock = true;
        }
    }
    // The bytes due by now, taken out; with `oneBlock`, no further than the end of a block (endedBlock then
    // tells whether one ended).
    std::string takeDue(bool oneBlock, bool& endedBlock) {
        std::string due;
        endedBlock = false;
        const auto now = Clock::now();
        // With oneBlock, stops right after a segment that ends a block, even if more are due.
        while (!segments_.empty() && segments_.front().at <= now && !(oneBlock && endedBlock)) {
            due += segments_.front().bytes;
            endedBlock = segments_.front().endsBlock;
            segments_.pop_front();
        }
        return due;
    }
    bool empty() const { return segments_.empty(); }

private:
    struct Segment {
        Clock::time_point at;
        std::string bytes;
        bool endsBlock = false;
    };
    // Due times never decrease from front to back, which lets takeDue stop at the first one not
    // yet due.
    std::deque<Segment> segments_;
};

} // namespace

// The pipe carries the peer's standard output to the relay; its read end is kept in peerOut_.
PeerLink::PeerLink(PtyPair& ours, Options options) : ours_(ours), options_(std::move(options)) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        throw std::runtime_error("pipe");
    peerOut_ = pipeFds[0];

    // Packet mode on the peer terminal's master makes each read start with a status byte, through
    // which the relay learns when the peer flushes its input.
    int one = 1;
    ::ioctl(peerTty_.masterFd(), TIOCPKT, &one);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child: work in workDir, take the peer terminal as standard input, the pipe as
    // standard output and peer.log as standard error, and close every other descriptor.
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
    // posix_spawnp looks argv[0] up on PATH; the peer gets our environment.
    int rc = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    // Our copy of the pipe's write end is closed so that the read end sees end of file once the
    // peer has gone.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (rc != 0)
        throw std::runtime_error("cannot start " + options_.argv[0]);

    // The relay starts only once the peer is running; it reads and writes ours_, which must
    // outlive this object.
    thread_ = std::thread([this] { relay(); });
}

PeerLink::~PeerLink() {
    // The relay stops first, so that what a killed peer says on its way out never reaches our line.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    // A zero limit only checks whether the peer has already exited; one still running is sent
    // SIGTERM and given five seconds.
    if (waitExit(std::chrono::milliseconds(0)) < 0 && pid_ > 0) {
        ::kill(pid_, SIGTERM);
        waitExit(std::chrono::milliseconds(5000));
    }
    if (peerOut_ >= 0)
        ::close(peerOut_);
}

int PeerLink::waitExit(std::chrono::milliseconds limit) {
    // With no started process, exitStatus_ stays -1.
    if (exitStatus_ >= 0 || pid_ <= 0)
        return exitStatus_;
    const auto deadline = Clock::now() + limit;
    while (true) {
        int status = 0;
        pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            // Exit code, or 128 plus the signal number when killed, so SIGKILL gives 137; the
            // status is kept because a process can be reaped only once.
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
    // Polls every 5 ms; on time-out returns whatever was passed on, which may be shorter than
    // size.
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
    // Reads the whole of peer.log as it stands, which may still be growing.
    std::ifstream in(options_.workDir + "/peer.log", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void PeerLink::relay() {
    FaultLine toPeerFaults(options_.faults, options_.noise, Fault::Direction::ToPeer);
    FaultLine toUsFaults(options_.faults, options_.noise, Fault::Direction::ToUs);
    Outbox toPeer, toUs;
    // Set after the peer answers, or after a block goes out while holding: none of our bytes go to
    // the peer until its flush notice or the 300 ms deadline.
    bool awaitingFlush = false;
    Clock::time_point flushDeadline{};
    bool peerOutOpen = true;
    const int usFd = ours_.masterFd();
    const int peerFd = peerTty_.masterFd();

    while (!stop_) {
        // The deadline keeps a flush that never comes from holding our bytes forever.
        if (awaitingFlush && Clock::now() >= flushDeadline)
            awaitingFlush = false;
        if (!awaitingFlush) {
            // A peer that flushes after answering gets one block at a time, as from a sender that waits for
            // each answer; otherwise a block the line repeated would take the next one down with it.
            bool endedBlock = false;
            if (const std::string due = toPeer.takeDue(options_.holdUntilPeerFlush, endedBlock); !due.empty()) {
                writeAll(peerFd, due);
                if (endedBlock && options_.holdUntilPeerFlush) {
                    awaitingFlush = true;
                    flushDeadline = Clock::now() + std::chrono::milliseconds(300);
                }
                std::lock_guard lock(mutex_);
                toPeerLog_ += due;
            }
        }
        bool endedBlock = false;
        // Bytes to us are never held for flushes.
        if (const std::string due = toUs.takeDue(false, endedBlock); !due.empty()) {
            writeAll(usFd, due);
            std::lock_guard lock(mutex_);
            toUsLog_ += due;
        }

        // The poll waits 1 ms when anything is queued so segments go out near their due time, else
        // 5 ms; stop_ is rechecked at that pace.
        pollfd fds[3] = {
            {usFd, POLLIN, 0}, {peerOut_, static_cast<short>(peerOutOpen ? POLLIN : 0), 0}, {peerFd, POLLIN, 0}};
        ::poll(fds, 3, toPeer.empty() && toUs.empty() ? 5 : 1);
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
                toUs.add(toUsFaults.apply(std::string(buf, static_cast<std::size_t>(n))));
            } else if (n == 0) {
                // End of file: the peer closed its output, so its descriptor is no longer polled.
                peerOutOpen = false;
            }
        }
        if (fds[2].revents & POLLIN) {
            ssize_t n = ::read(peerFd, buf, sizeof buf);
            // In packet mode a first byte of TIOCPKT_DATA means plain data, which is discarded;
            // any other first byte is a status set, and TIOCPKT_FLUSHREAD in it means the peer
            // flushed its input, so holding ends.
            if (n > 0 && buf[0] != TIOCPKT_DATA && (buf[0] & TIOCPKT_FLUSHREAD))
                awaitingFlush = false;
        }
        if (fds[0].revents & POLLIN) {
            ssize_t n = ::read(usFd, buf, sizeof buf);
            // Our bytes pass through the to-peer faults at once and then wait in the outbox for
            // their time.
            if (n > 0)
                toPeer.add(toPeerFaults.apply(std::string(buf, static_cast<std::size_t>(n))));
        }
    }
}

// Only a peer not yet reaped by waitExit is signalled.
void PeerLink::killPeer() {
    if (pid_ > 0 && exitStatus_ < 0)
        ::kill(pid_, SIGKILL);
}

} // namespace tarvu::testing
