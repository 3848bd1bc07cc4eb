// Appending received 80-column lines to a shown TerminalView through the worker's bridge, in lines per
// second: gathered text alone, and each line followed by its hand-over to the line interpreter (a
// waiting call, before which the gathered text is shown), as the line builder does.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <atomic>
#include <optional>
#include <string>
#include <thread>

#include "Prompter.h"
#include "serial/TerminalPane.h"
#include "serial/WorkerBridges.h"

namespace {

class SilentPrompter : public tarvu::Prompter {
public:
    tarvu::Answer message(const std::string&, const std::optional<std::string>&, tarvu::Icon, tarvu::Buttons) override {
        return tarvu::Answer::Ok;
    }
    bool openFileDialog(tarvu::FileDialogRecord&) override { return false; }
    bool saveFileDialog(tarvu::FileDialogRecord&) override { return false; }
};

const std::string line = std::string(78, 'x') + "\r\n";

void run(benchmark::State& state, bool handOver) {
    QPlainTextEdit terminal;
    QLineEdit commandLine;
    SilentPrompter prompter;
    tarvu::TerminalPane pane(&terminal, &commandLine);
    tarvu::LineBridge bridge(
        pane, [](const std::string&, const std::string&) {}, [] {});
    terminal.resize(640, 480);
    terminal.show();
    const int lines = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::atomic<bool> done{false};
        std::thread worker([&] {
            for (int i = 0; i < lines; ++i) {
                pane.append(line);
                if (handOver)
                    bridge.lineReceived(line, line.substr(line.size() - 5));
            }
            bridge.nextMessage(); // shows the rest
            done = true;
        });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        worker.join();
        state.PauseTiming();
        terminal.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * lines);
    state.SetBytesProcessed(state.iterations() * lines * static_cast<int64_t>(line.size()));
}

void BM_AppendGathered(benchmark::State& state) {
    run(state, false);
}
void BM_AppendWithLineHandOver(benchmark::State& state) {
    run(state, true);
}

BENCHMARK(BM_AppendGathered)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AppendWithLineHandOver)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
