#pragma once

#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "serial/Port.h"

class QSerialPort;

namespace tarvu {

class MessageBoxes;

// The serial line over QSerialPort with blocking calls, made and used in the worker thread only. A read of
// n bytes ends when n bytes have come or n * readMultiplier + readConstant ms have passed; a write is
// bounded the same way by the write values, and what has not gone out by then is dropped. If the device
// goes away (the line hangs up, or its device node disappears or is replaced), that is reported once and
// the port behaves as closed from then on, until it is opened again.
class QtSerialPort : public Port {
public:
    // `boxes` shows the one report of a vanished device, a box naming it; may be null. `onLost`, if set,
    // is called after that report.
    explicit QtSerialPort(MessageBoxes* boxes, std::function<void()> onLost = {});
    ~QtSerialPort() override;

    // Opens the device for reading and writing, 8 data bits, no parity, 1 stop bit, at the rate given by
    // the leading digits of baudRate (without digits the device keeps its rate). False if it cannot be
    // opened.
    bool open(const QString& device, const std::string& baudRate, const TimeoutRecord& timeouts);
    void close();

    bool isOpen() const override;
    std::size_t read(std::uint8_t* buffer, std::size_t n) override;
    std::size_t write(const std::uint8_t* data, std::size_t n) override;
    void setTimeouts(const TimeoutRecord& timeouts) override { timeouts_ = timeouts; }
    TimeoutRecord timeouts() const override { return timeouts_; }
    void purgeReceive() override;

    // The device's path as opened: a name without a folder is one in /dev.
    static QString systemLocation(const QString& device);

private:
    // After a failed wait: true if the port is still usable (a time-out is normal).
    bool stillUsable();
    // True while the device node the port was opened by still names the device that is open. Looked at
    // at most once per Timing::deviceCheckMs, so a quiet line costs one stat a second.
    bool nodeStillThere();
    void reportLost();

    MessageBoxes* boxes_;
    std::function<void()> onLost_;
    std::unique_ptr<QSerialPort> port_;
    QString location_;
    TimeoutRecord timeouts_;
    bool gone_ = false;
    qint64 lastNodeCheck_ = 0; // ms on nodeClock_
    QElapsedTimer nodeClock_;
};

} // namespace tarvu
