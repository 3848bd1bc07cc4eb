#include "TarvuApplication.h"

#include <QApplication>

#include "MainWindow.h"
#include "Timing.h"
#include "settings/SettingsRecord.h"

namespace tarvu {

namespace {

// The settings as read at start. Until the settings store is wired in, the defaults.
SettingsRecord loadStartupSettings() {
    return SettingsRecord{};
}

} // namespace

int runTarvu(int argc, char** argv) {
    QApplication app(argc, argv);

    const SettingsRecord settings = loadStartupSettings();

    // The window with its buttons, panes, fonts, picture and Personal menu texts; then the start-up
    // toggles, showing it and the welcome lines.
    MainWindow window(settings);
    window.startUp(settings);

    // The serial worker starts here, once every pane exists, so that it never addresses a missing one.

    // The status clock rewrites the Enter caption every second.
    window.startClock(timing().clockTickMs);

    QObject::connect(&window, &MainWindow::closed, &app, &QCoreApplication::quit);
    return app.exec();
}

} // namespace tarvu
