#include "settings/HelpWindow.h"

#include <QPointer>
#include <QUrl>

// Resources of a static library are registered by hand before first use.
static void registerHelpResource() {
    Q_INIT_RESOURCE(help);
}

namespace tarvu {

HelpWindow::HelpWindow(QWidget* parent) : QTextBrowser(parent) {
    registerHelpResource();
    setWindowFlag(Qt::Window);
    setWindowTitle(QStringLiteral("Tarvu Help"));
    setObjectName(QStringLiteral("helpWindow"));
    setOpenExternalLinks(false);
    setSource(QUrl(QStringLiteral("qrc:/tarvu/help.html")));
    resize(640, 560);
}

HelpWindow* showHelp(QWidget* parent) {
    static QPointer<HelpWindow> window;
    if (!window)
        window = new HelpWindow(parent);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

} // namespace tarvu
