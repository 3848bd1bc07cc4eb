// The core alone, no window and no line: the line builder's bytes per second, the line interpreter's
// lines per second, the XMODEM receiver's and sender's blocks per second over a port in memory, and
// the message typist's characters per second against an instant echo.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "dialogue/LineInterpreter.h"
#include "serial/LineBuilder.h"
#include "serial/LinkState.h"
#include "serial/MessageTypist.h"
#include "support/BenchPorts.h"
#include "support/CoreRig.h"
#include "support/HostText.h"
#include "transfer/TransferBlock.h"
#include "transfer/XmodemReceiver.h"
#include "transfer/XmodemSender.h"

namespace tarvu::bench {
namespace {

// Asks for whole units only, so the text can fall short of `bytes`: if a unit were 80 bytes,
// 100'050 bytes would give 1250 units, 100'000 bytes.
std::string hostText(HostTextKind kind, std::size_t bytes) {
    std::string text;
    appendHostText(kind, 0, bytes / unitBytes(kind), text);
    return text;
}

// One builder and host serve every iteration, so each pass feeds the same text into whatever state
// the last pass left, one byte per call.
void lineBuilder(benchmark::State& state, HostTextKind kind) {
    const std::string text = hostText(kind, static_cast<std::size_t>(state.range(0)));
    LinkState link;
    NullHost host;
    LineBuilder builder(link, host, host);
    for (auto _ : state) {
        for (char c : text)
            builder.feed(static_cast<std::uint8_t>(c));
    }
    // Keeps what the host gathered observable, so the feeding loop cannot be optimised away.
    benchmark::DoNotOptimize(host.appended);
    // Counts the text actually fed, whole units, not the requested argument.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
void BM_LineBuilder_Lines(benchmark::State& state) {
    lineBuilder(state, HostTextKind::Lines);
}
void BM_LineBuilder_NoLineEnd(benchmark::State& state) {
    lineBuilder(state, HostTextKind::NoLineEnd);
}
void BM_LineBuilder_Prompts(benchmark::State& state) {
    lineBuilder(state, HostTextKind::Prompts);
}
// The arguments are byte counts for hostText; the line-free and prompt texts get a tenth of the
// lines' size.
BENCHMARK(BM_LineBuilder_Lines)->Arg(1'000'000);
BENCHMARK(BM_LineBuilder_NoLineEnd)->Arg(100'000);
BENCHMARK(BM_LineBuilder_Prompts)->Arg(100'000);

// The lines as the line builder hands them over, each with its tail.
std::vector<std::pair<std::string, std::string>> builtLines(std::size_t count, std::size_t tailLength) {
    // Cuts each line at i * 80, so it relies on every Lines unit taking 80 bytes: its first 78
    // characters plus a fresh CR LF.
    std::string text;
    appendHostText(HostTextKind::Lines, 0, count, text);
    std::vector<std::pair<std::string, std::string>> lines;
    for (std::size_t i = 0; i < count; ++i) {
        std::string line = text.substr(i * 80, 78) + "\r\n";
        // With a tail length of 5 the tail is the last three letters and the CR LF; with 4, two
        // letters and the CR LF.
        std::string tail = line.substr(line.size() - tailLength);
        lines.emplace_back(std::move(line), std::move(tail));
    }
    return lines;
}

void interpreter(benchmark::State& state, bool menuCapture) {
    NullViews views;
    NullPrompter prompter;
    LinkState link;
    DialogueState dialogue;
    ViewState viewState;
    SettingsRecord settings;
    // Logged in and showing menus, so the lines take the interpreter's logged-in path rather than
    // being set aside.
    dialogue.loggedIn = true;
    viewState.showMenus = true;
    LineInterpreter interpreter(views, prompter, link, dialogue, viewState, settings);
    const auto lines = builtLines(1000, menuCapture ? 4 : 5);
    for (auto _ : state) {
        for (const auto& [line, tail] : lines) {
            // Set again before every line, so each line sees the same capture state whatever the
            // previous call left in it.
            link.menuCapture = menuCapture;
            interpreter.handleLine(line, tail);
        }
    }
    benchmark::DoNotOptimize(views.menuItems);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines.size()));
}
void BM_Interpreter_OrdinaryLines(benchmark::State& state) {
    interpreter(state, false);
}
void BM_Interpreter_MenuCapture(benchmark::State& state) {
    interpreter(state, true);
}
BENCHMARK(BM_Interpreter_OrdinaryLines);
BENCHMARK(BM_Interpreter_MenuCapture);

// 1 MiB, 1'048'576 bytes.
constexpr std::size_t transferBytes = 1u << 20;

std::string fileBytes() {
    std::string bytes(transferBytes, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 37 + 5) & 0xFF);
    return bytes;
}

// What a sender puts on the line for the whole file: every block, then EOT.
std::string senderStream(const std::string& file) {
    std::string out;
    TransferBlock block;
    // Block numbers start at 1 and rise with the offset; each sealed block goes out whole at
    // TransferBlock::size bytes.
    for (std::size_t offset = 0, n = 1; offset < file.size(); offset += TransferBlock::dataSize, ++n) {
        block.setHeader(static_cast<unsigned>(n));
        block.setData(reinterpret_cast<const std::uint8_t*>(file.data() + offset), TransferBlock::dataSize);
        block.seal();
        out.append(reinterpret_cast<const char*>(block.bytes.data()), TransferBlock::size);
    }
    out += static_cast<char>(xmodem::EOT);
    return out;
}

void BM_Receiver_Blocks(benchmark::State& state) {
    MemoryPort port;
    port.keepOutput = false;
    // The stream is built once; each iteration rewinds readPos and reads the same bytes.
    port.reset(senderStream(fileBytes()));
    LinkState link;
    NullHost host;
    // Writing to /dev/null keeps file output cheap, leaving the receiver's own work in the figure.
    FileHandle sink(std::fopen("/dev/null", "wb"));
    std::size_t blocks = 0;
    for (auto _ : state) {
        port.readPos = 0;
        XmodemReceiver receiver(port, sink.get(), link, host);
        if (receiver.run() != TransferResult::Complete)
            state.SkipWithError("the receiver did not complete");
        // Summed over all iterations, so the rates come from blocks really accepted.
        blocks += receiver.blocksAccepted();
    }
    state.SetItemsProcessed(static_cast<int64_t>(blocks));
    state.SetBytesProcessed(static_cast<int64_t>(blocks * TransferBlock::dataSize));
}
BENCHMARK(BM_Receiver_Blocks)->Unit(benchmark::kMillisecond);

void BM_Sender_Blocks(benchmark::State& state) {
    const std::string file = fileBytes();
    // Integer division: a trailing partial block is not counted.
    const std::size_t blocks = file.size() / TransferBlock::dataSize;
    MemoryPort port;
    port.keepOutput = false;
    // The receiver's answers: NAK to start, an ACK for every block, one for the EOT.
    port.reset(std::string(1, static_cast<char>(xmodem::NAK)) +
               std::string(blocks + 1, static_cast<char>(xmodem::ACK)));
    LinkState link;
    NullHost host;
    for (auto _ : state) {
        // The temporary file and the first block are made outside the timing.
        state.PauseTiming();
        std::FILE* source = std::tmpfile();
        std::fwrite(file.data(), 1, file.size(), source);
        std::rewind(source);
        // Owns the temporary file, which goes when the iteration ends.
        FileHandle handle(source);
        TransferBlock block;
        std::uint8_t data[TransferBlock::dataSize];
        block.setHeader(1);
        // Block 1 is loaded before the sender runs, and the read moves the file on, so the sender
        // goes on from the second block; a short read gives a short first block.
        block.setData(data, std::fread(data, 1, sizeof data, source));
        block.seal();
        // Replays the same NAK and ACKs for every run.
        port.readPos = 0;
        state.ResumeTiming();
        if (XmodemSender(port, source, block, link, host).run() != TransferResult::Complete)
            state.SkipWithError("the sender did not complete");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * blocks));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_Sender_Blocks)->Unit(benchmark::kMillisecond);

void BM_Typist_InstantEcho(benchmark::State& state) {
    // A message as long as the outgoing slot holds, in lines of 70 characters.
    std::string message;
    // Each line takes 72 bytes; lines are added while the total stays within capacity: with a
    // capacity of 1000, thirteen lines give 936, as a fourteenth would make 1008.
    while (message.size() + 72 <= OutgoingSlot::capacity)
        message += std::string(70, 'w') + "\r\n";
    MemoryPort port;
    port.echo = true;
    LinkState link;
    NullHost host;
    MessageTypist typist(port, link, host, host);
    for (auto _ : state) {
        // Queued and switched to typing anew each iteration, since one type() call sends the whole
        // message.
        link.outgoing.queue(message);
        link.typingMode = true;
        typist.type();
        // Drops the echoed bytes so the next iteration starts with nothing waiting to be read.
        port.purgeReceive();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * message.size()));
}
BENCHMARK(BM_Typist_InstantEcho)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tarvu::bench

// Supplies main, which runs every benchmark registered above.
BENCHMARK_MAIN();
