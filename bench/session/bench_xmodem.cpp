// One XMODEM transfer through the far end's relay (the one the tests use: lrzsz on the host side
// behind pipes, the terminal on a pseudo-terminal), timed at the relay. Prints one JSON line.
//
//   bench_xmodem --pair PAIR [--bytes N] [--python PATH] [--peer-script PATH]
//
// PAIR (sender-receiver; the host side, behind the relay, is always lrzsz):
//   sx-rx       host sx,  terminal rx                    (download direction)
//   sx-rx-up    terminal sx, host rx                     (upload direction)
//   sx-py       host sx,  terminal python3-xmodem
//   py-rx       terminal python3-xmodem, host rx
//   sx-core     host sx,  Tarvu's receiver alone over the line (no window)
//   core-rx     Tarvu's sender alone, host rx
//   sx-tarvu    the whole program: log on to the simulated service, Download, Dload
//   tarvu-rx    the whole program: Upload, Uload
//
// Phases, all taken at the relay: `data` runs from the receiver's NAK that the first block answers
// (or from the click, when that NAK came before it) to the receiver's ACK of the last data block;
// `whole` runs on to the ACK of the end of file (EOT); `lead` is from the start (process start, or
// the click) to the start of `data`.
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <mutex>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "PosixPort.h"
#include "PtyPair.h"
#include "SessionRig.h"
#include "Timing.h"
#include "farend/FarEnd.h"
#include "farend/XmodemRelay.h"
#include "serial/LinkState.h"
#include "support/CoreRig.h"
#include "support/Measure.h"
#include "transfer/TransferBlock.h"
#include "transfer/XmodemReceiver.h"
#include "transfer/XmodemSender.h"

extern char** environ;

namespace tarvu::bench {
namespace {

constexpr char Soh = 0x01;
constexpr char Ack = 0x06;
constexpr char Nak = 0x15;

// What went one way over the line, with when each piece went.
struct Stream {
    std::string bytes;
    std::vector<std::pair<std::size_t, Clock::time_point>> chunks; // (offset of the chunk, when)

