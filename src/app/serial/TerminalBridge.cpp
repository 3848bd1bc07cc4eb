/*
 * Carries the serial worker's requests over to the user-interface thread. appendTerminal adds text
 * to gathered_ under mutex_ and keeps at most one queued flush() pending. flush takes the whole
 * batch, converts it and inserts it at the end of the pane. Every other request goes through
 * runWaiting, which blocks the worker until the user-interface thread has done the work.
 * runWaiting flushes first, so text appended before a waiting call is in the pane before that call
 * runs.
 */
#include "TerminalBridge.h"

#include <QLineEdit>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QThread>
#include <algorithm>
#include <optional>

#include "Prompter.h"

namespace tarvu {

TerminalBridge::TerminalBridge(QPlainTextEdit* terminal, QLineEdit* commandLine, Prompter& prompter, LineHandler onLine,
                               std::function<void()> onNextMessage, QObject* parent)
    : QObject(parent), terminal_(terminal), commandLine_(commandLine), prompter_(prompter), onLine_(std::move(onLine)),
      onNextMessage_(std::move(onNextMessage)) {}

// Example: the pieces "ab\r" and "\ncd" give "ab" with pendingCr set, then "\ncd"; the split CR LF
// makes one break.
QString TerminalBridge::toWidgetText(const std::string& text, bool& pendingCr) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    // A carried CR that is not followed by '\n' is dropped like any lone CR; the flag is cleared
    // either way.
    if (pendingCr && !text.empty()) {
        pendingCr = false;
        if (text[0] == '\n') {
            out += '\n';
            i = 1;
        }
    }
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r') {
            out += c;
            continue;
        }
        // A CR ending the piece cannot be judged until the next piece arrives, so it is held back
        // rather than dropped.
        if (i + 1 == text.size())
            pendingCr = true;
        else if (text[i + 1] == '\n')
            out += '\n', ++i;
        // a lone carriage return shows nothing
    }
    // Latin-1 maps each byte to the code point of the same value, so every 8-bit value passes
    // through unchanged.
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

QString TerminalBridge::widgetText(const std::string& text) {
    return toWidgetText(text, pendingCr_);
}

void TerminalBridge::appendTerminal(const std::string& text) {
    if (text.empty())
        return;
    std::lock_guard lock(mutex_);
    gathered_ += text;
    // Only the first append after a flush queues one; later appends join the batch, so many small
    // reads cost one widget update.
    if (!flushQueued_) {
        flushQueued_ = true;
        QMetaObject::invokeMethod(
            this, [this] { flush(); }, Qt::QueuedConnection);
    }
}

void TerminalBridge::flush() {
    std::string text;
    {
        std::lock_guard lock(mutex_);
        // Clearing flushQueued_ under the lock lets text appended during the insert below queue a
        // fresh flush instead of waiting for one that has already run.
        text.swap(gathered_);
        flushQueued_ = false;
    }
    if (text.empty())
        return;
    const QString shown = widgetText(text);
    // A piece of only "\r" converts to nothing, with its CR carried to the next piece.
    if (shown.isEmpty())
        return;
    // Insert at the end with a cursor of our own: a selection the user is making stays as it is. Without
    // one, the caret follows the text, as a terminal does.
    QTextCursor end(terminal_->document());
    end.movePosition(QTextCursor::End);
    end.insertText(shown);
    if (!terminal_->textCursor().hasSelection()) {
        terminal_->moveCursor(QTextCursor::End);
        terminal_->ensureCursorVisible();
    }
}

void TerminalBridge::runWaiting(const std::function<void()>& f) {
    // f is captured by reference; both paths return only after run has finished.
    auto run = [this, &f] {
        flush();
        f();
    };
    // On its own thread, a BlockingQueuedConnection would deadlock, so the work runs directly.
    if (QThread::currentThread() == thread())
        run();
    else
        QMetaObject::invokeMethod(this, run, Qt::BlockingQueuedConnection);
}

void TerminalBridge::lineReceived(const std::string& lastLine, const std::string& lineTail) {
    runWaiting([&] {
        if (onLine_)
            onLine_(lastLine, lineTail);
    });
}

void TerminalBridge::nextMessage() {
    runWaiting([&] {
        if (onNextMessage_)
            onNextMessage_();
    });
}

void TerminalBridge::clearCommandLine() {
    if (!commandLine_)
        return;
    // Queued after any flush already asked for, and before any later waiting call.
    QMetaObject::invokeMethod(
        this, [this] { commandLine_->clear(); }, Qt::QueuedConnection);
}

std::size_t TerminalBridge::terminalSelectionStart() {
    std::size_t start = 0;
    runWaiting([&] { start = static_cast<std::size_t>(terminal_->textCursor().selectionStart()); });
    return start;
}

void TerminalBridge::moveTerminalCaretToEnd() {
    runWaiting([&] { terminal_->moveCursor(QTextCursor::End); });
}

void TerminalBridge::insertTerminal(const std::string& text) {
    runWaiting([&] {
        QTextCursor cursor = terminal_->textCursor();
        cursor.insertText(widgetText(text));
        terminal_->setTextCursor(cursor);
        terminal_->ensureCursorVisible();
    });
}

void TerminalBridge::rewriteFromAnchor(std::size_t anchor, const std::string& text) {
    runWaiting([&] {
        QTextCursor cursor = terminal_->textCursor();
        const int end = cursor.selectionEnd();
        // Clamped so that `from` never passes the selection end; the text from the anchor to the
        // caret is replaced.
        const int from = static_cast<int>(std::min<std::size_t>(anchor, static_cast<std::size_t>(end)));
        cursor.setPosition(from);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.insertText(widgetText(text));
        terminal_->setTextCursor(cursor);
        terminal_->ensureCursorVisible();
    });
}

void TerminalBridge::showMessage(const std::string& text, const std::string& title, Icon icon) {
    runWaiting([&] {
        std::optional<std::string> caption;
        // An empty title passes no caption at all.
        if (!title.empty())
            caption = title;
        prompter_.message(text, caption, icon, Buttons::Ok);
    });
}

} // namespace tarvu
