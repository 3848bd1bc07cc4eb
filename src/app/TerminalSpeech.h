#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>

class QPlainTextEdit;

namespace tarvu {

struct LinkState;

// Hands a line of text to the screen reader without moving the focus. A reader speaks text that arrives
// in the focused field only (Orca, for one, says nothing of TerminalView's new lines while the user types
// in CommandLine), but it speaks a notification as soon as one is shown. This is a notification of one
// pixel that is shown anew, named after the text, for every announcement.
class Announcer : public QWidget {
    Q_OBJECT
public:
    explicit Announcer(QWidget* parent);

    // Nothing is said while the main window is not the active one.
    void say(const QString& text);
};

// What TerminalView receives, told to the screen reader at a pace a listener can follow:
// - host text in batches, once the line has been quiet for a moment, while the focus is in CommandLine
//   (elsewhere the user is reading or writing and is not interrupted; repeat() says the last batch);
// - transfer progress every tenth of an upload, or every few seconds of a download, whose size the
//   receiver never learns; never every block.
// It watches the pane's document, so it needs no hook in the worker's path to the window.
class TerminalSpeech : public QObject {
    Q_OBJECT
public:
    using Say = std::function<void(const QString&)>;
    TerminalSpeech(QPlainTextEdit* terminal, const LinkState& link, std::function<bool()> hostTextWanted, Say say);

    // Says the last batch of host text again, or the batch still waiting for the line to go quiet.
    void repeat();

private:
    void changed(int from, int removed, int added);
    bool progress(const QString& line);
    void quiet();

    QPlainTextEdit* terminal_;
    const LinkState& link_;
    std::function<bool()> hostTextWanted_;
    Say say_;

    QString batch_;
    QString lastBatch_;
    QTimer quietTimer_;

    long long uploadBytes_ = 0; // from the Uload command's "Sending File" line
    int lastBlock_ = 0;         // of the running transfer
    int lastTenth_ = -1;        // of an upload, last said
    QElapsedTimer lastSaid_;    // of a download
};

} // namespace tarvu