    void add(const std::string& piece, Clock::time_point at) {
        chunks.emplace_back(bytes.size(), at);
        bytes += piece;
    }
    Clock::time_point at(std::size_t offset) const {
        // The last chunk that starts at or before the offset holds it.
        auto it = std::upper_bound(chunks.begin(), chunks.end(), offset,
                                   [](std::size_t o, const auto& chunk) { return o < chunk.first; });
        return it == chunks.begin() ? Clock::time_point{} : std::prev(it)->second;
    }
};

struct Phases {
    bool found = false;
    double leadS = 0, dataS = 0, wholeS = 0;
    long long naks = 0; // NAKs after the one that started the data (retries)
};

Phases analyse(const Stream& fromSender, const Stream& fromReceiver, std::size_t blocks, Clock::time_point origin) {
    Phases p;
    const std::size_t firstSoh = fromSender.bytes.find(Soh);
    if (firstSoh == std::string::npos) {
        std::fprintf(stderr, "bench_xmodem: no block went over the line\n");
        return p;
    }
    const Clock::time_point firstBlock = fromSender.at(firstSoh);
    // The NAK the first block answers: the last one before it went.
    std::size_t startNak = std::string::npos;
    for (std::size_t i = 0; i < fromReceiver.bytes.size(); ++i) {
        if (fromReceiver.bytes[i] != Nak)
            continue;
        if (startNak != std::string::npos && fromReceiver.at(i) > firstBlock)
            break;
        startNak = i;
    }
    if (startNak == std::string::npos) {
        std::fprintf(stderr, "bench_xmodem: no NAK before the first block (%zu bytes from the receiver)\n",
                     fromReceiver.bytes.size());
        return p;
    }
    // A NAK that came before the start (a click) had to wait for it.
    const Clock::time_point start = std::max(fromReceiver.at(startNak), origin);
    std::size_t acks = 0;
    Clock::time_point lastData{}, end{};
    for (std::size_t i = startNak + 1; i < fromReceiver.bytes.size(); ++i) {
        const char c = fromReceiver.bytes[i];
        if (c == Nak)
            ++p.naks;
        if (c != Ack)
            continue;
        ++acks;
        if (acks == blocks)
            lastData = fromReceiver.at(i);
        if (acks == blocks + 1) {
            end = fromReceiver.at(i);
            break;
        }
    }
    if (acks <= blocks) {
        std::fprintf(stderr, "bench_xmodem: %zu ACKs for %zu blocks after the first NAK\n", acks, blocks);
        return p;
    }
    p.found = true;
    p.leadS = seconds(start - origin);
    p.dataS = seconds(lastData - start);
    p.wholeS = seconds(end - start);
    return p;
}

std::string fileBytes(std::size_t size) {
    std::string bytes(size, '\0');
    std::uint32_t x = 2463534242u;
    for (auto& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<char>(x & 0xFF);
    }
    return bytes;
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Starts a program in `dir` with standard error on /dev/null; `setIo` adds how its input and output are
// made. Returns posix_spawnp's result, with the child's pid in `pid`.
template <class SetIo>
int spawnIn(const std::vector<std::string>& args, const std::filesystem::path& dir, pid_t& pid, SetIo setIo) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    setIo(actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc;
}

// Starts a program in `dir` with its standard input and output on `stdio`.
pid_t spawnWith(const std::vector<std::string>& args, const std::string& stdio, const std::filesystem::path& dir) {
    pid_t pid = -1;
    const int rc = spawnIn(args, dir, pid, [&](posix_spawn_file_actions_t& actions) {
        posix_spawn_file_actions_addopen(&actions, 0, stdio.c_str(), O_RDWR | O_NOCTTY, 0);
        posix_spawn_file_actions_adddup2(&actions, 0, 1);
    });
    if (rc != 0)
        throw std::runtime_error("cannot start " + args[0]);
    return pid;
}

int waitExit(pid_t pid);

// Runs an lrzsz program on the terminal side behind pipes that this function relays to and from the
// device, as the far end does on the host side. On a terminal device rx throws away whatever is
// waiting after each ACK; at the speed of a pseudo-terminal that is often the next block already,
// and every such block costs rx's ten-second time-out.
int runBehindPipes(const std::vector<std::string>& args, const std::string& device, const std::filesystem::path& dir) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("no pipes");
    pid_t pid = -1;
    const int rc = spawnIn(args, dir, pid, [&](posix_spawn_file_actions_t& actions) {
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    });
    ::close(in[0]);
    ::close(out[1]);
    if (rc != 0)
        throw std::runtime_error("cannot start " + args[0]);
    const int line = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    auto writeAll = [](int fd, const char* data, ssize_t size) {
        while (size > 0) {
            const ssize_t n = ::write(fd, data, static_cast<std::size_t>(size));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            data += n;
            size -= n;
        }
        return true;
    };
    char buf[4096];
    while (true) {
        pollfd p[2] = {{line, POLLIN, 0}, {out[0], POLLIN, 0}};
        if (::poll(p, 2, 100) <= 0)
            continue;
        if (p[0].revents & POLLIN) {
            const ssize_t n = ::read(line, buf, sizeof buf);
            if (n > 0 && !writeAll(in[1], buf, n))
                break;
        }
        if (p[1].revents & (POLLIN | POLLHUP)) {
            const ssize_t n = ::read(out[0], buf, sizeof buf);
            if (n <= 0)
                break; // the program has finished
            writeAll(line, buf, n);
        }
    }
    ::close(in[1]);
    ::close(out[0]);
    ::close(line);
    return waitExit(pid);
}

int waitExit(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

struct Options {
    std::string pair = "sx-rx";
    std::size_t bytes = 1u << 20;
    std::string python = "/usr/bin/python3";
    std::string peerScript = TARVU_BENCH_SOURCE_DIR "/xmodem_peer.py";
};

struct Outcome {
    Phases phases;
    bool intact = false;
    double boxS = -1; // the whole program: from the first NAK to its result box
    std::string note;
};

// A pair through the relay alone: the host side is lrzsz behind pipes, the terminal side is started here.
Outcome relayPair(const Options& o) {
    const bool download = o.pair == "sx-rx" || o.pair == "sx-py" || o.pair == "sx-core";
    TempDir files("tarvu-bench-files");
    TempDir work("tarvu-bench-work");
    const std::string original = fileBytes(o.bytes);
    const std::string name = "DATA.BIN";
    if (download)
        writeFile(files.path() / name, original);
    else
        writeFile(work.path() / "data.bin", original);

    testing::PtyPair line;
    farend::FarEndOptions options;
    options.filesDir = files.path();
    farend::TransferRequest request{download ? farend::TransferRequest::Direction::ToTerminal
                                             : farend::TransferRequest::Direction::FromTerminal,
                                    name,
                                    files.path() / name,
                                    {}};
    std::mutex mutex;
    Stream toTerminal, fromTerminal;
    std::atomic<bool> stop{false};
    // Set by name: the relay's other hooks keep their pass-through defaults.
    farend::RelayHooks hooks;
    hooks.received = [&](const std::string& b) {
        std::lock_guard lock(mutex);
        fromTerminal.add(b, Clock::now());
    };
    hooks.sent = [&](const std::string& b) {
        std::lock_guard lock(mutex);
        toTerminal.add(b, Clock::now());
    };
    hooks.stopRequested = [&] { return stop.load(); };

    const Clock::time_point origin = Clock::now();
    farend::TransferOutcome relayOutcome = farend::TransferOutcome::Failed;
    std::thread relay([&] { relayOutcome = farend::runXmodem(line.masterFd(), request, options, hooks); });

    const std::string target = (work.path() / "received.bin").string();
    const std::string source = (work.path() / "data.bin").string();
    int rc = 0;
    if (o.pair == "sx-rx") {
        // rx refuses a path with folders in it: it runs in the folder and gets the bare name.
        rc = runBehindPipes({"rx", "-q", "-b", "received.bin"}, line.slavePath(), work.path());
    } else if (o.pair == "sx-rx-up") {
        rc = runBehindPipes({"sx", "-q", "-b", source}, line.slavePath(), work.path());
    } else if (o.pair == "sx-py") {
        rc = waitExit(spawnWith({o.python, o.peerScript, "recv", line.slavePath(), target}, "/dev/null", work.path()));
    } else if (o.pair == "py-rx") {
        rc = waitExit(spawnWith({o.python, o.peerScript, "send", line.slavePath(), source}, "/dev/null", work.path()));
    } else if (o.pair == "sx-core" || o.pair == "core-rx") {
        testing::PosixPort port(line.slavePath());
        LinkState link;
        NullHost host;
        if (o.pair == "sx-core") {
            FileHandle file(std::fopen(target.c_str(), "wb"));
            rc = XmodemReceiver(port, file.get(), link, host).run() == TransferResult::Complete ? 0 : 1;
        } else {
            FileHandle file(std::fopen(source.c_str(), "rb"));
            // Block 1 is made ready before the sender runs, as the Uload command does.
            TransferBlock block;
            std::uint8_t data[TransferBlock::dataSize];
            const std::size_t got = std::fread(data, 1, sizeof data, file.get());
            block.setHeader(1);
            block.setData(data, got);
            block.seal();
            rc = XmodemSender(port, file.get(), block, link, host).run() == TransferResult::Complete ? 0 : 1;
        }
    } else {
        throw std::runtime_error("unknown pair " + o.pair);
    }
    // The host side ends by itself once its peer is done; a failed peer leaves it waiting.
    if (rc != 0)
        stop = true;
    relay.join();

    Outcome out;
    const std::size_t blocks = (o.bytes + 127) / 128;
    std::lock_guard lock(mutex);
    out.phases = download ? analyse(toTerminal, fromTerminal, blocks, origin)
                          : analyse(fromTerminal, toTerminal, blocks, origin);
    const std::string got = readFile(download ? std::filesystem::path(target) : files.path() / name);
    out.intact = rc == 0 && relayOutcome == farend::TransferOutcome::Complete && got.substr(0, o.bytes) == original;
    if (rc != 0)
        out.note = "terminal side ended with " + std::to_string(rc);
    return out;
}

// The whole program against the simulated service: log on, go to the file area, ask for the transfer
// as a person would, then press Dload or Uload.
Outcome wholeProgram(const Options& o, int argc, char** argv) {
    const bool download = o.pair == "sx-tarvu";
    TempDir files("tarvu-bench-files");
    TempDir work("tarvu-bench-work");
    TempDir profile("tarvu-bench-profile");
    ::setenv("XDG_CONFIG_HOME", profile.path().c_str(), 1);
    std::filesystem::current_path(work.path());
    const std::string original = fileBytes(o.bytes);
    const std::string name = "DATA.BIN";
    if (download)
        writeFile(files.path() / name, original);
    else
        writeFile(work.path() / "data.bin", original);

    farend::FarEndOptions options;
    options.filesDir = files.path();
    farend::FarEnd farEnd(options);
    farEnd.start();
    // Only the log-on's pause is shortened; the transfers keep their own time-outs.
    timing().connectPauseMs = 50;

    QApplication app(argc, argv);
    BenchPrompter prompter;
    auto session = startSession(benchSettings(farEnd.slavePath()), profile, prompter);
    MainWindow& window = session->window();
    auto sentHas = [&](const std::string& text, std::size_t from) {
        return farEnd.sentBytes().find(text, from) != std::string::npos;
    };
    auto command = [&](const std::string& text, const std::string& reply) {
        const std::size_t mark = farEnd.sentBytes().size();
        window.commandLine()->setText(QString::fromLatin1(text.c_str()));
        window.runCommand(Command::Enter);
        if (!serveUntil([&] { return sentHas(reply, mark); }, 30000))
            throw std::runtime_error("no \"" + reply + "\" after " + text);
    };
    if (!serveUntil([&] { return farEnd.receivedBytes().find("ATE1\r\n") != std::string::npos; }, 20000))
        throw std::runtime_error("the program never opened the line");
    window.button(Command::LogOn)->click();
    if (!serveUntil([&] { return session->dialogue().loggedIn && farEnd.phase() == farend::Phase::Menu; }, 60000))
        throw std::runtime_error("the log-on did not reach the main menu");
    // The main menu has been taken in once its prompt shows.
    serveUntil([&] { return window.terminalView()->document()->lastBlock().text().endsWith("MAIN>"); }, 10000);
    command("FILES", "FILES>");
    const std::string target = (work.path() / "received.bin").string();
    // The host's first NAK may come before the click and be the one the transfer starts with.
    const std::size_t sentMark = farEnd.sentBytes().size();
    const std::size_t receivedMark = farEnd.receivedBytes().size();
    if (download) {
        command("Download " + name, "Start your XMODEM receive now.\r\n");
        prompter.queueFile(target);
    } else {
        command("Upload " + name, "Start your XMODEM send now.\r\n");
        prompter.queueFile((work.path() / "data.bin").string());
    }
    // Pressed as a person would: once the host's line shows, and a moment later. (Pressed in the same
    // instant, the worker may not yet have read the line's LF, and the receiver takes it for the start
    // of a block: one drain time-out, about 3.4 s, before the first NAK is repeated.)
    const std::string ready = download ? "Start your XMODEM receive now." : "Start your XMODEM send now.";
    serveUntil(
        [&] {
            const QTextBlock last = window.terminalView()->document()->lastBlock();
            return last.text().toStdString() == ready || last.previous().text().toStdString() == ready;
        },
        10000);
    serveUntil([] { return false; }, 300);

    const Clock::time_point click = Clock::now();
    window.button(download ? Command::Dload : Command::Uload)->click();
    const std::string success = download ? "File successfully downloaded." : "File successfully uploaded.";
    const bool boxed = serveUntil(
        [&] {
            for (const auto& box : prompter.boxes())
                if (box.at > click)
                    return true;
            return false;
        },
        300000);
    serveUntil([&] { return farEnd.transfers().size() == 1; }, 30000);

    // The transcripts with the far end's own times for each piece.
    auto stream = [&](bool sent, std::size_t mark) {
        Stream s;
        const std::string all = sent ? farEnd.sentBytes() : farEnd.receivedBytes();
        s.bytes = all.substr(mark);
        for (std::size_t i = 0; i < s.bytes.size(); ++i) {
            const auto at = sent ? farEnd.sentAt(mark + i) : farEnd.receivedAt(mark + i);
            if (at && (s.chunks.empty() || s.chunks.back().second != *at))
                s.chunks.emplace_back(i, *at);
        }
        return s;
    };
    const Stream toTerminal = stream(true, sentMark);
    const Stream fromTerminal = stream(false, receivedMark);
    Outcome out;
    const std::size_t blocks = (o.bytes + 127) / 128;
    out.phases =
        download ? analyse(toTerminal, fromTerminal, blocks, click) : analyse(fromTerminal, toTerminal, blocks, click);
    const auto box = prompter.findBox(success);
    const std::string got = readFile(download ? std::filesystem::path(target) : files.path() / name);
    out.intact = boxed && box && got.substr(0, o.bytes) == original;
    if (box && out.phases.found)
        out.boxS = seconds(box->at - click) - out.phases.leadS;
    if (!box)
        out.note = boxed ? "result box: " + prompter.boxes().back().text : "no result box";
    std::fflush(nullptr);
    farEnd.stop();
    return out;
}

} // namespace
} // namespace tarvu::bench

int main(int argc, char** argv) {
    using namespace tarvu::bench;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::signal(SIGPIPE, SIG_IGN); // a peer that ends early must not take the benchmark with it
    try {
        Options o;
        for (int i = 1; i + 1 < argc; i += 2) {
            const std::string key = argv[i];
            if (key == "--pair")
                o.pair = argv[i + 1];
            else if (key == "--bytes")
                o.bytes = std::stoull(argv[i + 1]);
            else if (key == "--python")
                o.python = argv[i + 1];
            else if (key == "--peer-script")
                o.peerScript = argv[i + 1];
            else
                throw std::runtime_error("unknown option " + key);
        }
        int qtArgc = 1;
        const Outcome out = o.pair == "sx-tarvu" || o.pair == "tarvu-rx" ? wholeProgram(o, qtArgc, argv) : relayPair(o);
        JsonLine json;
        json.add("pair", o.pair)
            .add("bytes", static_cast<long long>(o.bytes))
            .add("ok", out.phases.found && out.intact)
            .add("lead_s", out.phases.leadS)
            .add("data_s", out.phases.dataS)
            .add("whole_s", out.phases.wholeS)
            .add("eot_s", out.phases.wholeS - out.phases.dataS)
            .add("box_s", out.boxS)
            .add("naks", out.phases.naks)
            .add("note", out.note);
        std::cout << "RESULT " << json.str() << std::endl;
        std::fflush(nullptr);
        ::_exit(0); // the session's teardown is not measured
    } catch (const std::exception& e) {
        std::cerr << "bench_xmodem: " << e.what() << "\n";
        return 1;
    }
}
