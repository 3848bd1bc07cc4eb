#include "SerialThread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <algorithm>
#include <functional>

#include "QtSerialPort.h"
#include "TcpModemPort.h"
#include "serial/LinkState.h"
#include "serial/MessageBoxes.h"
#include "serial/SerialWorker.h"

namespace tarvu {

SerialThread::SerialThread(SerialConfig config, LinkState& link, PaneText& pane, LineHandOff& handOff,
                           MessageBoxes& boxes, TransferSteps* transfers, QObject* parent)
    : QThread(parent), config_(std::move(config)), link_(link), pane_(pane), handOff_(handOff), boxes_(boxes),
      transfers_(transfers) {}

SerialThread::~SerialThread() {
    stop();
}

void SerialThread::stop() {
    link_.keepRunning = false;
    if (!isRunning())
        return;
    // A message being typed or a transfer would otherwise hold the worker, and the closing program,
    // for as long as it takes: cut it short as Cancel does.
    link_.cancelRequest = true;
    // The worker may be waiting for this thread (a line being interpreted, a box): keep serving it.
    const bool serving =
        QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    while (!wait(QDeadlineTimer(serving ? 10 : 1000))) {
        link_.cancelRequest = true; // the worker clears it after each pass
        if (serving)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

void SerialThread::pause(int ms) {
    // In short steps, so that stop() does not wait out a long pause.
    // Precise: a coarse deadline may end a few milliseconds before the pause is over.
    QDeadlineTimer deadline(ms, Qt::PreciseTimer);
    while (link_.keepRunning.load() && !deadline.hasExpired())
        QThread::msleep(static_cast<unsigned long>(std::clamp<qint64>(deadline.remainingTime(), 0, 20)));
}

bool SerialThread::openSerial(QtSerialPort& port) {
    if (port.open(config_.device, config_.baudRate, config_.timeouts))
        return true;
    boxes_.showMessage("Could not open comm port\r\nSee if proper comm port is set\r\nor if another app is using it.",
                       config_.deviceTitle, Icon::Error);
    return false;
}

// The one place that decides what the worker talks through, at start and again for LogOn; it runs in the
// worker thread, which owns the port. The built-in modem is always there to talk to, so only a serial port
// is ever opened again.
void SerialThread::run() {
    std::unique_ptr<Port> port;
    std::function<bool()> reopen;
    if (config_.builtInModem) {
        port = std::make_unique<TcpModemPort>(config_.baudRate, config_.timeouts);
    } else {
        auto serial = std::make_unique<QtSerialPort>(&boxes_, [this] { emit portLost(); });
        openSerial(*serial);
        reopen = [this, raw = serial.get()] { return openSerial(*raw); };
        port = std::move(serial);
    }
    SerialWorker worker(*port, link_, pane_, handOff_, transfers_, config_.initialisationLine,
                        [this](int ms) { pause(ms); });
    worker.setReopener(std::move(reopen));
    worker.lineBuilder().setActTest(actTest_);
    worker.start();
    worker.run();
    port.reset(); // closed in this thread, after the loop has ended
}

} // namespace tarvu
