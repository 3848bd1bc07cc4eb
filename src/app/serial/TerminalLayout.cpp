#include "TerminalLayout.h"

#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QWidget>
#include <climits>
#include <cmath>

namespace tarvu {

namespace {

// No line may break between two of these (letters and digits stay together in every line-breaking rule),
// so a run of them is one word however long it is.
bool unbreakable(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

constexpr const char16_t* lettersAndDigits = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

} // namespace

TerminalLayout::TerminalLayout(QTextDocument* document) : QPlainTextDocumentLayout(document) {}

void TerminalLayout::install(QPlainTextEdit* pane) {
    Q_ASSERT(pane->document()->isEmpty());
    // As QPlainTextEdit makes its own document, with this layout in place of Qt's.
    auto* document = new QTextDocument(pane);
    auto* layout = new TerminalLayout(document);
    document->setDocumentLayout(layout);
    layout->setPaintDevice(pane->viewport());
    document->setDefaultFont(pane->font());
    pane->setDocument(document); // takes the pane's wrap settings and width
}

qreal TerminalLayout::paneWidth() const {
    // The base layout keeps the width the pane gave it to itself; it shows as the frame's width, which is the
    // larger of it and the widest line. The pane gives its viewport's width: where the two agree, that is it.
    const auto* viewport = dynamic_cast<const QWidget*>(paintDevice());
    const qreal width = frameBoundingRect(nullptr).width();
    return viewport && viewport->width() == width ? width : -1;
}

bool TerminalLayout::takes(const QTextBlock& block) const {
    if (!block.isValid() || block.length() <= longParagraphChars || paneWidth() <= 0)
        return false;
    // Options that change what a line holds are Qt's alone.
    const QTextOption option = document()->defaultTextOption();
    return option.wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere &&
           !(option.flags() &
             (QTextOption::ShowLineAndParagraphSeparators | QTextOption::AddSpaceForLineAndParagraphSeparators)) &&
           block.layout()->preeditAreaText().isEmpty();
}

QRectF TerminalLayout::blockBoundingRect(const QTextBlock& block) const {
    if (block.isValid() && block.layout()->lineCount() == 0 && takes(block))
        const_cast<TerminalLayout*>(this)->layOut(block);
    return QPlainTextDocumentLayout::blockBoundingRect(block);
}

void TerminalLayout::documentChanged(int from, int charsRemoved, int charsAdded) {
    QTextDocument* doc = document();
    const int blockCount = doc->blockCount();
    const QTextBlock first = doc->findBlock(from);
    const QTextBlock last = doc->findBlock(qMax(0, from + charsRemoved + charsAdded - 1));
    if (first == last && blockCount == blockCount_ && takes(first)) {
        // What the base layout does for a change within one paragraph, with the paragraph laid out here.
        const QRectF before = blockBoundingRect(first);
        layOut(first);
        const QRectF after = blockBoundingRect(first);
        if (after.height() == before.height())
            emit updateBlock(first);
        else
            emit update(QRectF(0., -doc->documentMargin(), 1000000000., 1000000000.));
        return;
    }
    QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
    blockCount_ = blockCount;
}

void TerminalLayout::layOut(const QTextBlock& block) {
    QTextDocument* doc = document();
    const qreal margin = doc->documentMargin();
    const qreal width = paneWidth();
    const qreal availableWidth = width - 2 * margin;
    const QTextOption option = doc->defaultTextOption();
    QTextOption anywhere = option;
    anywhere.setWrapMode(QTextOption::WrapAnywhere);

    // A run of letters and digits longer than this is wider than two lines whatever letters it holds, so Qt
    // would break a line that starts in it anywhere. Only worked out where the paragraph has one font: the
    // one its letters are measured in. Two lines, not one, leave room for kerning.
    int longRun = INT_MAX;
    const QList<QTextLayout::FormatRange> formats = block.textFormats();
    bool oneFont = !formats.isEmpty();
    for (const QTextLayout::FormatRange& range : formats)
        oneFont = oneFont && range.format.font() == formats.first().format.font();
    if (oneFont && availableWidth > 0) {
        const QFont font =
            paintDevice() ? QFont(formats.first().format.font(), paintDevice()) : formats.first().format.font();
        const QFontMetricsF metrics(font);
        qreal narrowest = metrics.horizontalAdvance(QChar(lettersAndDigits[0]));
        for (const char16_t* c = lettersAndDigits; *c; ++c)
            narrowest = qMin(narrowest, metrics.horizontalAdvance(QChar(*c)));
        if (narrowest > 0 && 2 * availableWidth / narrowest < INT_MAX / 2)
            longRun = static_cast<int>(std::ceil(2 * availableWidth / narrowest)) + 8;
    }

    const QString text = block.text();
    QTextLayout* layout = block.layout();
    layout->setTextOption(option);
    layout->beginLayout();
    bool breakingAnywhere = false;
    int next = 0;   // where the next line starts
    int runEnd = 0; // the end of the run of letters and digits that `next` is in, once looked for
    qreal height = 0;
    qreal widest = 0;
    while (true) {
        if (runEnd <= next) {
            runEnd = next;
            while (runEnd < text.size() && unbreakable(text[runEnd]))
                ++runEnd;
        }
        const bool anywhereNow = runEnd - next > longRun;
        if (anywhereNow != breakingAnywhere) {
            layout->setTextOption(anywhereNow ? anywhere : option);
            breakingAnywhere = anywhereNow;
        }
        QTextLine line = layout->createLine();
        if (!line.isValid())
            break;
        // As QPlainTextDocumentLayout lays out each line.
        line.setLeadingIncluded(true);
        line.setLineWidth(availableWidth);
        line.setPosition(QPointF(margin, height));
        height += line.height();
        if (line.leading() < 0)
            height += std::ceil(line.leading());
        widest = qMax(widest, line.naturalTextWidth() + 2 * margin);
        next = line.textStart() + line.textLength();
    }
    layout->endLayout();
    layout->setTextOption(option);

    if (widest > width) {
        // A line wider than the pane (a pane narrower than a character) changes the document's width, which
        // only Qt's own layout keeps: let it lay the paragraph out again.
        layout->clearLayout();
        QPlainTextDocumentLayout::blockBoundingRect(block);
        return;
    }
    const int lines = doc->lineCount();
    QTextBlock(block).setLineCount(block.isVisible() ? layout->lineCount() : 0);
    if (doc->lineCount() != lines)
        emit documentSizeChanged(documentSize());
}

} // namespace tarvu
