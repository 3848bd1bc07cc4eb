// The transfer soak: many XMODEM transfers each way through the fault-injecting relay, against lrzsz (sx, rx)
// and against our own sender and receiver, each with line noise drawn from its seed. Every run must end with
// the file byte for byte and the success text, or with one of the failure texts; a success with wrong bytes, a
// run that outlasts the protocol's own time-outs, or a crash fails the soak.
//
//   tarvu-transfer-soak [--runs N] [--seed S] [--peers lrzsz,own] [--directions download,upload] [--verbose]
//
// runs N transfers for each peer and direction, with seeds S, S+1, ... (the same seed gives the same file and
// the same noise), prints the counts and exits 0 only when there was no false success, hang or crash. With
// --serve send|receive FILE it is instead our own far end, on its standard input and output.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "FakeViews.h"
#include "PeerLink.h"
#include "PosixPort.h"
#include "PtyPair.h"
#include "RecordingWorkerHost.h"
#include "ScriptedPrompter.h"
#include "TempConfig.h"
#include "Timing.h"
#include "commands/FileDialogs.h"
#include "serial/LinkState.h"
#include "transfer/TransferCommands.h"
#include "transfer/XmodemTransferSteps.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace tarvu::soak {

using testing::Noise;
using testing::PeerLink;

// Shortened time constants, the same on both ends, so that a run takes seconds. The protocol keeps its shape:
// the receiver waits a block's time for a block and drains until the line is quiet, and the sender waits for
// each answer a little longer than lrzsz waits before it asks again (-t, in tenths of a second), as 10.1 s and
// 10 s do with the real values. (rx also takes about a second to confirm an EOT, so the sender's wait must be
// well above that.)
constexpr std::uint32_t perByteMs = 1;
constexpr std::uint32_t downloadReadConstantMs = 330;
constexpr std::uint32_t uploadReadConstantMs = 2500;
constexpr std::uint32_t uploadWriteConstantMs = 330;
constexpr int lrzszTimeoutTenths = 20;

TimeoutRecord ordinaryTimeouts() {
    TimeoutRecord t;
    t.readMultiplier = perByteMs;
    t.writeMultiplier = perByteMs;
    return t;
}

void shortenTiming() {
    timing().downloadReadConstantMs = downloadReadConstantMs;
    timing().uploadReadConstantMs = uploadReadConstantMs;
    timing().uploadWriteConstantMs = uploadWriteConstantMs;
}

// The longest our receiver waits for a block, and our sender for an answer.
constexpr int blockWaitMs = 132 * perByteMs + downloadReadConstantMs;
constexpr int answerWaitMs = perByteMs + uploadReadConstantMs;
constexpr int lrzszWaitMs = lrzszTimeoutTenths * 100;

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// --- our own far end -----------------------------------------------------------------------------------------

int serve(const std::string& role, const std::string& file) {
    shortenTiming();
    testing::PosixPort port(0, 1, ordinaryTimeouts());
    LinkState link;
    testing::RecordingWorkerHost host;
    XmodemTransferSteps steps(link, host, host);
    TransferResult result = TransferResult::UnknownError;
    if (role == "receive") {
        steps.setDownloadHandle(FileHandle(std::fopen(file.c_str(), "w+b")));
        steps.runDownload(port);
        result = steps.lastDownloadResult();
    } else {
        // Block 1 is prepared as the Uload command prepares it.
        FileHandle in(std::fopen(file.c_str(), "rb"));
        if (!in)
            return 20;
        std::uint8_t data[TransferBlock::dataSize];
        TransferBlock first;
        first.setHeader(1);
        first.setData(data, std::fread(data, 1, sizeof data, in.get()));
        first.seal();
        steps.setUpload(std::move(in), first);
        steps.runUpload(port);
        result = steps.lastUploadResult();
    }
    return result == TransferResult::Complete ? 0 : 10 + static_cast<int>(result);
}

// --- one run ---------------------------------------------------------------------------------------------------

enum class Peer { Lrzsz, Own };
enum class Direction { Download, Upload };

const char* name(Peer p) {
    return p == Peer::Lrzsz ? "lrzsz" : "own";
}
const char* name(Direction d) {
    return d == Direction::Download ? "download" : "upload";
}

enum class Outcome { CleanSuccess, ReportedFailure, FalseSuccess, Hang, Crash, Unexplained };

