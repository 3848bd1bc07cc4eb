// Receiving host text end to end: bytes written into the far end of a pseudo-terminal go through the
// worker, the line builder and the interpreter into the shown TerminalView of the real main window.
// Prints one JSON line: throughput, CPU, peak memory, and how the window kept up meanwhile (repaints
// of the pane, and how long a queued event waited for the window thread).
//
//   bench_receive --kind lines|noeol|prompts --bytes N [--buffer on|off] [--budget SECONDS]
//   bench_receive --kind ... --bytes N --emit yes     writes the same stream to standard output,
//                                                     for the peers that take it in the same run
//
// The writer stops after --budget seconds; the bytes not yet read by the program are then discarded
// and the figures are for what got through ("capped").
#include <QApplication>
#include <QEvent>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <thread>
#include <unistd.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>

#include "PtyPair.h"
#include "SessionRig.h"
#include "support/HostText.h"
#include "support/Measure.h"

namespace tarvu::bench {
namespace {

struct Options {
    HostTextKind kind = HostTextKind::Lines;
    std::string kindName = "lines";
    std::size_t bytes = 10'000'000;
    bool bufferText = true;
    double budgetSeconds = 1e9;
    bool emitOnly = false;
};

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const std::string value = argv[i + 1];
        if (key == "--kind") {
            o.kindName = value;
            if (value == "lines")
                o.kind = HostTextKind::Lines;
            else if (value == "noeol")
                o.kind = HostTextKind::NoLineEnd;
            else if (value == "prompts")
                o.kind = HostTextKind::Prompts;
            else
                throw std::runtime_error("unknown kind " + value);
        } else if (key == "--bytes") {
            o.bytes = std::stoull(value);
        } else if (key == "--buffer") {
            o.bufferText = value == "on";
        } else if (key == "--budget") {
            o.budgetSeconds = std::stod(value);
        } else if (key == "--emit") {
            o.emitOnly = value == "yes";
        } else {
            throw std::runtime_error("unknown option " + key);
        }
    }
    return o;
}

// Counts the pane's repaints.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && counting)
            times.push_back(Clock::now());
        return QObject::eventFilter(watched, event);
    }
    bool counting = false;
    std::vector<Clock::time_point> times;
};

