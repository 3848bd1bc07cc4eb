#include "settings/HelpWindow.h"

#include <QKeyEvent>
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
    setAccessibleName(QStringLiteral("Tarvu Help"));
    setAccessibleDescription(QStringLiteral("Arrow keys move through the text, Tab to the next link, Return "
                                            "follows it; Escape closes the window"));
    // A caret, so that the text can be read line by line from the keyboard.
    setTextInteractionFlags(Qt::TextBrowserInteraction | Qt::TextSelectableByKeyboard);
    setOpenExternalLinks(false);
    setSource(QUrl(QStringLiteral("qrc:/tarvu/help.html")));
    resize(640, 560);
}

void HelpWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QTextBrowser::keyPressEvent(event);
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
