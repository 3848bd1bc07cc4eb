#pragma once

#include <QString>
#include <QThread>
#include <memory>
#include <string>

#include "serial/LineBuilder.h"
#include "serial/Port.h"

namespace tarvu {

class LineHandOff;
class MessageBoxes;
class PaneText;
class QtSerialPort;
class TransferSteps;
struct LinkState;
struct SettingsRecord;

// What the serial worker needs from the settings.
struct SerialConfig {
    QString device;          // what is opened (deviceForComPort)
    std::string deviceTitle; // the name shown to the user, "Com1:"
    std::string baudRate = "2400";
    TimeoutRecord timeouts;
    std::string initialisationLine = "ATE1\r\n";
    bool builtInModem = false; // ComPort "tcp": the modem that dials over TCP instead of the device
};

// Derives the worker's configuration from the settings read at start.
SerialConfig serialConfigFromSettings(const SettingsRecord& settings);

// The serial worker thread. It opens the port inside itself (a box tells the user if that fails and the
// program goes on offline), or makes the built-in modem, queues the modem initialisation line and runs the worker's
// loop until stop(). LogOn has the worker open a serial port again the same way when it was lost or never opened.
class SerialThread : public QThread {
    Q_OBJECT
public:
    SerialThread(SerialConfig config, LinkState& link, PaneText& pane, LineHandOff& handOff, MessageBoxes& boxes,
                 TransferSteps* transfers, QObject* parent = nullptr);
    ~SerialThread() override; // stops the worker

    // Before start(): lets the worker hand quiet lines over without waiting (LineBuilder::setActTest).
    void setActTest(LineBuilder::ActTest test) { actTest_ = std::move(test); }

    // Ends the worker and waits for it; the port is closed in the worker thread after the loop has ended.
    // On the user-interface thread, requests the worker is waiting for are still served meanwhile.
    void stop();

signals:
    // The device went away and the user has been told; emitted on the worker thread.
    void portLost();

protected:
    void run() override;

private:
    void pause(int ms);
    // Opens the serial port, at start and again for LogOn; a failure is reported.
    bool openSerial(QtSerialPort& port);

    SerialConfig config_;
    LinkState& link_;
    PaneText& pane_;
    LineHandOff& handOff_;
    MessageBoxes& boxes_;
    TransferSteps* transfers_;
    LineBuilder::ActTest actTest_;
};

} // namespace tarvu
