#pragma once

#include <QObject>
#include <QString>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "HostText.h"
#include "serial/PaneText.h"

class QLineEdit;
class QPlainTextEdit;

namespace tarvu {

// The one writer of TerminalView's text. The serial worker's writes (host text, the typist's echo, the
// transfers' progress) arrive through PaneText from the worker thread; the window's own writes (Clear,
// a pane emptied by a command, a file opened into it, the upload's announcement) come from the
// user-interface thread. Both go through here, so there is one order to reason about:
//
// - What the worker writes is queued and shown in batches on the user-interface thread, in the order
//   written: a blocking call and a layout per line would cost more than a fast line delivers.
// - Before anything that must come after it (a waiting call of the line hand-off or the boxes, or one of
//   the window's own writes), everything queued is shown first. So a line is in the pane before anything
//   the interpreter does about it shows, and host text that came before a command is there before the
//   command changes the pane.
//
// Host text follows HostText's rule; the window's own writes come already converted.
class TerminalPane : public QObject, public PaneText {
    Q_OBJECT
public:
    // Made on the user-interface thread; must outlive the worker thread that writes to it.
    TerminalPane(QPlainTextEdit* terminal, QLineEdit* commandLine, QObject* parent = nullptr);

    QPlainTextEdit* widget() const { return terminal_; }

    // PaneText: worker thread.
    void append(const std::string& text) override;
    void moveSelectionToEnd() override;
    std::size_t selectionStart() override;
    void insert(const std::string& text) override;
    void rewriteFromAnchor(std::size_t anchor, const std::string& text) override;
    void clearCommandLine() override;

    // Worker thread: runs f on the user-interface thread once everything written before is shown, and
    // waits for it. The one way the worker waits for the window.
    void runWaiting(const std::function<void()>& f);

    // User-interface thread: shows everything queued so far.
    void flush();

    // User-interface thread: the window's own writes, each after whatever the worker wrote before.
    void setText(const QString& text);
    void insertAtSelection(const QString& text);
    void clear();

private:
    struct Op {
        enum class Kind { Append, MoveToEnd, Insert, Rewrite, ClearCommandLine } kind;
        std::string text;
        std::size_t anchor = 0;
    };
    void queue(Op op);  // worker thread
    void apply(Op& op); // user-interface thread
    void assertWindowThread() const;

    QPlainTextEdit* terminal_;
    QLineEdit* commandLine_;
    HostText hostText_; // user-interface thread only

    std::mutex mutex_;
    std::vector<Op> queued_;   // guarded by mutex_
    bool flushPosted_ = false; // guarded by mutex_
};

} // namespace tarvu
