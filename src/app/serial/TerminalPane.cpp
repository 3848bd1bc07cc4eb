#include "TerminalPane.h"

#include <QLineEdit>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QThread>
#include <algorithm>

namespace tarvu {

TerminalPane::TerminalPane(QPlainTextEdit* terminal, QLineEdit* commandLine, QObject* parent)
    : QObject(parent), terminal_(terminal), commandLine_(commandLine) {}

void TerminalPane::assertWindowThread() const {
    // The widgets belong to the user-interface thread; the worker reaches them only through the queue.
    Q_ASSERT_X(QThread::currentThread() == thread(), "TerminalPane", "a widget touched from the worker thread");
}

void TerminalPane::queue(Op op) {
    std::lock_guard lock(mutex_);
    if (op.kind == Op::Kind::Append && !queued_.empty() && queued_.back().kind == Op::Kind::Append)
        queued_.back().text += op.text;
    else
        queued_.push_back(std::move(op));
    if (!flushPosted_) {
        flushPosted_ = true;
        QMetaObject::invokeMethod(
            this, [this] { flush(); }, Qt::QueuedConnection);
    }
}

void TerminalPane::append(const std::string& text) {
    if (!text.empty())
        queue({Op::Kind::Append, text});
}

void TerminalPane::moveSelectionToEnd() {
    queue({Op::Kind::MoveToEnd, {}});
    runWaiting({});
}

std::size_t TerminalPane::selectionStart() {
    std::size_t start = 0;
    runWaiting([&] { start = static_cast<std::size_t>(terminal_->textCursor().selectionStart()); });
    return start;
}

void TerminalPane::insert(const std::string& text) {
    queue({Op::Kind::Insert, text});
    runWaiting({});
}

void TerminalPane::rewriteFromAnchor(std::size_t anchor, const std::string& text) {
    queue({Op::Kind::Rewrite, text, anchor});
    runWaiting({});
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
    if (QThread::currentThread() == thread())
        run();
    else
        QMetaObject::invokeMethod(this, run, Qt::BlockingQueuedConnection);
}

void TerminalPane::flush() {
    assertWindowThread();
    std::vector<Op> ops;
    {
        std::lock_guard lock(mutex_);
        ops.swap(queued_);
        flushPosted_ = false;
    }
    for (Op& op : ops)
        apply(op);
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
