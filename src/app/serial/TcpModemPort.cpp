#include "TcpModemPort.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <climits>

namespace tarvu {

namespace {

int waitMs(qint64 left) {
    return static_cast<int>(std::clamp<qint64>(left, 1, INT_MAX));
}

constexpr qint64 pullSize = 4096;

} // namespace

TcpModemPort::TcpModemPort(const std::string& baudRate, const TimeoutRecord& timeouts)
    : modem_(baudRate), socket_(std::make_unique<QTcpSocket>()), timeouts_(timeouts) {}

TcpModemPort::~TcpModemPort() {
    socket_->abort();
}

void TcpModemPort::service() {
    modem_.tick(BuiltInModem::Clock::now());
    const QAbstractSocket::SocketState state = socket_->state();
    switch (modem_.lineWanted()) {
    case BuiltInModem::Line::Down:
        if (state != QAbstractSocket::UnconnectedState)
            socket_->abort(); // hung up, given up dialling, or busy
        break;
    case BuiltInModem::Line::Dialing:
        if (modem_.dialCount() != dialsStarted_) {
            dialsStarted_ = modem_.dialCount();
            socket_->abort();
            socket_->connectToHost(QString::fromStdString(modem_.dialTarget().host), modem_.dialTarget().port);
        } else if (state == QAbstractSocket::ConnectedState) {
            // Typing and XMODEM's one-byte answers must not wait for more to send with them.
            socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            socket_->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
            modem_.connected();
        } else if (state == QAbstractSocket::UnconnectedState) {
            modem_.dialFailed(); // refused, unreachable, or no such host
        }
        break;
    case BuiltInModem::Line::Up:
        // What the host sent before it closed is read first; the carrier goes after it.
        if (state != QAbstractSocket::ConnectedState && socket_->bytesAvailable() == 0)
            modem_.hostClosed();
        break;
    }
    sendToHost();
}

void TcpModemPort::sendToHost() {
    const std::string out = modem_.takeForHost();
    if (out.empty() || socket_->state() != QAbstractSocket::ConnectedState)
        return;
    socket_->write(out.data(), static_cast<qint64>(out.size()));
    socket_->flush();
}

void TcpModemPort::pull() {
    if (!socket_->isOpen())
        return;
    if (socket_->state() == QAbstractSocket::ConnectedState && socket_->bytesAvailable() == 0)
        socket_->waitForReadyRead(0); // takes in what has arrived, and notices a close
    const QByteArray bytes = socket_->read(pullSize);
    if (bytes.isEmpty())
        return;
    modem_.fromHost(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
    sendToHost(); // the telnet answers
}

void TcpModemPort::waitForLine(int ms) {
    switch (socket_->state()) {
    case QAbstractSocket::ConnectedState:
        if (socket_->bytesAvailable() == 0)
            socket_->waitForReadyRead(ms);
        break;
    case QAbstractSocket::HostLookupState:
    case QAbstractSocket::ConnectingState: {
        // waitForConnected() would give the call up when its wait ran out: let the call go on by itself
        // instead, in this thread's own event loop, for as long as the read may wait.
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        QObject::connect(socket_.get(), &QAbstractSocket::connected, &loop, &QEventLoop::quit);
        QObject::connect(socket_.get(), &QAbstractSocket::errorOccurred, &loop, &QEventLoop::quit);
        loop.exec();
        break;
    }
    default:
        QThread::msleep(static_cast<unsigned long>(ms));
        break;
    }
}

std::size_t TcpModemPort::read(std::uint8_t* buffer, std::size_t n) {
    if (n == 0)
        return 0;
    const qint64 limit = static_cast<qint64>(n) * timeouts_.readMultiplier + timeouts_.readConstant;
    QElapsedTimer timer;
    timer.start();
    std::size_t got = 0;
    for (;;) {
        service();
        if (modem_.pendingForTerminal() < n - got)
            pull();
        got += modem_.takeForTerminal(buffer + got, n - got);
        const qint64 left = limit - timer.elapsed();
        if (got >= n || left <= 0)
            break;
        int wait = waitMs(left);
        if (const int due = modem_.msUntilDue(BuiltInModem::Clock::now()); due >= 0)
            wait = std::min(wait, waitMs(due));
        waitForLine(wait);
    }
    return got;
}

std::size_t TcpModemPort::write(const std::uint8_t* data, std::size_t n) {
    if (n == 0)
        return 0;
    modem_.fromTerminal(data, n, BuiltInModem::Clock::now());
    service();
    // Paced like the serial line: wait for the bytes to leave, up to the write time-out (none when both write
    // values are 0). What is still queued then goes later: a TCP stream cannot drop part of itself.
    const qint64 limit = static_cast<qint64>(n) * timeouts_.writeMultiplier + timeouts_.writeConstant;
    QElapsedTimer timer;
    timer.start();
    while (limit > 0 && socket_->state() == QAbstractSocket::ConnectedState && socket_->bytesToWrite() > 0 &&
           timer.elapsed() < limit)
        socket_->waitForBytesWritten(waitMs(limit - timer.elapsed()));
    return n;
}

void TcpModemPort::purgeReceive() {
    service();
    // What has arrived by now, once: a host that keeps sending must not hold the worker here.
    pull();
    while (socket_->bytesAvailable() > 0)
        pull();
    modem_.discardForTerminal();
}

} // namespace tarvu