struct RunResult {
    Outcome outcome = Outcome::Unexplained;
    std::string text; // the result box, or what went wrong
    std::size_t size = 0;
    std::string noise;
    long long ms = 0;
};

// The file and the noise of one run, all drawn from its seed.
struct Plan {
    std::string original;
    Noise noise;
};

template <typename T> T pick(std::mt19937& random, std::initializer_list<T> choices) {
    std::uniform_int_distribution<std::size_t> d(0, choices.size() - 1);
    return *(choices.begin() + d(random));
}

Plan planRun(std::uint32_t seed, Peer peer, Direction direction) {
    std::mt19937 random(seed);
    Plan plan;
    const int kind = std::uniform_int_distribution<int>(0, 99)(random);
    std::size_t size = 0;
    if (kind < 5)
        size = 0;
    else if (kind < 20)
        size = std::uniform_int_distribution<std::size_t>(1, 256)(random);
    else if (kind < 85)
        size = std::uniform_int_distribution<std::size_t>(257, 4096)(random);
    else
        size = std::uniform_int_distribution<std::size_t>(4097, 16384)(random);
    plan.original.resize(size);
    for (char& c : plan.original)
        c = static_cast<char>(random() & 0xFFu);

    Noise& n = plan.noise;
    n.seed = static_cast<std::uint32_t>(random());
    n.blocksToUs = direction == Direction::Download;
    n.corruptOneIn = pick(random, {0, 0, 500, 1000, 3000, 10000});
    n.dropOneIn = pick(random, {0, 0, 0, 1000, 5000});
    n.duplicateBlockOneIn = pick(random, {0, 0, 0, 10, 40});
    n.loseAckOneIn = pick(random, {0, 0, 0, 8, 30});
    n.delayOneIn = pick(random, {0, 0, 0, 10, 40});
    // Held around the waiting side's time-out: a little less, or a little more.
    const int blockWait = direction == Direction::Download || peer == Peer::Own ? blockWaitMs : lrzszWaitMs;
    const int answerWait = direction == Direction::Upload || peer == Peer::Own ? answerWaitMs : lrzszWaitMs;
    n.blockDelayMinMs = blockWait * 7 / 10;
    n.blockDelayMaxMs = blockWait * 13 / 10;
    n.answerDelayMinMs = answerWait * 7 / 10;
    n.answerDelayMaxMs = answerWait * 13 / 10;
    return plan;
}

std::string describe(const Noise& n) {
    std::ostringstream s;
    auto rate = [&](const char* what, int oneIn) {
        if (oneIn > 0)
            s << (s.tellp() > 0 ? ", " : "") << what << " 1 in " << oneIn;
    };
    rate("corrupt", n.corruptOneIn);
    rate("drop", n.dropOneIn);
    rate("repeat block", n.duplicateBlockOneIn);
    rate("lose ACK", n.loseAckOneIn);
    rate("delay", n.delayOneIn);
    return s.tellp() > 0 ? s.str() : "clean line";
}

// What the receiving end must hold after a complete transfer: whole blocks, filled by the sender's own rule
// (sx with Ctrl-Z, ours with zero bytes); our sender sends an empty file as one block of zeros.
std::string expectedAtReceiver(const std::string& original, bool senderIsSx) {
    if (original.empty())
        return senderIsSx ? std::string() : std::string(TransferBlock::dataSize, '\0');
    std::string padded = original;
    padded.resize((original.size() + 127) / 128 * 128, senderIsSx ? '\x1A' : '\0');
    return padded;
}

class Soak {
public:
    Soak(std::string self, fs::path base) : self_(std::move(self)), base_(std::move(base)) {}

    RunResult run(Peer peer, Direction direction, std::uint32_t seed);

private:
    std::string self_;
    fs::path base_;
};

