#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>
#include <random>

#include "serial/TerminalLayout.h"

namespace tarvu {
namespace {

// Every line of every paragraph: where it starts, how long it is, how wide and where.
QStringList linesOf(QPlainTextEdit& pane) {
    QStringList lines;
    auto* layout = qobject_cast<QPlainTextDocumentLayout*>(pane.document()->documentLayout());
    for (QTextBlock block = pane.document()->begin(); block.isValid(); block = block.next()) {
        layout->blockBoundingRect(block); // lays the paragraph out if it is not
        for (int i = 0; i < block.layout()->lineCount(); ++i) {
            const QTextLine line = block.layout()->lineAt(i);
            lines << QStringLiteral("%1:%2+%3 w%4 y%5")
                         .arg(block.blockNumber())
                         .arg(line.textStart())
                         .arg(line.textLength())
                         .arg(line.naturalTextWidth())
                         .arg(line.y());
        }
    }
    lines << QStringLiteral("lines %1").arg(pane.document()->lineCount());
    return lines;
}

// Long paragraphs of runs of letters and digits (some far longer than a line), words, spaces and
// punctuation, appended piece by piece and at two widths: the lines are Qt's own.
TEST(TerminalLayout, LaysOutLongParagraphsLineForLineAsQtDoes) {
    std::mt19937 random(11);
    const QString others = QStringLiteral(" -.,?:/=()\u00e9\u00df  ");
    for (int round = 0; round < 6; ++round) {
        QPlainTextEdit qt;
        QPlainTextEdit ours;
        TerminalLayout::install(&ours);
        for (QPlainTextEdit* pane : {&qt, &ours}) {
            pane->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 10 + round % 3));
            pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            pane->resize(500, 300);
            pane->show();
        }
        QCoreApplication::processEvents();
        for (int piece = 0; piece < 12; ++piece) {
            QString text;
            while (text.size() < 2500) {
                const int run = std::uniform_int_distribution<int>(1, random() % 4 == 0 ? 4000 : 12)(random);
                for (int i = 0; i < run; ++i)
                    text += QChar(u"aZ7mQ0xk"[random() % 8]);
                text += others[static_cast<int>(random() % others.size())];
            }
            if (piece == 7)
                text += QLatin1Char('\n'); // a paragraph ends; the next one grows
            for (QPlainTextEdit* pane : {&qt, &ours}) {
                QTextCursor end(pane->document());
                end.movePosition(QTextCursor::End);
                end.insertText(text);
            }
            ASSERT_EQ(linesOf(ours), linesOf(qt)) << "round " << round << ", piece " << piece;
        }
        qt.resize(333, 300);
        ours.resize(333, 300);
        QCoreApplication::processEvents();
        ASSERT_EQ(linesOf(ours), linesOf(qt)) << "round " << round << " at the narrower width";
    }
}

} // namespace
} // namespace tarvu
