#pragma once

#include <QPlainTextDocumentLayout>

class QPlainTextEdit;

namespace tarvu {

// TerminalView's document layout: Qt's plain-text layout, line for line, except that it finds the lines
// of a long paragraph in time proportional to the paragraph.
//
// Qt wraps a paragraph at word boundaries, and only where a word is wider than the line does it break the
// word anywhere. To learn that a word is too wide it reads the word to its end, for every line that starts
// in it: letters that go on for 100,000 characters without a space (a file shown by mistake, text with no
// line end) cost a read to the end of the run for each of their lines, and the window freezes for seconds.
// Here a line that starts in a run of letters and digits (between which no line may break) longer than
// two lines' width is laid out the way Qt would fall back to for it, breaking anywhere, without reading the
// run first; every other line is laid out exactly as Qt lays it out. The lines are the same as Qt's.
//
// Only paragraphs of more than longParagraphChars characters are laid out here; the rest is Qt's own.
class TerminalLayout : public QPlainTextDocumentLayout {
    Q_OBJECT
public:
    static constexpr int longParagraphChars = 4096;

    explicit TerminalLayout(QTextDocument* document);

    // Gives the pane a document of its own laid out by a TerminalLayout, before any text goes into it.
    static void install(QPlainTextEdit* pane);

    QRectF blockBoundingRect(const QTextBlock& block) const override;

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    // The width the pane lays its text out in, or -1 when that cannot be told for sure.
    qreal paneWidth() const;
    // Whether `block` is laid out here rather than by Qt.
    bool takes(const QTextBlock& block) const;
    // Lays `block` out as QPlainTextDocumentLayout does, choosing the wrap for each line as above.
    void layOut(const QTextBlock& block);

    int blockCount_ = 1; // as the base layout last saw it
};

} // namespace tarvu
