#include "QtSerialPort.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <algorithm>
#include <climits>

#include <QFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <poll.h>
#include <sys/stat.h>
#endif

#include "Timing.h"
#include "serial/MessageBoxes.h"

namespace tarvu {

namespace {

int waitMs(qint64 left) {
    return static_cast<int>(std::clamp<qint64>(left, 0, INT_MAX));
}

// QSerialPort reports a hung-up line (the far end of a pseudo-terminal closed) as a read error or a
// wait that ran out without an error, not as a lost resource; the descriptor tells.
bool hungUp(QSerialPort& port) {
#ifdef Q_OS_UNIX
    pollfd p{static_cast<int>(port.handle()), 0, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
#else
    Q_UNUSED(port);
    return false;
#endif
}

} // namespace

QtSerialPort::QtSerialPort(MessageBoxes* boxes, std::function<void()> onLost)
    : boxes_(boxes), onLost_(std::move(onLost)) {
    nodeClock_.start();
}

QString QtSerialPort::systemLocation(const QString& device) {
#ifdef Q_OS_UNIX
    // As QSerialPort itself resolves a port name.
    if (device.startsWith(QLatin1Char('/')) || device.startsWith(QLatin1String("./")) ||
        device.startsWith(QLatin1String("../")))
        return device;
    return QStringLiteral("/dev/") + device;
#else
    return device;
#endif
}

QtSerialPort::~QtSerialPort() {
    close();
}

bool QtSerialPort::open(const QString& device, const std::string& baudRate, const TimeoutRecord& timeouts) {
    close();
    timeouts_ = timeouts;
    gone_ = false;
    location_ = systemLocation(device);
    lastNodeCheck_ = nodeClock_.elapsed();
    port_ = std::make_unique<QSerialPort>();
    port_->setPortName(device);
    if (!port_->open(QIODevice::ReadWrite)) {
        port_.reset();
        return false;
    }
    qint32 rate = 0;
    for (char c : baudRate) {
        if (c < '0' || c > '9' || rate > 100000000)
            break;
        rate = rate * 10 + (c - '0');
    }
    if (rate > 0)
        port_->setBaudRate(rate);
    port_->setDataBits(QSerialPort::Data8);
    port_->setParity(QSerialPort::NoParity);
    port_->setStopBits(QSerialPort::OneStop);
    port_->setFlowControl(QSerialPort::NoFlowControl);
    port_->clearError();
    return true;
}

void QtSerialPort::close() {
    if (port_) {
        port_->close();
        port_.reset();
    }
}

bool QtSerialPort::isOpen() const {
    return port_ && port_->isOpen() && !gone_;
}

bool QtSerialPort::nodeStillThere() {
#ifdef Q_OS_UNIX
    const qint64 now = nodeClock_.elapsed();
    if (now - lastNodeCheck_ < timing().deviceCheckMs)
        return true;
    lastNodeCheck_ = now;
    struct stat byHandle {};
    struct stat byPath {};
    if (::fstat(static_cast<int>(port_->handle()), &byHandle) != 0)
        return false;
    if (::stat(QFile::encodeName(location_).constData(), &byPath) != 0)
        return errno != ENOENT && errno != ENOTDIR; // only a missing node says the device is gone
    // A node made anew (the adapter plugged in again) is another device than the one that is open.
    return byPath.st_dev == byHandle.st_dev && byPath.st_ino == byHandle.st_ino;
#else
    return true;
#endif
}

bool QtSerialPort::stillUsable() {
    const QSerialPort::SerialPortError error = port_->error();
    const bool lost = error == QSerialPort::ResourceError || (error != QSerialPort::TimeoutError && hungUp(*port_)) ||
                      !nodeStillThere();
    if (!lost) {
        port_->clearError();
        return true;
    }
    reportLost();
    return false;
}

void QtSerialPort::reportLost() {
    // The device went away (unplugged adapter, closed far end): closed, so that nothing reads the dead
    // descriptor again, and the program carries on offline.
    gone_ = true;
    port_->close();
    if (boxes_)
        boxes_->showMessage("The comm port " + QFile::encodeName(location_).toStdString() +
                                " is no longer available.\r\nThe program carries on offline.\r\n"
                                "Plug it in again and press LogOn to use it.",
                            "ERROR", Icon::Error);
    if (onLost_)
        onLost_();
}

std::size_t QtSerialPort::read(std::uint8_t* buffer, std::size_t n) {
    if (!isOpen() || n == 0)
        return 0;
    // Bytes already here need no clock: at full speed the worker reads a byte at a time, and reading the
    // clock for each would cost more than the byte.
    const qint64 ready = port_->read(reinterpret_cast<char*>(buffer), static_cast<qint64>(n));
    std::size_t got = ready > 0 ? static_cast<std::size_t>(ready) : 0;
    if (got >= n)
        return got;
    const qint64 limit = static_cast<qint64>(n) * timeouts_.readMultiplier + timeouts_.readConstant;
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        const qint64 r = port_->read(reinterpret_cast<char*>(buffer + got), static_cast<qint64>(n - got));
        if (r > 0)
            got += static_cast<std::size_t>(r);
        if (got >= n)
            break;
        if (!port_->waitForReadyRead(waitMs(limit - timer.elapsed()))) {
            if (!stillUsable())
                break;
            if (timer.elapsed() >= limit) {
                const qint64 last = port_->read(reinterpret_cast<char*>(buffer + got), static_cast<qint64>(n - got));
                if (last > 0)
                    got += static_cast<std::size_t>(last);
                break;
            }
        }
    }
    return got;
}

std::size_t QtSerialPort::write(const std::uint8_t* data, std::size_t n) {
    if (!isOpen() || n == 0)
        return 0;
    const qint64 written = port_->write(reinterpret_cast<const char*>(data), static_cast<qint64>(n));
    if (written < 0) {
        stillUsable();
        return 0;
    }
    // Both write values 0 means no limit, as with the platform's own time-out record.
    const qint64 limit = static_cast<qint64>(n) * timeouts_.writeMultiplier + timeouts_.writeConstant;
    QElapsedTimer timer;
    timer.start();
    while (port_->bytesToWrite() > 0) {
        const int wait = limit == 0 ? -1 : waitMs(limit - timer.elapsed());
        if (!port_->waitForBytesWritten(wait)) {
            if (!stillUsable())
                return 0;
            if (limit != 0 && timer.elapsed() >= limit)
                break;
        }
    }
    const qint64 left = port_->bytesToWrite();
    if (left > 0)
        port_->clear(QSerialPort::Output); // what missed the time-out is lost, not sent later
    return n - static_cast<std::size_t>(std::clamp<qint64>(left, 0, static_cast<qint64>(n)));
}

void QtSerialPort::purgeReceive() {
    if (!isOpen())
        return;
    port_->clear(QSerialPort::Input);
    port_->readAll(); // QSerialPort keeps its own buffer above the driver's
}

} // namespace tarvu
