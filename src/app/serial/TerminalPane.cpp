#include "TerminalPane.h"

#include <QLineEdit>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <algorithm>

namespace tarvu {

TerminalPane::TerminalPane(QPlainTextEdit* terminal, QLineEdit* commandLine, QObject* parent)
    : QObject(parent), terminal_(terminal), commandLine_(commandLine) {
    restTimer_.setSingleShot(true);
    connect(&restTimer_, &QTimer::timeout, this, [this] { flushSoon(); });
    sinceFlush_.start();
}

// Cheap checks of the two rules of the threads, in debug builds: the worker reaches the widgets only
// through this queue, and the window never waits for the worker.
void TerminalPane::assertWindowThread() const {
    Q_ASSERT_X(QThread::currentThread() == thread(), "TerminalPane", "a widget touched from the worker thread");
}

void TerminalPane::assertWorkerThread() const {
    Q_ASSERT_X(QThread::currentThread() != thread(), "TerminalPane", "the window thread waiting for itself");
}

void TerminalPane::post() {
    if (!flushPosted_) {
        flushPosted_ = true;
        QMetaObject::invokeMethod(
            this, [this] { flushSoon(); }, Qt::QueuedConnection);
    }
}

void TerminalPane::flushSoon() {
    const qint64 left = restMs_ - sinceFlush_.elapsed();
    if (left > 0) {
        if (!restTimer_.isActive())
            restTimer_.start(static_cast<int>(left));
        return;
    }
    if (flushBatch()) {
        // More than a batch was waiting: the rest after the window's other events.
        QMetaObject::invokeMethod(
            this, [this] { flushSoon(); }, Qt::QueuedConnection);
    }
}

void TerminalPane::queue(Op op) {
    assertWorkerThread();
    std::lock_guard lock(mutex_);
    if (op.kind == Op::Kind::Append && !queued_.empty() && queued_.back().kind == Op::Kind::Append)
        queued_.back().text += op.text;
    else
        queued_.push_back(std::move(op));
    post();
}

void TerminalPane::keepTail(const std::string& lineTail) {
    assertWorkerThread();
    std::lock_guard lock(mutex_);
    keptTail_ = lineTail;
    post();
}

void TerminalPane::append(const std::string& text) {
    if (!text.empty())
        queue({Op::Kind::Append, text});
}

void TerminalPane::moveSelectionToEnd() {
    queue({Op::Kind::MoveToEnd, {}});
}

std::size_t TerminalPane::selectionStart() {
    std::size_t start = 0;
    runWaiting([&] { start = static_cast<std::size_t>(terminal_->textCursor().selectionStart()); });
    return start;
}

void TerminalPane::insert(const std::string& text) {
    queue({Op::Kind::Insert, text});
}

void TerminalPane::rewriteFromAnchor(std::size_t anchor, const std::string& text) {
    queue({Op::Kind::Rewrite, text, anchor});
}

void TerminalPane::clearCommandLine() {
    if (commandLine_)
        queue({Op::Kind::ClearCommandLine, {}});
}

void TerminalPane::runWaiting(const std::function<void()>& f) {
    auto run = [this, &f] {
        flush();
        if (f)
            f();
    };
    assertWorkerThread();
    if (QThread::currentThread() == thread()) {
        run(); // a blocking call to itself would never return
        return;
    }
    QMetaObject::invokeMethod(this, run, Qt::BlockingQueuedConnection);
}

void TerminalPane::flush() {
    while (flushBatch()) {
    }
}

bool TerminalPane::flushBatch() {
    assertWindowThread();
    std::vector<Op> ops;
    std::optional<std::string> tail;
    bool more = false;
    {
        std::lock_guard lock(mutex_);
        std::size_t taken = 0;
        std::size_t bytes = 0;
        while (taken < queued_.size() && bytes < batchBytes) {
            Op& op = queued_[taken];
            if (op.kind == Op::Kind::Append && bytes + op.text.size() > batchBytes) {
                // Split a long append; the rest stays first in the queue.
                const std::size_t part = batchBytes - bytes;
                ops.push_back({Op::Kind::Append, op.text.substr(0, part)});
                op.text.erase(0, part);
                bytes = batchBytes;
                break;
            }
            bytes += op.text.size();
            ops.push_back(std::move(op));
            ++taken;
        }
        queued_.erase(queued_.begin(), queued_.begin() + static_cast<std::ptrdiff_t>(taken));
        more = !queued_.empty();
        if (!more)
            tail.swap(keptTail_); // the tail goes with the batch that ends at its line
        flushPosted_ = more;
    }
    QElapsedTimer cost;
    cost.start();
    for (std::size_t i = 0; i < ops.size(); ++i) {
        if (const std::size_t later = sweepingRewrite(ops, i))
            i = later - 1; // this rewrite and the inserts after it leave nothing behind
        else
            apply(ops[i]);
    }
    if (tail && tailHandler_)
        tailHandler_(*tail);
    // A long last paragraph is laid out again in full at the next change: rest four times as long as
    // this batch took, so that the next layout comes with four times as much new text.
    const bool longParagraph = terminal_->document()->lastBlock().length() > longParagraphChars;
    restMs_ = longParagraph ? std::min<qint64>(4 * cost.elapsed() + 1, maxRestMs) : 0;
    sinceFlush_.restart();
    return more;
}

// The index of a later rewrite that sweeps away ops[i], or 0. A rewrite followed in the same batch by another from the
// same anchor, with only inserts in between, leaves nothing of itself or of those inserts: the later rewrite replaces
// everything from the anchor to the caret, which stands after all of them. That holds when this rewrite starts at its
// anchor, that is when the selection does not end before the anchor; and when the later text does not begin with the
// line feed that a carriage return held back here would have turned into a line break.
std::size_t TerminalPane::sweepingRewrite(const std::vector<Op>& ops, std::size_t i) const {
    const Op& op = ops[i];
    if (op.kind != Op::Kind::Rewrite)
        return 0;
    for (std::size_t j = i + 1; j < ops.size(); ++j) {
        const Op& later = ops[j];
        if (later.kind == Op::Kind::Insert)
            continue;
        if (later.kind != Op::Kind::Rewrite || later.anchor != op.anchor || later.text.starts_with('\n'))
            return 0;
        return static_cast<std::size_t>(terminal_->textCursor().selectionEnd()) >= op.anchor ? j : 0;
    }
    return 0;
}

void TerminalPane::apply(Op& op) {
    switch (op.kind) {
    case Op::Kind::Append: {
        const QString shown = hostText_.toWidget(op.text);
        if (shown.isEmpty())
            return;
        // The selection moves to the end and the text replaces it there. A selection the user left behind
        // goes, so that what follows (a transfer's progress, an upload's announcement, a line pick)
        // starts from the text just received, not from the old selection.
        QTextCursor end(terminal_->document());
        end.movePosition(QTextCursor::End);
        end.insertText(shown);
        terminal_->setTextCursor(end);
        terminal_->ensureCursorVisible();
        return;
    }
    case Op::Kind::MoveToEnd:
        terminal_->moveCursor(QTextCursor::End);
        return;
    case Op::Kind::Insert: {
        QTextCursor cursor = terminal_->textCursor();
        cursor.insertText(hostText_.toWidget(op.text));
        terminal_->setTextCursor(cursor);
        terminal_->ensureCursorVisible();
        return;
    }
    case Op::Kind::Rewrite: {
        QTextCursor cursor = terminal_->textCursor();
        const int end = cursor.selectionEnd();
        const int from = static_cast<int>(std::min<std::size_t>(op.anchor, static_cast<std::size_t>(end)));
        cursor.setPosition(from);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.insertText(hostText_.toWidget(op.text));
        terminal_->setTextCursor(cursor);
        terminal_->ensureCursorVisible();
        return;
    }
    case Op::Kind::ClearCommandLine:
        commandLine_->clear();
        return;
    }
}

void TerminalPane::setText(const QString& text) {
    flush();
    terminal_->setPlainText(text);
}

void TerminalPane::insertAtSelection(const QString& text) {
    flush();
    terminal_->insertPlainText(text);
}

void TerminalPane::clear() {
    flush();
    terminal_->clear();
}

} // namespace tarvu