// A queued event stamped when it was posted: how long it waits for the window thread is what a click
// waits while the window is busy.
class ProbeEvent : public QEvent {
public:
    static QEvent::Type kind() {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    explicit ProbeEvent(Clock::time_point posted) : QEvent(kind()), postedAt(posted) {}
    Clock::time_point postedAt;
};

class Probe : public QObject {
public:
    bool event(QEvent* event) override {
        if (event->type() == ProbeEvent::kind()) {
            if (counting)
                waitsMs.push_back(seconds(Clock::now() - static_cast<ProbeEvent*>(event)->postedAt) * 1000.0);
            return true;
        }
        return QObject::event(event);
    }
    bool counting = true;
    std::vector<double> waitsMs;
};

struct Sample {
    double t;   // seconds since the first byte was written
    double cpu; // the program's CPU seconds since then (the writer's own taken out)
    double chars;
    double windowCpu; // the window thread's part of cpu
};

int emitStream(const Options& options) {
    const std::size_t unit = unitBytes(options.kind);
    const std::size_t units = options.bytes / unit;
    const std::size_t perChunk = std::max<std::size_t>(1, 65536 / unit);
    std::string chunk;
    for (std::size_t first = 0; first < units; first += perChunk) {
        chunk.clear();
        appendHostText(options.kind, first, std::min(perChunk, units - first), chunk);
        std::fwrite(chunk.data(), 1, chunk.size(), stdout);
    }
    const std::string end = streamEnd();
    std::fwrite(end.data(), 1, end.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int run(const Options& options, char** argv) {
    TempDir profile("tarvu-bench-profile");
    ::setenv("XDG_CONFIG_HOME", profile.path().c_str(), 1);
    testing::PtyPair line;
    int qtArgc = 1;
    QApplication app(qtArgc, argv);

    BenchPrompter prompter;
    SettingsRecord settings = benchSettings(line.slavePath());
    settings.bufferText = options.bufferText ? 1 : 0;
    auto session = startSession(settings, profile, prompter);
    MainWindow& window = session->window();

    // The worker has the port once the modem has its initialisation line.
    std::string greeting;
    if (!serveUntil(
            [&] {
                greeting += line.readUntil("ATE1\r\n", std::chrono::milliseconds(5));
                return greeting.find("ATE1\r\n") != std::string::npos;
            },
            20000))
        throw std::runtime_error("the program never opened the line");
    window.showTerminal();
    QPlainTextEdit* pane = window.terminalView();
    serveUntil([&] { return pane->isVisible(); }, 5000);
    QCoreApplication::processEvents();

    PaintCounter paints;
    pane->viewport()->installEventFilter(&paints);
    Probe probe;

    const double rssBase = statusBytes("VmRSS");
    resetPeakMemory();
    const double cpuBase = processCpuSeconds();
    const double windowCpuBase = threadCpuSeconds();
    const double charsBase = pane->document()->characterCount();

    const std::size_t unit = unitBytes(options.kind);
    const std::size_t units = options.bytes / unit;
    std::atomic<bool> capped{false};
    std::atomic<std::size_t> written{0};
    std::atomic<std::size_t> discarded{0};
    std::atomic<double> writerCpu{0};
    std::atomic<bool> done{false};
    const Clock::time_point start = Clock::now();
    const auto budget =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.budgetSeconds));

    std::thread writer([&] {
        const int fd = line.masterFd();
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        auto put = [&](const std::string& bytes, bool mayStop) {
            std::size_t off = 0;
            while (off < bytes.size()) {
                if (mayStop && Clock::now() - start > budget)
                    return false;
                const ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
                if (n > 0) {
                    off += static_cast<std::size_t>(n);
                    written += static_cast<std::size_t>(n);
                    continue;
                }
                if (n < 0 && errno != EAGAIN && errno != EINTR)
                    throw std::runtime_error(std::string("writing the line: ") + std::strerror(errno));
                pollfd p{fd, POLLOUT, 0};
                ::poll(&p, 1, 50);
            }
            return true;
        };
        const std::size_t perChunk = std::max<std::size_t>(1, 65536 / unit);
        std::string chunk;
        for (std::size_t first = 0; first < units; first += perChunk) {
            chunk.clear();
            appendHostText(options.kind, first, std::min(perChunk, units - first), chunk);
            if (!put(chunk, true)) {
                // Out of time: what the program has not read yet is dropped, so that the end comes soon.
                capped = true;
                int queued = 0;
                ::ioctl(line.slaveFd(), FIONREAD, &queued);
                discarded = static_cast<std::size_t>(queued);
                ::tcflush(line.slaveFd(), TCIFLUSH);
                break;
            }
            writerCpu = threadCpuSeconds();
        }
        put(streamEnd(), false);
        writerCpu = threadCpuSeconds();
    });
    std::thread prober([&] {
        while (!done) {
            QCoreApplication::postEvent(&probe, new ProbeEvent(Clock::now()));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });

    paints.counting = true;
    std::vector<Sample> samples;
    auto sample = [&] {
        samples.push_back({seconds(Clock::now() - start), processCpuSeconds() - cpuBase - writerCpu.load(),
                           pane->document()->characterCount() - charsBase, threadCpuSeconds() - windowCpuBase});
    };
    auto finished = [&] {
        const QTextBlock last = pane->document()->lastBlock();
        return last.text() == endMarker || last.previous().text() == endMarker;
    };
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, sample);
    sampler.start(250);
    QTimer watcher;
    Clock::time_point end{};
    auto watch = [&] {
        if (end == Clock::time_point{} && finished()) {
            end = Clock::now();
            sample();
            paints.counting = false;
            probe.counting = false;
            app.quit();
        }
    };
    // The end is taken when the pane changes, as picocom's is taken when its log grows; the timer only
    // makes sure.
    QObject::connect(pane->document(), &QTextDocument::contentsChanged, watch);
    QObject::connect(&watcher, &QTimer::timeout, watch);
    watcher.start(10);
    sample();
    app.exec();
    done = true;
    prober.join();
    writer.join();
    QCoreApplication::processEvents(); // the last probes

    // The longest of the last paragraphs laid out once more, as the pane lays it out when it shows it: by the
    // pane's own layout, and by Qt's plain-text layout alone (what the pane had before), in thread CPU ms.
    QTextBlock longest;
    int looked = 0;
    for (QTextBlock b = pane->document()->lastBlock(); b.isValid() && looked < 4; b = b.previous(), ++looked)
        if (!longest.isValid() || b.length() > longest.length())
            longest = b;
    double layoutMs = 0;
    double qtLayoutMs = 0;
    auto* documentLayout = qobject_cast<QPlainTextDocumentLayout*>(pane->document()->documentLayout());
    if (documentLayout && longest.isValid() && longest.length() > 4096) {
        auto layOnce = [&](bool qtOnly) {
            longest.layout()->clearLayout();
            const double before = threadCpuSeconds();
            if (qtOnly)
                documentLayout->QPlainTextDocumentLayout::blockBoundingRect(longest);
            else
                documentLayout->blockBoundingRect(longest);
            return (threadCpuSeconds() - before) * 1000.0;
        };
        layoutMs = layOnce(false);
        qtLayoutMs = layOnce(true);
    }

    const double wall = seconds(end - start);
    const double cpu = samples.back().cpu;
    const double peak = statusBytes("VmHWM");
    const double chars = samples.back().chars;
    // What reached the program: all of it, or, when capped, what the pane shows (each 80-byte line is
    // 79 characters there; the end marker's 12 are not counted).
    std::size_t delivered = written - discarded - streamEnd().size();
    if (capped) {
        const double perUnitChars = options.kind == HostTextKind::Lines ? 79.0 / 80.0 : 1.0;
        delivered = static_cast<std::size_t>(std::max(0.0, (chars - 12.0) / perUnitChars));
    }
    const double deliveredUnits = static_cast<double>(delivered) / static_cast<double>(unit);

    // The cost per unit over (at least) the last tenth of the text: does it grow with the pane?
    Sample from = samples.front();
    for (const Sample& s : samples)
        if (s.chars <= 0.9 * chars)
            from = s;
    const double lastTenthCpu = cpu - from.cpu;
    const double lastTenthChars = chars - from.chars;
    const double unitChars = options.kind == HostTextKind::Lines ? 79.0 : static_cast<double>(unit);

    double maxGapMs = 0;
    Clock::time_point previous = start;
    for (const auto& t : paints.times) {
        maxGapMs = std::max(maxGapMs, seconds(t - previous) * 1000.0);
        previous = t;
    }
    maxGapMs = std::max(maxGapMs, seconds(end - previous) * 1000.0);

    // (After the peak was read.) What QTextDocument alone takes to insert the lines of this run, a batch at a time as
    // the pane does, into a document of its own laid out by Qt's plain-text layout (thread CPU).
    double insertUsPerUnit = 0;
    if (options.kind == HostTextKind::Lines) {
        QTextDocument document;
        document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
        std::string piece;
        appendHostText(options.kind, 0, 3300, piece);
        const QString batch = QString::fromLatin1(piece.data(), static_cast<qsizetype>(piece.size())).remove(u'\r');
        const int batches = static_cast<int>(std::max<std::size_t>(1, units / 3300));
        const double before = threadCpuSeconds();
        for (int i = 0; i < batches; ++i) {
            QTextCursor cursor(&document);
            cursor.movePosition(QTextCursor::End);
            cursor.insertText(batch);
        }
        insertUsPerUnit = (threadCpuSeconds() - before) * 1e6 / (batches * 3300.0);
    }

    JsonLine out;
    out.add("kind", options.kindName)
        .add("buffer_text", options.bufferText)
        .add("bytes_requested", static_cast<long long>(options.bytes))
        .add("bytes_delivered", static_cast<long long>(delivered))
        .add("capped", capped.load())
        .add("wall_s", wall)
        .add("cpu_s", cpu)
        .add("writer_cpu_s", writerCpu.load())
        .add("mb_per_s", static_cast<double>(delivered) / 1e6 / wall)
        .add("units_per_s", deliveredUnits / wall)
        .add("cpu_us_per_byte", cpu * 1e6 / std::max(1.0, static_cast<double>(delivered)))
        .add("cpu_us_per_unit", cpu * 1e6 / std::max(1.0, deliveredUnits))
        .add("cpu_us_per_unit_last_tenth", lastTenthChars > 0 ? lastTenthCpu * 1e6 / (lastTenthChars / unitChars) : 0.0)
        .add("rss_base_mb", rssBase / 1e6)
        .add("peak_mb", peak / 1e6)
        .add("bytes_per_byte_kept", (peak - rssBase) / std::max(1.0, static_cast<double>(delivered)))
        .add("pane_chars", chars)
        .add("pane_blocks", static_cast<long long>(pane->document()->blockCount()))
        .add("paints", static_cast<long long>(paints.times.size()))
        .add("paints_per_s", static_cast<double>(paints.times.size()) / wall)
        .add("paint_max_gap_ms", maxGapMs)
        .add("probe_count", static_cast<long long>(probe.waitsMs.size()))
        .add("probe_median_ms", quantile(probe.waitsMs, 0.5))
        .add("probe_p95_ms", quantile(probe.waitsMs, 0.95))
        .add("probe_max_ms", quantile(probe.waitsMs, 1.0))
        .add("boxes", static_cast<long long>(prompter.boxes().size()))
        .add("window_cpu_s", samples.back().windowCpu)
        .add("document_insert_us_per_unit", insertUsPerUnit)
        .add("paragraph_chars", static_cast<long long>(longest.isValid() ? longest.length() : 0))
        .add("paragraph_layout_ms", layoutMs)
        .add("paragraph_qt_layout_ms", qtLayoutMs);
    std::cout << "RESULT " << out.str() << std::endl;
    // The pane may hold a hundred megabytes: skip taking it apart.
    std::fflush(nullptr);
    ::_exit(0);
}

} // namespace
} // namespace tarvu::bench

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    try {
        const auto options = tarvu::bench::parse(argc, argv);
        if (options.emitOnly)
            return tarvu::bench::emitStream(options);
        return tarvu::bench::run(options, argv);
    } catch (const std::exception& e) {
        std::cerr << "bench_receive: " << e.what() << "\n";
        return 1;
    }
}
