// tarvu-farend: a simulated modem, packet network and online service on a pseudo-terminal (or a telnet host
// on a TCP port), for trying the terminal without a telephone line. Prints the device to open (or the address
// to dial), then plays the far end until SIGINT or SIGTERM, or until stdin closes (unless --pidfile is given,
// for running in the background).
#include "DemoContent.h"
#include "FarEnd.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

#include <poll.h>
#include <unistd.h>

namespace {

// Self-pipe that turns a signal into readable input for the main loop's poll: the handler writes
// one byte to the write end and the loop watches the read end. Both ends stay -1 until main calls
// pipe().
int wakePipe[2] = {-1, -1};

// Only calls write(), which may be used inside a signal handler. The byte's value and the write
// result are ignored, because any readable byte ends the loop.
void onSignal(int) {
    const char b = 1;
    [[maybe_unused]] auto n = ::write(wakePipe[1], &b, 1);
}

void usage(std::ostream& out) {
    out << "usage: tarvu-farend [options]\n"
           "  --tcp PORT              listen on 127.0.0.1:PORT (0: a free port) as a telnet host, no modem;\n"
           "                          prints 127.0.0.1:PORT instead of the device\n"
           "  --raw                   with --tcp: plain bytes instead of telnet\n"
           "  --terminal-prompt       the network asks TERMINAL= instead of please log in:\n"
           "  --busy | --no-dialtone | --no-carrier   what dialling gives\n"
           "  --connect TEXT          the connect line (default CONNECT 2400)\n"
           "  --dial-delay-ms N       time from dialling to its result (default 1500)\n"
           "  --files DIR             the file area (default: a temporary folder with demo files)\n"
           "  --demo-files            also write the demo files into --files DIR\n"
           "  --account NAME:PASS     the account (default demo:demo)\n"
           "  --host NAME             the service's name on the network (default DELPHI)\n"
           "  --no-mail-notice        no new-mail notice before the main menu\n"
           "  --no-modem-echo         the modem starts with ATE0\n"
           "  --no-command-echo       the service does not echo commands\n"
           "  --no-editor-echo        the mail editor does not echo\n"
           "  --pace-ms N             delay before every byte sent\n"
           "  --page-lines N          lines before More? (default 18)\n"
           "  --drop-after-ms N       drop the carrier N ms after connecting\n"
           "  --guard-ms N            silence after +++ (default 200)\n"
           "  --pidfile PATH          write the process id there; stdin is then not watched\n"
           "  --transcript PATH       keep what the far end sends in PATH, so scripts can wait for a prompt\n";
}

// Accepts only a whole decimal string from 0 to 100000000. Otherwise it exits with status 2, like
// the other usage errors.
int toInt(const char* s) {
    char* end = nullptr;
    const long v = std::strtol(s, &end, 10);
    // A trailing character leaves end on it, so "12x" is rejected. "-5" fails the sign check, and
    // "200000000" fails the upper bound.
    if (!end || *end || v < 0 || v > 100000000) {
        std::cerr << "tarvu-farend: not a number: " << s << "\n";
        std::exit(2);
    }
    // The upper bound keeps the long within int range before the cast.
    return static_cast<int>(v);
}

} // namespace

