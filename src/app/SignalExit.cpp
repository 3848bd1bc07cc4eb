/*
 * Turns SIGTERM, SIGHUP and SIGINT into the requested signal on the object's own thread. The
 * handler writes one byte into one end of a socket pair, and a socket notifier on the other end
 * reads it and emits. The descriptors live at file scope so the handler can reach them, which is
 * why only one instance can work at a time.
 */
#include "SignalExit.h"

#include <QSocketNotifier>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace tarvu {

#ifdef Q_OS_UNIX
namespace {

int wakeFds[2] = {-1, -1};
constexpr int handledSignals[] = {SIGTERM, SIGHUP, SIGINT};

// All a handler may do: one write that wakes the event loop.
void onSignal(int number) {
    const int saved = errno;
    const char byte = static_cast<char>(number);
    [[maybe_unused]] const auto written = ::write(wakeFds[0], &byte, 1);
    errno = saved;
}

} // namespace
#endif

SignalExit::SignalExit(QObject* parent) : QObject(parent) {
#ifdef Q_OS_UNIX
    // If the pair cannot be made, no handler is installed and notifier_ stays null, so the
    // destructor does nothing.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, wakeFds) != 0)
        return;
    // A burst of signals must not block the handler on a full socket.
    ::fcntl(wakeFds[0], F_SETFL, ::fcntl(wakeFds[0], F_GETFL) | O_NONBLOCK);
    notifier_ = new QSocketNotifier(wakeFds[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        // Reading the byte drains the socket, so the notifier does not fire again for a signal
        // already handled.
        [[maybe_unused]] const auto got = ::read(wakeFds[1], &byte, 1);
        emit requested();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // With SA_RESTART, a system call interrupted by one of these signals restarts instead of
    // failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (int number : handledSignals)
        ::sigaction(number, &action, nullptr);
#endif
}

SignalExit::~SignalExit() {
#ifdef Q_OS_UNIX
    if (!notifier_)
        return;
    // Default handling comes back before the sockets close, so a late signal never writes to a
    // closed descriptor.
    for (int number : handledSignals)
        ::signal(number, SIG_DFL);
    delete notifier_;
    ::close(wakeFds[0]);
    ::close(wakeFds[1]);
    wakeFds[0] = wakeFds[1] = -1;
#endif
}

} // namespace tarvu
