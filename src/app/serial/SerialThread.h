#pragma once

#include <QString>
#include <QThread>
#include <string>

#include "serial/LineBuilder.h"
#include "serial/Port.h"

namespace tarvu {

class LineHandOff;
class MessageBoxes;
class PaneText;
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
};

// Derives the worker's configuration from the settings read at start.
SerialConfig serialConfigFromSettings(const SettingsRecord& settings);

// The serial worker thread. It opens the port inside itself (a box tells the user if that fails and the
// program goes on offline), queues the modem initialisation line and runs the worker's loop until stop().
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

protected:
    void run() override;

private:
    void pause(int ms);

    SerialConfig config_;
    LinkState& link_;
    PaneText& pane_;
    LineHandOff& handOff_;
    MessageBoxes& boxes_;
    TransferSteps* transfers_;
    LineBuilder::ActTest actTest_;
};

} // namespace tarvu