int main(int argc, char** argv) {
    using namespace tarvu::farend;
    using std::chrono::milliseconds;
    // FarEndOptions supplies the other defaults. dialDelay is set here so it matches the 1500 ms
    // the usage text promises.
    FarEndOptions options;
    options.dialDelay = milliseconds(1500);
    std::string pidfile;
    std::string transcript;
    bool demoFilesWanted = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Consumes the next argument by advancing i, so the for loop does not read it again as an
        // option. If the option is the last argument, it exits with status 2.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::cerr << "tarvu-farend: " << a << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--tcp") {
            options.tcpPort = toInt(value());
            // toInt has already refused negatives, so only the upper end needs checking here. 0
            // passes through and, per the usage text, asks for a free port.
            if (options.tcpPort > 65535) {
                std::cerr << "tarvu-farend: not a port: " << options.tcpPort << "\n";
                return 2;
            }
        } else if (a == "--raw") {
            options.telnet = false;
        } else if (a == "--terminal-prompt") {
            options.networkPrompt = NetworkPrompt::Terminal;
        } else if (a == "--busy") {
            options.dialResult = DialResult::Busy;
        } else if (a == "--no-dialtone") {
            options.dialResult = DialResult::NoDialtone;
        } else if (a == "--no-carrier") {
            options.dialResult = DialResult::NoCarrier;
        } else if (a == "--connect") {
            options.connectLine = value();
        } else if (a == "--dial-delay-ms") {
            options.dialDelay = milliseconds(toInt(value()));
        } else if (a == "--files") {
            options.filesDir = value();
        } else if (a == "--demo-files") {
            demoFilesWanted = true;
        } else if (a == "--account") {
            const std::string v = value();
            // Splits at the first colon, so the password may itself contain colons: "demo:a:b"
            // gives account "demo" and password "a:b".
            const auto colon = v.find(':');
            if (colon == std::string::npos) {
                std::cerr << "tarvu-farend: --account wants NAME:PASS\n";
                return 2;
            }
            options.account = v.substr(0, colon);
            options.password = v.substr(colon + 1);
        } else if (a == "--host") {
            options.serviceHostName = value();
        } else if (a == "--no-mail-notice") {
            options.mailNotice = false;
        } else if (a == "--no-modem-echo") {
            options.modemEcho = false;
        } else if (a == "--no-command-echo") {
            options.commandEcho = false;
        } else if (a == "--no-editor-echo") {
            options.editorEcho = false;
        } else if (a == "--pace-ms") {
            options.pace = milliseconds(toInt(value()));
        } else if (a == "--page-lines") {
            options.pageLines = toInt(value());
        } else if (a == "--drop-after-ms") {
            options.dropCarrierAfter = milliseconds(toInt(value()));
        } else if (a == "--guard-ms") {
            options.guardTime = milliseconds(toInt(value()));
        } else if (a == "--pidfile") {
            pidfile = value();
        } else if (a == "--transcript") {
            transcript = value();
        } else if (a == "--help" || a == "-h") {
            usage(std::cout);
            return 0;
        } else {
            std::cerr << "tarvu-farend: unknown option " << a << "\n";
            usage(std::cerr);
            return 2;
        }
    }

    // Set only when the folder is created below. Only that folder is deleted at exit; a user's
    // --files folder never is.
    std::filesystem::path ownFiles; // a temporary file area, removed at the end
    try {
        // Without --files, a fresh folder is made under the system temp directory, and it is
        // always filled with the demo files.
        if (options.filesDir.empty()) {
            std::string tmpl = (std::filesystem::temp_directory_path() / "tarvu-farend-XXXXXX").string();
            // mkdtemp replaces the XXXXXX in place inside tmpl's buffer, so on success tmpl holds
            // the name of the folder actually created.
            if (!::mkdtemp(tmpl.data())) {
                std::cerr << "tarvu-farend: cannot create a temporary folder\n";
                return 1;
            }
            ownFiles = tmpl;
            options.filesDir = ownFiles;
            demoFilesWanted = true;
        } else if (!std::filesystem::is_directory(options.filesDir)) {
            std::cerr << "tarvu-farend: no such folder: " << options.filesDir.string() << "\n";
            return 1;
        }
        // Resolves a relative --files path against the current directory before the demo files are
        // written and the options reach FarEnd.
        options.filesDir = std::filesystem::absolute(options.filesDir);
        if (demoFilesWanted)
            writeDemoFiles(options.filesDir);
    } catch (const std::exception& e) {
        // Catches filesystem errors, for example from temp_directory_path, is_directory or
        // writeDemoFiles, and exits with status 1.
        std::cerr << "tarvu-farend: " << e.what() << "\n";
        return 1;
    }

    // The pipe is created before the handlers are installed, so an early signal never writes to fd
    // -1.
    if (::pipe(wakePipe) != 0)
        return 1;
    // No SA_RESTART flag is set. A signal therefore interrupts poll with an error, the loop
    // continues, and the next poll sees the pipe byte.
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    int rc = 0;
    try {
        // The far end is built before anything is printed, so the printed address or device path
        // is the one in use. A tcpPort of 0 or more means TCP mode.
        FarEnd farEnd(options);
        if (farEnd.tcpPort() >= 0)
            std::cout << "127.0.0.1:" << farEnd.tcpPort() << std::endl;
        else
            std::cout << farEnd.slavePath() << std::endl;
        // Written only after the address line, so a script that waits for the pidfile can already
        // read the address.
        if (!pidfile.empty())
            std::ofstream(pidfile) << ::getpid() << "\n";
        std::ofstream transcriptFile;
        if (!transcript.empty()) {
            transcriptFile.open(transcript, std::ios::binary | std::ios::trunc);
            if (!transcriptFile)
                throw std::runtime_error("cannot write " + transcript);
        }
        // Counts bytes of sentBytes() already copied. sentBytes() returns everything sent so far,
        // so only the tail is appended: with 40 copied and 55 sent, 15 bytes are written.
        std::size_t transcribed = 0;
        farEnd.start();
        // With a pidfile, the stdin entry gets fd -1, which poll ignores.
        const bool watchStdin = pidfile.empty();
        while (true) {
            pollfd p[2] = {{wakePipe[0], POLLIN, 0}, {watchStdin ? 0 : -1, POLLIN, 0}};
            // With a transcript, look ten times a second for new bytes to append; flushed at once, so
            // a script polling the file sees a prompt soon after it went out.
            const int pollMs = transcriptFile.is_open() ? 100 : -1;
            // With no transcript, the timeout of -1 makes poll wait until the pipe or stdin is
            // readable.
            const int ready = ::poll(p, 2, pollMs);
            // Copying runs before the exit checks, so bytes sent just before a signal still reach
            // the transcript.
            if (transcriptFile.is_open()) {
                const std::string sent = farEnd.sentBytes();
                if (sent.size() > transcribed) {
                    transcriptFile.write(sent.data() + transcribed,
                                         static_cast<std::streamsize>(sent.size() - transcribed));
                    transcriptFile.flush();
                    transcribed = sent.size();
                }
            }
            if (ready <= 0)
                continue; // a time-out, or interrupted by a signal: the pipe tells
            // The signal byte is never drained; this check alone ends the loop.
            if (p[0].revents & POLLIN)
                break;
            // POLLHUP is included so a hung-up stdin is noticed. The read then returns 0 and the
            // loop ends. Any bytes read are discarded.
            if (p[1].revents & (POLLIN | POLLHUP)) {
                char buf[256];
                if (::read(0, buf, sizeof buf) <= 0)
                    break; // stdin closed
            }
        }
        farEnd.stop();
    } catch (const std::exception& e) {
        std::cerr << "tarvu-farend: " << e.what() << "\n";
        rc = 1;
    }
    // Runs after errors too, so the pidfile does not outlive the process in either case.
    if (!pidfile.empty())
        std::filesystem::remove(pidfile);
    if (!ownFiles.empty()) {
        std::error_code ec;
        // The error_code overload keeps a failed cleanup from throwing at exit, and the exit
        // status stays rc.
        std::filesystem::remove_all(ownFiles, ec);
    }
    return rc;
}
