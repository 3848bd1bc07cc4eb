/*
 * Spawns the lrzsz sender or receiver in the files folder with its stdin and stdout on pipes, then
 * relays between the line and the child in a polling loop. The loop ends when the child closes its
 * output, the terminal cancels or hangs up, a stop is asked for, or the transfer limit passes.
 * Line bytes pass through hooks.fromLine, are reported to hooks.received, and are watched for
 * Ctrl-C before they reach the child. The child's bytes are reported to hooks.sent and pass
 * through hooks.toLine onto the line. At the end the child is reaped, and the file of a failed
 * upload is removed.
 */
#include "XmodemRelay.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to posix_spawnp so the child inherits this process's environment.
extern char** environ;

namespace tarvu::farend {

namespace {

enum : unsigned char { Soh = 0x01, CtrlC = 0x03 };

// Owns one descriptor and closes it on reset or destruction, so each early return closes the pipe
// ends made so far.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// Writes everything unless the reader has gone or a stop is asked for.
bool writeAll(int fd, const char* data, std::size_t size, const RelayHooks& hooks) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        // EAGAIN, EINTR or a zero-byte write lead to a wait for room rather than failure; checking
        // for a stop on each wait keeps a full pipe from holding the loop forever.
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        if (hooks.stopRequested())
            return false;
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, 50);
    }
    return true;
}

// Ends the child, politely first.
int reap(pid_t pid, bool kill) {
    int status = 0;
    if (kill)
        ::kill(pid, SIGTERM);
    // Up to 100 checks 10 ms apart give the child about a second to exit before SIGKILL and a
    // blocking wait.
    for (int i = 0; i < 100; ++i) {
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR))
            return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

} // namespace

TransferOutcome runXmodem(int lineFd, const TransferRequest& request, const FarEndOptions& options,
                          const RelayHooks& hooks) {
    const bool toTerminal = request.direction == TransferRequest::Direction::ToTerminal;
    int in[2];
    int out[2];
    if (::pipe2(in, O_CLOEXEC) != 0)
        return TransferOutcome::Failed;
    // The read end of in becomes the child's stdin, and its write end is where the relay writes.
    Fd childIn(in[0]), toChild(in[1]);
    if (::pipe2(out, O_CLOEXEC) != 0)
        return TransferOutcome::Failed;
    Fd fromChild(out[0]), childOut(out[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, childIn.get(), 0);
    posix_spawn_file_actions_adddup2(&actions, childOut.get(), 1);
    // Stderr is discarded, so only the child's stdout reaches the line.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string dir = options.filesDir.string();
    // Changing directory in the child makes request.name resolve inside the files folder.
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());

    const std::string program = toTerminal ? options.sendProgram : options.receiveProgram;
    std::vector<std::string> args = {program, "-q", "-b", request.name};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its copies of the child's ends; otherwise fromChild would never see end of
    // file when the child exits.
    childIn.reset();
    childOut.reset();
    if (spawned != 0)
        return TransferOutcome::Failed;
    ::fcntl(toChild.get(), F_SETFL, O_NONBLOCK);
    ::fcntl(fromChild.get(), F_SETFL, O_NONBLOCK);

    const auto deadline = std::chrono::steady_clock::now() + options.transferLimit;
    bool cancelled = false;
    bool stopped = false;
    int blockLeft = 0; // bytes of a block from the terminal still to come (uploads)
    char buf[4096];
    // Bytes from the terminal go to the child, unless they are its cancel.
    auto fromTerminal = [&](const std::string& bytes) {
        for (unsigned char b : bytes) {
            if (toTerminal) {
                // The terminal only answers: NAK, ACK or its cancel.
                cancelled = cancelled || b == CtrlC;
            } else if (blockLeft > 0) {
                --blockLeft;
            } else if (b == Soh) {
                // An XMODEM block has 131 more bytes after SOH (block number, its complement, 128
                // data bytes, checksum), so a Ctrl-C inside the block is relayed as data and is
                // not taken as a cancel.
                blockLeft = 131;
            } else if (b == CtrlC) {
                cancelled = true;
            }
        }
        return !cancelled && writeAll(toChild.get(), bytes.data(), bytes.size(), hooks);
    };
    // The early bytes go first, so a cancel that arrived before the transfer started never enters
    // the loop.
    bool going = fromTerminal(request.early);
    while (going) {
        if (hooks.stopRequested() || std::chrono::steady_clock::now() > deadline) {
            stopped = true;
            break;
        }
        pollfd p[2] = {{lineFd, POLLIN, 0}, {fromChild.get(), POLLIN, 0}};
        // The 20 ms timeout lets the loop recheck the stop request and the deadline even while
        // both sides are quiet.
        if (::poll(p, 2, 20) <= 0)
            continue;
        if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::read(lineFd, buf, sizeof buf);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                if (hooks.closed)
                    hooks.closed();
                stopped = true;
                break;
            }
            if (n > 0) {
                std::string bytes(buf, static_cast<std::size_t>(n));
                if (hooks.fromLine)
                    bytes = hooks.fromLine(bytes);
                hooks.received(bytes);
                if (!fromTerminal(bytes))
                    break;
            }
        }
        if (p[1].revents & (POLLIN | POLLHUP)) {
            const ssize_t n = ::read(fromChild.get(), buf, sizeof buf);
            // This break leaves stopped false, so the child's own exit status decides the outcome.
            if (n == 0)
                break; // the child has finished
            if (n > 0) {
                // An answer from the receiver means the terminal's next byte starts something new.
                blockLeft = 0;
                const std::string data(buf, static_cast<std::size_t>(n));
                hooks.sent(data);
                const std::string wire = hooks.toLine ? hooks.toLine(data) : data;
                if (!writeAll(lineFd, wire.data(), wire.size(), hooks))
                    break;
            }
        }
    }
    toChild.reset();
    fromChild.reset();
    // A cancel or stop may leave the child running, so it gets SIGTERM; a child that ended on its
    // own is only waited for.
    const int status = reap(pid, cancelled || stopped);
    const bool ok = !cancelled && !stopped && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // Only uploads remove their file, and an error from the removal is ignored.
    if (!ok && !toTerminal) {
        std::error_code ec;
        std::filesystem::remove(request.path, ec);
    }
    // A cancel is reported as Cancelled whatever the child's exit status was.
    if (cancelled)
        return TransferOutcome::Cancelled;
    return ok ? TransferOutcome::Complete : TransferOutcome::Failed;
}

} // namespace tarvu::farend
