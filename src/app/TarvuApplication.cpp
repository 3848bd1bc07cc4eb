#include "TarvuApplication.h"

#include <QApplication>

#include "MainWindow.h"
#include "Session.h"
#include "SignalExit.h"
#include "settings/Settings.h"
#include "settings/SettingsLocation.h"

namespace tarvu {

int runTarvu(int argc, char** argv) {
    QApplication app(argc, argv);

    // Settings are read once, here; only the configuration dialog writes them, for the next start.
    const std::string section = currentUserSection();
    ProfileFile profile = openSettingsFile();
    SettingsRecord settings = loadSettings(profile, section);

    Session session(std::move(settings), std::move(profile), section);
    // Queued: the window may close before the event loop runs (a signal during start-up's boxes).
    QObject::connect(&session.window(), &MainWindow::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    SignalExit exitSignals;
    QObject::connect(&exitSignals, &SignalExit::requested, &session.window(), [&session] { session.end(); });
    session.start();
    return app.exec();
}

} // namespace tarvu
