#include "TerminalSpeech.h"

#include <QAccessibleWidget>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

#include "Timing.h"
#include "serial/LinkState.h"

namespace tarvu {

namespace {

// Enough for a page of host text; a reader would not be asked to read more at once.
constexpr qsizetype maxBatch = 3000;
constexpr long long blockBytes = 128;

QAccessibleInterface* announcerInterface(const QString& className, QObject* object) {
    if (className == QLatin1String("tarvu::Announcer") && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
    return nullptr;
}

} // namespace

Announcer::Announcer(QWidget* parent) : QWidget(parent) {
    static const bool installed = [] {
        QAccessible::installFactory(announcerInterface);
        return true;
    }();
    (void)installed;
    setObjectName(QStringLiteral("Announcer"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, 1, 1); // left of the first button, beneath everything
    lower();
}

void Announcer::say(const QString& text) {
    if (text.isEmpty() || !window()->isActiveWindow())
        return;
    setAccessibleName(text);
    // Shown anew, the notification is spoken again, even with the same text.
    hide();
    show();
}

TerminalSpeech::TerminalSpeech(QPlainTextEdit* terminal, const LinkState& link, std::function<bool()> hostTextWanted,
                               Say say)
    : terminal_(terminal), link_(link), hostTextWanted_(std::move(hostTextWanted)), say_(std::move(say)) {
    quietTimer_.setSingleShot(true);
    connect(&quietTimer_, &QTimer::timeout, this, &TerminalSpeech::quiet);
    connect(terminal_->document(), &QTextDocument::contentsChange, this, &TerminalSpeech::changed);
}

void TerminalSpeech::changed(int from, int removed, int added) {
    QTextDocument* document = terminal_->document();
    // During a transfer the pane shows progress, retries and stray block bytes, none of it host text.
    const bool transferring = link_.downloadPending.load() || link_.uploadPending.load();
    if (added == 0 || (removed != 0 && !transferring))
        return;
    QTextCursor cursor(document);
    cursor.setPosition(from);
    cursor.setPosition(std::min(from + added, document->characterCount() - 1), QTextCursor::KeepAnchor);
    const QString text = cursor.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    // Host text is appended before the document's closing paragraph mark. A whole new text (Open, Clear)
    // takes that mark in too, and anything else is the user's own editing.
    const bool appended = removed == 0 && from + added == document->characterCount() - 1;
    if (progress(text) || transferring || !appended)
        return;
    batch_ = (batch_ + text).right(maxBatch);
    quietTimer_.start(timing().hostTextQuietMs);
}

void TerminalSpeech::quiet() {
    const QString batch = batch_.trimmed();
    batch_.clear();
    if (batch.isEmpty())
        return;
    lastBatch_ = batch;
    if (hostTextWanted_())
        say_(lastBatch_);
}

void TerminalSpeech::repeat() {
    if (quietTimer_.isActive()) {
        quietTimer_.stop();
        const QString batch = batch_.trimmed();
        batch_.clear();
        if (!batch.isEmpty())
            lastBatch_ = batch;
    }
    say_(lastBatch_.isEmpty() ? QStringLiteral("No host text yet.") : lastBatch_);
}

bool TerminalSpeech::progress(const QString& line) {
    static const QRegularExpression announced(QStringLiteral("^Sending File .*  (\\d+) Bytes  \\d+ Blocks"));
    static const QRegularExpression downloaded(QStringLiteral("^ Have Received Block Number (\\d+),"));
    static const QRegularExpression uploaded(QStringLiteral("^Recieved ACK\\.  Sending block (\\d+)\\."));

    if (const QRegularExpressionMatch m = announced.match(line); m.hasMatch()) {
        // The Uload command's own line, said with the host text; it gives the size that tenths count.
        uploadBytes_ = m.captured(1).toLongLong();
        lastBlock_ = 0;
        lastTenth_ = -1;
        return false;
    }
    if (const QRegularExpressionMatch m = downloaded.match(line); m.hasMatch()) {
        const int block = m.captured(1).toInt();
        const bool started = block <= lastBlock_ || !lastSaid_.isValid();
        lastBlock_ = block;
        if (started || lastSaid_.elapsed() >= timing().downloadSpeechMs) {
            lastSaid_.start();
            say_(block == 1 ? QStringLiteral("Received 1 block") : QStringLiteral("Received %1 blocks").arg(block));
        }
        return true;
    }
    if (const QRegularExpressionMatch m = uploaded.match(line); m.hasMatch()) {
        // The block named is about to go out; the ones before it have been acknowledged.
        const int block = m.captured(1).toInt();
        if (block <= lastBlock_)
            lastTenth_ = -1;
        lastBlock_ = block;
        const long long sent = (block - 1) * blockBytes;
        const int tenth = uploadBytes_ > 0 ? static_cast<int>(std::min(10LL, sent * 10 / uploadBytes_)) : 10;
        if (tenth > lastTenth_) {
            lastTenth_ = tenth;
            say_(QStringLiteral("Uploaded %1 percent").arg(tenth * 10));
        }
        return true;
    }
    return line.startsWith(QLatin1String("Retry ")) || line.startsWith(QLatin1String("Recieved NAK."));
}

} // namespace tarvu