RunResult Soak::run(Peer peer, Direction direction, std::uint32_t seed) {
    const Plan plan = planRun(seed, peer, direction);
    RunResult r;
    r.size = plan.original.size();
    r.noise = describe(plan.noise);
    const auto started = Clock::now();

    const fs::path dir = base_ / (std::string(name(peer)) + "-" + name(direction) + "-" + std::to_string(seed));
    fs::create_directories(dir / "peer");
    const bool download = direction == Direction::Download;
    const fs::path ourFile = dir / (download ? "received.bin" : "send.bin");
    const fs::path peerFile = dir / "peer" / (download ? "send.bin" : "received.bin");
    std::ofstream(download ? peerFile : ourFile, std::ios::binary) << plan.original;

    testing::PtyPair line;
    testing::PosixPort port(line.slavePath(), ordinaryTimeouts());
    LinkState link;
    testing::RecordingWorkerHost host;
    XmodemTransferSteps steps(link, host, host);
    testing::ScriptedPrompter prompter;
    testing::FakeViews views;
    FileDialogRecord record;
    TransferCommands commands(prompter, record, link, views, steps);
    prompter.files.push_back(ourFile.string());
    if (download)
        commands.dload();
    else
        commands.uload();

    PeerLink::Options options;
    const std::string timeout = std::to_string(lrzszTimeoutTenths);
    if (peer == Peer::Lrzsz)
        options.argv = download ? std::vector<std::string>{"sx", "-q", "-t", timeout, "send.bin"}
                                : std::vector<std::string>{"rx", "-q", "-t", timeout, "received.bin"};
    else
        options.argv = {self_, "--serve", download ? "send" : "receive", peerFile.filename().string()};
    options.workDir = (dir / "peer").string();
    options.noise = plan.noise;
    options.holdUntilPeerFlush = peer == Peer::Lrzsz && !download; // rx flushes its input after each answer

    // The protocol's own bound: every exchange ends within the waiting side's time-out, a held byte and a
    // drain; there are at most one exchange per block and ten errors, and one more for the end.
    const std::size_t blocks = plan.original.size() / 128 + 2;
    const int exchangeMs = download ? 2 * blockWaitMs + plan.noise.blockDelayMaxMs + lrzszWaitMs
                                    : answerWaitMs + plan.noise.answerDelayMaxMs + lrzszWaitMs;
    const auto limit = std::chrono::milliseconds(static_cast<long long>(blocks + 11) * exchangeMs + 5000);

    bool hung = false;
    {
        PeerLink peerLink(line, options);
        auto worker = std::async(std::launch::async, [&] {
            if (download)
                steps.runDownload(port);
            else
                steps.runUpload(port);
        });
        if (worker.wait_for(limit) != std::future_status::ready) {
            hung = true;
            peerLink.killPeer(); // with the far end gone, our side must still come to an end by its time-outs
            if (worker.wait_for(limit) != std::future_status::ready) {
                std::fprintf(stderr, "soak: %s %s seed %u never ended; giving up\n", name(peer), name(direction), seed);
                std::_Exit(3);
            }
        }
        // rx and our own far end finish their file when the EOT is acknowledged; give them the time to.
        const int status = peerLink.waitExit(hung ? 0ms : 10s);
        if (peer == Peer::Own && status >= 128) {
            r.outcome = Outcome::Crash;
            r.text = "our far end ended by signal " + std::to_string(status - 128) + ": " + peerLink.peerLog();
        }
    }
    r.ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
    if (r.outcome == Outcome::Crash)
        return r;
    if (hung) {
        r.outcome = Outcome::Hang;
        r.text = "no result within " + std::to_string(limit.count()) + " ms";
        return r;
    }

    const auto boxes = host.boxes();
    r.text = boxes.empty() ? std::string("(no box)") : boxes.back().text;
    const std::string expected = expectedAtReceiver(plan.original, peer == Peer::Lrzsz && download);
    const std::string received = readAll(download ? ourFile : peerFile);
    const bool whole = received == expected;
    const TransferResult result = download ? steps.lastDownloadResult() : steps.lastUploadResult();
    const char* success = download ? XmodemTransferSteps::downloadResultText(TransferResult::Complete)
                                   : XmodemTransferSteps::uploadResultText(TransferResult::Complete);
    const char* resultText =
        download ? XmodemTransferSteps::downloadResultText(result) : XmodemTransferSteps::uploadResultText(result);
    if (boxes.size() != 1 || !resultText || r.text != resultText)
        r.outcome = Outcome::Unexplained;
    else if (r.text == success)
        r.outcome = whole ? Outcome::CleanSuccess : Outcome::FalseSuccess;
    else
        r.outcome = Outcome::ReportedFailure;

    std::error_code ignored;
    if (r.outcome == Outcome::CleanSuccess || r.outcome == Outcome::ReportedFailure)
        fs::remove_all(dir, ignored);
    else
        r.text += " (kept in " + dir.string() + ")";
    return r;
}

// --- counting --------------------------------------------------------------------------------------------------

