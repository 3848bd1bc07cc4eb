#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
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
//   written: a blocking call and a layout per line would cost more than a fast line delivers. Nothing
//   the worker writes waits, except reading the selection.
// - The cost stays linear in the text whatever its line ends. A batch is at most batchBytes of text, so
//   that the window paints and answers between batches however fast the text comes. And a paragraph
//   that keeps growing without a line end (a binary file shown by mistake, prompts run together) is laid
//   out again in full at every change: while the last paragraph is long, the pane rests four times as
//   long as the last batch took before the next, so that each layout is paid for by as much new text.
// - A batch is shown as its calls one by one would show it, with one shortcut: a progress rewrite that a
//   later rewrite from the same anchor in the same batch sweeps away is skipped, with whatever was
//   inserted in between. The user never sees a batch half done, so only the last progress line of each
//   batch (the last one at each repaint) is drawn, and the final text is the same.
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

    // Worker thread: the tail of a line the interpreter leaves alone, handed to the tail handler when
    // the batch holding the line is shown (only the last of a batch: nobody can look in between).
    void keepTail(const std::string& lineTail);
    // Runs on the user-interface thread with each kept tail.
    void setTailHandler(std::function<void(const std::string&)> handler) { tailHandler_ = std::move(handler); }

    // Worker thread: runs f on the user-interface thread once everything written before is shown, and
    // waits for it. The one way the worker waits for the window.
    void runWaiting(const std::function<void()>& f);

    // User-interface thread: shows everything queued so far.
    void flush();

    static constexpr std::size_t batchBytes = 256 * 1024;
    static constexpr int longParagraphChars = 4096;
    static constexpr qint64 maxRestMs = 1000;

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
    void post();        // worker thread, mutex_ held: a flush is on its way
    void flushSoon();   // user-interface thread: now, or when the rest after a long paragraph is over
    bool flushBatch();  // user-interface thread: one batch; true if more is queued
    void apply(Op& op); // user-interface thread
    std::size_t sweepingRewrite(const std::vector<Op>& ops, std::size_t i) const;
    void assertWindowThread() const;
    void assertWorkerThread() const;

    QPlainTextEdit* terminal_;
    QLineEdit* commandLine_;
    HostText hostText_; // user-interface thread only
    std::function<void(const std::string&)> tailHandler_;
    QElapsedTimer sinceFlush_; // user-interface thread only
    qint64 restMs_ = 0;        // user-interface thread only
    QTimer restTimer_;

    std::mutex mutex_;
    std::vector<Op> queued_;              // guarded by mutex_
    std::optional<std::string> keptTail_; // guarded by mutex_
    bool flushPosted_ = false;            // guarded by mutex_
};

} // namespace tarvu
