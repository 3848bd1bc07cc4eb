// The path from the serial line to the window, measured through the whole program: a real Session (main window
// shown on the offscreen platform, the worker thread, the line builder, the interpreter) reading a
// pseudo-terminal into whose far end the bench writes. One case per run, so that peak memory is the case's own:
//
//   bench_receive_path lines N [buffer|nobuffer]   N host lines of 80 columns ending in CR LF
//   bench_receive_path noeol BYTES                 BYTES of words and spaces without a line end
//   bench_receive_path run BYTES                   BYTES of letters: no line end, no space
//   bench_receive_path prompts N                   N "More?" prompts run together
//   bench_receive_path xmodem BYTES                a download of BYTES random bytes from sx
//
// Prints one line of figures: wall and CPU seconds, MB/s, lines/s, CPU microseconds per KB, peak and kept
// memory. Waits for the pane (or the file) to hold everything, so the figures cover the whole path.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "MainWindow.h"
#include "Prompter.h"
#include "Session.h"
#include "settings/ProfileFile.h"
#include "settings/SettingsRecord.h"

namespace {

using namespace tarvu;

class BenchPrompter : public Prompter {
public:
    std::string saveAs;
    std::atomic<int> boxes{0};
    Answer message(const std::string& text, const std::optional<std::string>&, Icon, Buttons) override {
        std::fprintf(stderr, "box: %s\n", text.c_str());
        ++boxes;
        return Answer::Ok;
    }
    bool openFileDialog(FileDialogRecord&) override { return false; }
    bool saveFileDialog(FileDialogRecord& record) override {
        record.currentFileName = saveAs;
        return true;
    }
};

long rssKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
    return 0;
}

double cpuSeconds() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

void writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                pollfd p{fd, POLLOUT, 0};
                ::poll(&p, 1, 50);
                continue;
            }
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

// Reads what the program writes to the line until `needle` has come (or the limit passed).
bool readUntil(int fd, const std::string& needle, int limitMs) {
    std::string got;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < limitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 10) > 0) {
            char buffer[256];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0)
                got.append(buffer, static_cast<std::size_t>(n));
            if (got.find(needle) != std::string::npos)
                return true;
        }
    }
    return false;
}

// Serves the window's events until `done` holds, sleeping in the event loop meanwhile: a bench that spun
// would count its own polling as the program's CPU time.
template <class Pred> void serveUntil(Pred done, int limitMs) {
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer timer;
    timer.start();
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || timer.elapsed() > limitMs)
            loop.quit();
    });
    poll.start(2);
    loop.exec();
}