struct Counts {
    int runs = 0, clean = 0, failed = 0, falseSuccess = 0, hangs = 0, crashes = 0, unexplained = 0;
    std::map<std::string, int> failures; // by text
    long long ms = 0;

    void add(const RunResult& r) {
        ++runs;
        ms += r.ms;
        switch (r.outcome) {
        case Outcome::CleanSuccess:
            ++clean;
            break;
        case Outcome::ReportedFailure:
            ++failed;
            ++failures[r.text];
            break;
        case Outcome::FalseSuccess:
            ++falseSuccess;
            break;
        case Outcome::Hang:
            ++hangs;
            break;
        case Outcome::Crash:
            ++crashes;
            break;
        case Outcome::Unexplained:
            ++unexplained;
            break;
        }
    }
    bool sound() const { return falseSuccess == 0 && hangs == 0 && crashes == 0 && unexplained == 0; }
};

std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    return text;
}

void printCounts(const std::string& label, const Counts& c) {
    std::printf("%-16s runs %4d  clean successes %4d  reported failures %4d  false successes %d  hangs %d  "
                "crashes %d  unexplained %d  (%.0f s)\n",
                label.c_str(), c.runs, c.clean, c.failed, c.falseSuccess, c.hangs, c.crashes, c.unexplained,
                static_cast<double>(c.ms) / 1000.0);
    for (const auto& [text, count] : c.failures)
        std::printf("%-16s   %4d x %s\n", "", count, oneLine(text).c_str());
}

std::vector<std::string> split(const std::string& list) {
    std::vector<std::string> out;
    std::stringstream s(list);
    for (std::string item; std::getline(s, item, ',');)
        out.push_back(item);
    return out;
}

int usage() {
    std::fprintf(stderr, "usage: tarvu-transfer-soak [--runs N] [--seed S] [--peers lrzsz,own] "
                         "[--directions download,upload] [--verbose]\n");
    return 2;
}

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "--serve")
        return serve(args[1], args[2]);

    int runs = 200;
    std::uint32_t seed = 1;
    std::vector<std::string> peers{"lrzsz", "own"}, directions{"download", "upload"};
    bool verbose = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--runs" && hasValue)
            runs = std::atoi(args[++i].c_str());
        else if (args[i] == "--seed" && hasValue)
            seed = static_cast<std::uint32_t>(std::strtoul(args[++i].c_str(), nullptr, 10));
        else if (args[i] == "--peers" && hasValue)
            peers = split(args[++i]);
        else if (args[i] == "--directions" && hasValue)
            directions = split(args[++i]);
        else if (args[i] == "--verbose")
            verbose = true;
        else
            return usage();
    }

    shortenTiming();
    const fs::path base = testing::makeTempDir("tarvu-soak");
    Soak soak(fs::canonical("/proc/self/exe").string(), base);
    std::printf("transfer soak: %d runs per peer and direction, seeds %u to %u\n", runs, seed,
                seed + static_cast<std::uint32_t>(runs) - 1);
    std::fflush(stdout);

    Counts total;
    for (const std::string& peerName : peers) {
        for (const std::string& directionName : directions) {
            const Peer peer = peerName == "own" ? Peer::Own : Peer::Lrzsz;
            const Direction direction = directionName == "upload" ? Direction::Upload : Direction::Download;
            Counts counts;
            for (int i = 0; i < runs; ++i) {
                const std::uint32_t runSeed = seed + static_cast<std::uint32_t>(i);
                const RunResult r = soak.run(peer, direction, runSeed);
                counts.add(r);
                total.add(r);
                const bool bad = r.outcome != Outcome::CleanSuccess && r.outcome != Outcome::ReportedFailure;
                if (verbose || bad)
                    std::printf("%s%s %s seed %u: %zu bytes, %s: %s (%lld ms)\n", bad ? "BAD " : "", peerName.c_str(),
                                directionName.c_str(), runSeed, r.size, r.noise.c_str(), oneLine(r.text).c_str(), r.ms);
                std::fflush(stdout);
            }
            printCounts(peerName + " " + directionName, counts);
            std::fflush(stdout);
        }
    }
    printCounts("total", total);
    std::error_code ignored;
    if (total.sound())
        fs::remove_all(base, ignored); // otherwise the bad runs' files stay for a look
    return total.sound() ? 0 : 1;
}

} // namespace tarvu::soak

int main(int argc, char** argv) {
    return tarvu::soak::main(argc, argv);
}
