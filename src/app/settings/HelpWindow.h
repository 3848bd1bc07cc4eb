#pragma once

#include <QTextBrowser>

namespace tarvu {

// The program's help, shown in its own window beside the main window; it does not block it.
class HelpWindow : public QTextBrowser {
    Q_OBJECT

public:
    explicit HelpWindow(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override; // Escape closes it
};

// Opens the help window, or brings it to the front when it is already open. Returns it.
HelpWindow* showHelp(QWidget* parent);

} // namespace tarvu
