#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <mutex>
#include <string>

#include "serial/WorkerHost.h"

class QLineEdit;
class QPlainTextEdit;

namespace tarvu {

class Prompter;

// Carries the serial worker's requests over to the user-interface thread. Received text is gathered and
// given to TerminalView in batches (one line at a time would cost a blocking call and a layout per line);
// every waiting call first shows what has been gathered, so a line is in the pane before the interpreter
// acts on it. Text is 8-bit: "\r\n" becomes one line break in the widget, a lone "\r" is dropped.
class TerminalBridge : public QObject, public WorkerHost {
    Q_OBJECT
public:
    using LineHandler = std::function<void(const std::string& lastLine, const std::string& lineTail)>;

    // Made on the user-interface thread; the handlers run there. Must outlive the worker thread that uses it.
    TerminalBridge(QPlainTextEdit* terminal, QLineEdit* commandLine, Prompter& prompter, LineHandler onLine,
                   std::function<void()> onNextMessage, QObject* parent = nullptr);

    // WorkerHost, called from the worker thread.
    void appendTerminal(const std::string& text) override;
    void lineReceived(const std::string& lastLine, const std::string& lineTail) override;
    void nextMessage() override;
    void clearCommandLine() override;
    std::size_t terminalSelectionStart() override;
    void moveTerminalCaretToEnd() override;
    void insertTerminal(const std::string& text) override;
    void rewriteFromAnchor(std::size_t anchor, const std::string& text) override;
    void showMessage(const std::string& text, const std::string& title, Icon icon) override;

    // User-interface thread: shows the text gathered so far.
    void flush();

    // Converts 8-bit pane text to the widget's form. `pendingCr` carries a carriage return that ended the
    // previous piece, so that a CR LF split between two pieces still makes one line break.
    static QString toWidgetText(const std::string& text, bool& pendingCr);

private:
    // Runs f on the user-interface thread and waits for it.
    void runWaiting(const std::function<void()>& f);
    QString widgetText(const std::string& text); // user-interface thread only

    QPlainTextEdit* terminal_;
    QLineEdit* commandLine_;
    Prompter& prompter_;
    LineHandler onLine_;
    std::function<void()> onNextMessage_;

    std::mutex mutex_;
    std::string gathered_;     // guarded by mutex_
    bool flushQueued_ = false; // guarded by mutex_
    bool pendingCr_ = false;   // user-interface thread only
};

} // namespace tarvu