int usage() {
    std::fprintf(
        stderr,
        "usage: bench_receive_path lines N [buffer|nobuffer] | noeol BYTES | run BYTES | prompts N | xmodem BYTES\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return usage();
    const std::string mode = argv[1];
    const long count = std::atol(argv[2]);
    const bool buffer = argc < 4 || std::string(argv[3]) != "nobuffer";

    const std::filesystem::path scratch =
        std::filesystem::temp_directory_path() / ("tarvu-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(scratch / "config");
    setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::filesystem::current_path(scratch);

    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        return 1;
    const std::string slave = ptsname(master);
    const int slaveKeep = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
    termios t{};
    tcgetattr(master, &t);
    cfmakeraw(&t);
    tcsetattr(master, TCSANOW, &t);

    QApplication app(argc, argv);
    BenchPrompter prompter;
    prompter.saveAs = (scratch / "download.bin").string();
    SettingsRecord settings;
    settings.comPort = slave;
    settings.baudRate = "115200";
    settings.bufferText = buffer ? 1 : 0;
    auto session = std::make_unique<Session>(settings, ProfileFile(scratch / "Ombrisk.ini"), "bench",
                                             SessionSeams{&prompter, nullptr});
    session->start();
    if (!readUntil(master, "ATE1\r\n", 20000)) {
        std::fprintf(stderr, "no initialisation line\n");
        return 1;
    }
    QPlainTextEdit* pane = session->window().terminalView();
    session->window().showTerminal();
    pane->clear();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    std::string data;
    long lines = 0;
    qsizetype expectedChars = 0; // in the pane: each CR LF is one line break
    if (mode == "lines") {
        const std::string line = std::string(78, 'x') + "\r\n";
        // Vary the text a little so that the pane holds real lines, not one repeated pattern.
        for (long i = 0; i < count; ++i) {
            std::string l = line;
            const std::string number = std::to_string(i);
            l.replace(0, number.size(), number);
            data += l;
        }
        lines = count;
        expectedChars = static_cast<qsizetype>(count * 79);
    } else if (mode == "noeol" || mode == "run") {
        // noeol: words and spaces, as host text without line ends; run: letters alone, no place to break.
        for (long i = 0; i < count; ++i)
            data += mode == "run" || i % 8 != 7 ? static_cast<char>('a' + i % 26) : ' ';
        // A line without an end is shown when it reaches 251 characters; the rest waits for more.
        expectedChars = static_cast<qsizetype>(count - count % 251);
    } else if (mode == "prompts") {
        for (long i = 0; i < count; ++i)
            data += "More?";
        lines = count;
        expectedChars = static_cast<qsizetype>(count * 5);
    } else if (mode == "xmodem") {
        std::mt19937 random(7);
        std::string file(static_cast<std::size_t>(count), '\0');
        for (char& c : file)
            c = static_cast<char>(random());
        std::ofstream(scratch / "source.bin", std::ios::binary)
            .write(file.data(), static_cast<std::streamsize>(file.size()));
    } else {
        return usage();
    }

    const long rssBefore = rssKb("VmRSS:");
    const double cpuBefore = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    double dataPhase = 0;

    if (mode == "xmodem") {
        const pid_t child = fork();
        if (child == 0) {
            dup2(master, 0);
            dup2(master, 1);
            execlp("sx", "sx", "-q", (scratch / "source.bin").c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        session->window().runCommand(Command::Dload);
        const auto target = static_cast<std::uintmax_t>(count + 127) / 128 * 128;
        serveUntil(
            [&] {
                std::error_code error;
                if (dataPhase == 0 && std::filesystem::file_size(scratch / "download.bin", error) >= target && !error)
                    dataPhase = static_cast<double>(wall.nsecsElapsed()) / 1e9;
                return prompter.boxes.load() > 0;
            },
            600000);
        int status = 0;
        ::kill(child, SIGTERM);
        ::waitpid(child, &status, 0);
    } else {
        std::thread writer([&] { writeAll(master, data); });
        serveUntil([&] { return pane->document()->characterCount() - 1 >= expectedChars; }, 1800000);
        writer.join();
    }

    const double seconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    const double cpu = cpuSeconds() - cpuBefore;
    const long rssAfter = rssKb("VmRSS:");
    const long peak = rssKb("VmHWM:");
    const double bytes = mode == "xmodem" ? static_cast<double>(count) : static_cast<double>(data.size());
    const double kept = static_cast<double>(pane->document()->characterCount());
    std::printf("%s %ld %s: %.3f s wall, %.3f s CPU, %.2f MB/s, %.0f lines/s, %.1f us CPU per KB, peak %ld KB, "
                "kept %.0f chars, %.2f bytes of memory per byte kept",
                mode.c_str(), count, buffer ? "buffered" : "unbuffered", seconds, cpu, bytes / seconds / 1e6,
                static_cast<double>(lines) / seconds, cpu * 1e6 / (bytes / 1024.0), peak, kept,
                kept > 0 ? static_cast<double>(rssAfter - rssBefore) * 1024.0 / kept : 0.0);
    if (mode == "xmodem")
        std::printf(", data phase %.3f s", dataPhase);
    std::printf("\n");
    std::fflush(stdout);

    session.reset();
    ::close(slaveKeep);
    ::close(master);
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    return 0;
}
