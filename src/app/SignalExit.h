#pragma once

#include <QObject>

class QSocketNotifier;

namespace tarvu {

// SIGTERM (a desktop session logging out), SIGHUP (the terminal Tarvu was started from closing) and
// SIGINT become a request on the user-interface thread, so that the program ends as closing its window
// does: the worker stops and the port is closed, its lock file with it. Only one may exist at a time.
// Elsewhere than on Unix it does nothing.
class SignalExit : public QObject {
    Q_OBJECT
public:
    explicit SignalExit(QObject* parent = nullptr);
    ~SignalExit() override; // the signals' default handling again

signals:
    void requested();

private:
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace tarvu
