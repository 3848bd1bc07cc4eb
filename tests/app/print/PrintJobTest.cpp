/*
 * Tests runPrintJob by printing a QPlainTextEdit into PDF files through PdfPrinterChooser and
 * reading them back with pdftotext and pdffonts. Each test gets a fresh temporary directory and a
 * shown window holding the pane. print() fixes the date-time, so the header text is predictable.
 * Pages are compared as lists of non-blank lines whose first entry is the header, so the text
 * lines on a page are the list size minus one. The tests cover page breaks, wrapping as the pane
 * shows it, the 127-character cut, face and geometry, cancelling, error boxes, and stopping from
 * the abort dialog or by deleting the owner.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <filesystem>

#include "PdfPrinterChooser.h"
#include "ScriptedPrompter.h"
#include "TempConfig.h"
#include "print/AbortDlg.h"
#include "print/PrintJob.h"
#include "print/PrinterChooser.h"

using namespace tarvu;
using tarvu::testing::PdfPrinterChooser;
using tarvu::testing::runTool;

namespace {

// The pages of a PDF as pdftotext lays them out, each as its non-blank lines with trailing spaces removed.
std::vector<QStringList> pdfPages(const QString& path) {
    // With -layout and "-" as output, pdftotext writes the text to stdout with a form feed after
    // each page.
    const QString text = runTool("pdftotext", {"-layout", path, "-"});
    QStringList pages = text.split('\f');
    // The split leaves a blank piece after the final form feed, which is dropped; an empty page
    // before it stays in the list.
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty())
        pages.removeLast();
    std::vector<QStringList> out;
    for (const QString& page : pages) {
        QStringList lines;
        for (QString line : page.split('\n')) {
            // Trailing spaces are stripped before the emptiness test, so a line of only spaces is
            // skipped; kept lines also lose their leading indentation.
            while (line.endsWith(' '))
                line.chop(1);
            if (!line.isEmpty())
                lines << line.trimmed();
        }
        out.push_back(lines);
    }
    return out;
}

// Year, month, day, hour, minute; the header prints it as "12/8/26 1:05 P.M.", as the third-page
// check further down shows.
const PrintDateTime dec8 = {2026, 12, 8, 13, 5};

class PrintJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = QString::fromStdString(tarvu::testing::makeTempDir("tarvu-print"));
        window.resize(640, 480);
        auto* box = new QVBoxLayout(&window);
        pane = new QPlainTextEdit(&window);
        box->addWidget(pane);
        window.show();
        // Either a reported exposure or mere visibility lets the fixture go on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window) || window.isVisible());
    }
    void TearDown() override { QDir(dir).removeRecursively(); }

    QString pdf(const char* name) const { return dir + "/" + name; }

    PrintOutcome print(const QString& path, const std::string& face = "DejaVu Sans Mono",
                       const PrintDateTime& when = dec8, const std::string& fileName = "C:\\MSG\\a.msg") {
        PdfPrinterChooser chooser(path);
        chooser.wide = widePaper;
        // The date-time callback always returns `when`, and widePaper is copied onto the chooser
        // for each call.
        return runPrintJob(&window, pane, face, fileName, chooser, prompter, [when] { return when; });
    }

    void setLines(int count, const char* prefix = "line") {
        QStringList lines;
        for (int i = 1; i <= count; ++i)
            lines << QString("%1 %2").arg(prefix).arg(i, 4, 10, QChar('0'));
        pane->setPlainText(lines.join('\n'));
    }

    // Text lines on a page, found by printing more lines than a page holds.
    int textLinesPerPage() {
        setLines(300);
        EXPECT_EQ(print(pdf("probe.pdf")), PrintOutcome::Printed);
        const auto pages = pdfPages(pdf("probe.pdf"));
        EXPECT_GE(pages.size(), 2u);
        // The first page holds the header plus a full page of text: 61 entries means 60 text
        // lines. It returns 0 when nothing was printed, after the expectations have failed.
        return pages.empty() ? 0 : static_cast<int>(pages[0].size()) - 1;
    }

    QString dir;
    bool widePaper = false;
    QWidget window;
    QPlainTextEdit* pane = nullptr;
    tarvu::testing::ScriptedPrompter prompter;
};

TEST_F(PrintJobTest, EmptyPanePrintsOneHeaderOnlyPage) {
    const PrintDateTime at0005 = {1993, 12, 7, 0, 5};
    // With an empty file name the header runs straight from "File Name" to "Page 1", and 00:05
    // prints as 12:05 A.M.
    ASSERT_EQ(print(pdf("empty.pdf"), "DejaVu Sans Mono", at0005, ""), PrintOutcome::Printed);
    const auto pages = pdfPages(pdf("empty.pdf"));
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].size(), 1);
    EXPECT_EQ(pages[0][0].simplified(), "Tarvu File Name Page 1 12/7/93 12:05 A.M.");
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_TRUE(window.isEnabled());
}

TEST_F(PrintJobTest, ExactMultipleEndsWithHeaderOnlyPageAndEveryPageHasTheSameHeaderTime) {
    // A full page is measured first, so the page-break checks hold for whatever line height the
    // face gives.
    const int perPage = textLinesPerPage();
    ASSERT_GT(perPage, 10);
    setLines(2 * perPage);
    const PrintDateTime noon = {2000, 1, 1, 12, 30};
    ASSERT_EQ(print(pdf("multiple.pdf"), "DejaVu Sans Mono", noon, "C:\\MSG\\temp.msg"), PrintOutcome::Printed);
    const auto pages = pdfPages(pdf("multiple.pdf"));
    ASSERT_EQ(pages.size(), 3u);
    // All three headers carry the one time the job was given, not a time per page.
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(pages[p][0].simplified(),
                  QString("Tarvu File Name C:\\MSG\\temp.msg Page %1 1/1/00 12:30 P.M.").arg(p + 1));
    EXPECT_EQ(pages[0].size(), perPage + 1);
    EXPECT_EQ(pages[0][1], "line 0001");
    EXPECT_EQ(pages[1][1], QString("line %1").arg(perPage + 1, 4, 10, QChar('0')));
    EXPECT_EQ(pages[1].back(), QString("line %1").arg(2 * perPage, 4, 10, QChar('0')));
    // Exactly two full pages of text still produce a third page holding only its header.
    EXPECT_EQ(pages[2].size(), 1);

    // One line fewer fits on two pages; one more starts a third with that line.
    setLines(2 * perPage - 1);
    ASSERT_EQ(print(pdf("less.pdf")), PrintOutcome::Printed);
    EXPECT_EQ(pdfPages(pdf("less.pdf")).size(), 2u);
    setLines(2 * perPage + 1);
    ASSERT_EQ(print(pdf("more.pdf")), PrintOutcome::Printed);
    const auto more = pdfPages(pdf("more.pdf"));
    ASSERT_EQ(more.size(), 3u);
    EXPECT_EQ(more[2].size(), 2);
    // The default time dec8 appears here as 1:05 P.M.
    EXPECT_EQ(more[2][0].simplified(), "Tarvu File Name C:\\MSG\\a.msg Page 3 12/8/26 1:05 P.M.");
}

// The lines the pane shows, found by moving a cursor from visual line to visual line.
QStringList visualLines(QPlainTextEdit* pane) {
    QStringList lines;
    QTextCursor c(pane->document());
    pane->setTextCursor(c);
    for (;;) {
        QTextCursor start = pane->textCursor();
        start.movePosition(QTextCursor::StartOfLine);
        QTextCursor end = start;
        end.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
        lines << end.selectedText().trimmed();
        QTextCursor next = start;
        if (!next.movePosition(QTextCursor::Down))
            break;
        pane->setTextCursor(next);
    }
    return lines;
}

TEST_F(PrintJobTest, WrappedParagraphPrintsAsThePaneShowsIt) {
    QStringList words;
    for (int i = 1; i <= 80; ++i)
        words << QString("w%1").arg(i, 2, 10, QChar('0'));
    pane->setPlainText("first\n" + words.join(' ') + "\nlast");
    // Two widths give two different wrappings; processEvents lets the resize lay the pane out
    // again before its lines are read.
    for (int width : {420, 260}) {
        window.resize(width, 480);
        QCoreApplication::processEvents();
        const QStringList shown = visualLines(pane);
        ASSERT_GT(shown.size(), 4) << width;
        const QString file = pdf("wrap.pdf");
        ASSERT_EQ(print(file), PrintOutcome::Printed);
        const auto pages = pdfPages(file);
        ASSERT_EQ(pages.size(), 1u);
        // The header entry is dropped, so only the text lines are compared with what the pane
        // shows.
        const QStringList printed = pages[0].mid(1);
        EXPECT_EQ(printed, shown) << width;
    }
}

// TerminalView is made hidden, and LogOn hides it while the window may be resized: the lines printed are
// still the ones it shows, at the width it has, once shown.
TEST_F(PrintJobTest, HiddenPanePrintsTheLinesItWouldShowAtItsWidth) {
    QStringList words;
    for (int i = 1; i <= 54; ++i)
        words << QString("w%1").arg(i, 2, 10, QChar('0'));
    const QString paragraph = words.join(' ');
    // 54 three-character words plus 53 spaces make 215 characters, so the paragraph must wrap
    // instead of being cut.
    ASSERT_GT(paragraph.size(), 127);
    // A second pane, owned by the window, replaces the fixture's pane and is hidden whenever a
    // print starts.
    pane = new QPlainTextEdit(&window); // never shown
    pane->setPlainText(paragraph);
    for (int width : {420, 260}) {
        pane->hide();
        // The geometry is set while the pane is hidden, and the print runs before the pane is
        // shown and laid out.
        pane->setGeometry(0, 0, width, 300);
        ASSERT_EQ(print(pdf("hidden.pdf")), PrintOutcome::Printed);
        const auto pages = pdfPages(pdf("hidden.pdf"));
        ASSERT_EQ(pages.size(), 1u);
        // Only after printing is the pane shown, so that its visual lines at this width can be
        // compared with the PDF.
        pane->show();
        QCoreApplication::processEvents();
        const QStringList shown = visualLines(pane);
        EXPECT_GT(shown.size(), 2) << width;
        EXPECT_EQ(pages[0].mid(1).join('|').toStdString(), shown.join('|').toStdString()) << width;
    }
}

TEST_F(PrintJobTest, LongPaneLineIsCutAt127Characters) {
    // A very wide window and a 6-point font keep the 152-character line (12 times 10 plus 32) on
    // one visual line.
    window.resize(4000, 300);
    QFont small("DejaVu Sans Mono");
    small.setPointSize(6);
    pane->setFont(small);
    QString line;
    for (int i = 0; i < 12; ++i)
        line += QString("%1abcdefgh").arg(i, 2, 10, QChar('0'));
    line += "ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ";
    ASSERT_GT(line.size(), 127);
    // Wide paper keeps the paper width from shortening the printed line, so only the 127-character
    // cut applies.
    widePaper = true;
    pane->setPlainText(line + "\nnext");
    QCoreApplication::processEvents();
    ASSERT_EQ(pane->document()->firstBlock().layout()->lineCount(), 1); // the pane shows it unwrapped
    ASSERT_EQ(print(pdf("long.pdf")), PrintOutcome::Printed);
    const auto pages = pdfPages(pdf("long.pdf"));
    ASSERT_EQ(pages.size(), 1u);
    // Header, the cut line and "next": the rest of the long line is not carried over onto a line
    // of its own.
    ASSERT_EQ(pages[0].size(), 3);
    EXPECT_EQ(pages[0][1].toStdString(), line.left(127).toStdString());
    EXPECT_EQ(pages[0][2], "next");
}

TEST_F(PrintJobTest, PrintsInTheFaceItIsGiven) {
    pane->setPlainText("Some text\tafter a tab");
    struct Case {
        const char* face;
        const char* pdfName;
    };
    for (const Case& c : {Case{"DejaVu Sans Mono", "DejaVuSansMono"}, Case{"DejaVu Serif", "DejaVuSerif"}}) {
        const QString file = pdf("face.pdf");
        ASSERT_EQ(print(file, c.face), PrintOutcome::Printed);
        // pdffonts lists the fonts embedded in the file, so a face is checked by the name it has
        // in the PDF.
        const QString fonts = runTool("pdffonts", {file});
        EXPECT_TRUE(fonts.contains(c.pdfName)) << c.face << "\n" << fonts.toStdString();
        const QString other = QString(c.pdfName) == "DejaVuSerif" ? "DejaVuSansMono" : "DejaVuSerif";
        EXPECT_FALSE(fonts.contains(other)) << fonts.toStdString();
        // The tab may come out as any run of one or more spaces.
        EXPECT_TRUE(pdfPages(file)[0].join('\n').contains(QRegularExpression("Some text +after a tab")));
    }
}

// Words of the first page with their top-left corner in points, as pdftotext places them.
struct Word {
    double x, y;
    QString text;
};
std::vector<Word> firstPageWords(const QString& path) {
    // -bbox limited to page 1 writes one word element per word, with coordinates in points from
    // the top-left corner of the page.
    const QString html = runTool("pdftotext", {"-bbox", "-f", "1", "-l", "1", path, "-"});
    // The captures are xMin, yMin and the word's text, in that order.
    static const QRegularExpression re(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)"[^>]*>([^<]*)</word>)re");
    std::vector<Word> words;
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        words.push_back({m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3)});
    }
    return words;
}

TEST_F(PrintJobTest, TextIsSetInTenPointsAtNinetySixUnitsWhateverThePaneFont) {
    QFont big("DejaVu Serif");
    big.setPointSize(20);
    pane->setFont(big);
    pane->setPlainText("alpha\nbeta\ngamma");
    PdfPrinterChooser chooser(pdf("geometry.pdf"));
    // With no margins, x and y are measured from the page edge, so the expected offsets need no
    // margin subtracted.
    chooser.noMargins = true;
    ASSERT_EQ(runPrintJob(&window, pane, "DejaVu Sans Mono", "f", chooser, prompter, [] { return dec8; }),
              PrintOutcome::Printed);
    const auto words = firstPageWords(pdf("geometry.pdf"));
    auto find = [&](const QString& t) {
        for (const Word& w : words)
            if (w.text == t)
                return w;
        ADD_FAILURE() << t.toStdString();
        return Word{0, 0, {}};
    };
    const Word header = find("Tarvu"), alpha = find("alpha"), beta = find("beta"), gamma = find("gamma");
    // 96 device units at the printer's resolution (1200 dpi for PDF) from the left edge of the printable area.
    for (const Word& w : {header, alpha, beta, gamma})
        EXPECT_NEAR(w.x, 96.0 * 72.0 / 1200.0, 0.3) << w.text.toStdString();
    // One line of a 10-point face, not the pane's 20 points: the header in slot 1, text from slot 3.
    const double pitch = gamma.y - beta.y;
    // A 10-point face spaces lines between 10.5 and 13 points; the pane's 20-point font would give
    // about twice that.
    EXPECT_GT(pitch, 10.5);
    EXPECT_LT(pitch, 13.0);
    EXPECT_NEAR(beta.y - alpha.y, pitch, 0.1);
    // The header sits one slot above an empty slot, so alpha lies two pitches below it.
    EXPECT_NEAR(alpha.y - header.y, 2 * pitch, 0.1);
    // The header's top lies about one line pitch below the top edge of the page.
    EXPECT_NEAR(header.y, pitch, 1.0);
}

TEST_F(PrintJobTest, CancelledDialogPrintsAndShowsNothing) {
    setLines(5);
    // The false makes the chooser report a cancelled dialog, so nothing is drawn and no file is
    // created.
    PdfPrinterChooser chooser(pdf("never.pdf"), false);
    EXPECT_EQ(runPrintJob(&window, pane, "DejaVu Sans Mono", "", chooser, prompter, [] { return dec8; }),
              PrintOutcome::Cancelled);
    EXPECT_EQ(chooser.calls, 1);
    EXPECT_FALSE(QFile::exists(pdf("never.pdf")));
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_TRUE(window.isEnabled());
}

TEST_F(PrintJobTest, UnusablePrinterShowsPrintError) {
    setLines(5);
    // An empty output path leaves PDF output with nowhere to write.
    PdfPrinterChooser chooser{QString()}; // PDF output with nowhere to put it, as on a machine without printers
    EXPECT_EQ(runPrintJob(&window, pane, "DejaVu Sans Mono", "", chooser, prompter, [] { return dec8; }),
              PrintOutcome::Failed);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "Print Error 4104");
    EXPECT_FALSE(prompter.boxes[0].title.has_value());
    EXPECT_EQ(prompter.boxes[0].icon, Icon::Error);
}

TEST_F(PrintJobTest, UnstartableJobShowsItsErrorBox) {
    setLines(5);
    // A folder that does not exist keeps the job from starting, which gives a different box from
    // the empty path.
    ASSERT_EQ(print(dir + "/no/such/folder/out.pdf"), PrintOutcome::Failed);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "Unable to start print job");
    EXPECT_FALSE(prompter.boxes[0].title.has_value());
    EXPECT_EQ(prompter.boxes[0].icon, Icon::Error);
    EXPECT_TRUE(window.isEnabled());
}

TEST_F(PrintJobTest, CancelInTheAbortDialogStopsAtThePageEnd) {
    setLines(300);
    // Taken before the job, so exactly one appended block can be checked afterwards.
    const int before = pane->document()->blockCount();
    // A cancelled job leaves no file of its own and does not touch one that was there.
    QFile earlier(pdf("cancel.pdf"));
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
    earlier.close();
    PdfPrinterChooser chooser(pdf("cancel.pdf"));
    chooser.copies = 3; // one copy is printed whatever the dialog says
    bool seen = false;
    // Runs at the job's first turn of the event loop, while the first page is being drawn.
    QTimer::singleShot(0, [&] {
        AbortDlg* dlg = nullptr;
        // The abort dialog is looked for among the visible top-level widgets.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<AbortDlg*>(w); d && d->isVisible())
                dlg = d;
        ASSERT_NE(dlg, nullptr);
        seen = true;
        EXPECT_EQ(dlg->windowTitle(), "Print File");
        EXPECT_EQ(dlg->fileNameLabel()->text(), "C:\\MSG\\a.msg");
        EXPECT_EQ(dlg->fileNameLabel()->objectName(), "706");
        EXPECT_FALSE(window.isEnabled());
        EXPECT_TRUE(dlg->isEnabled());
        // Text arriving during the job still reaches the pane.
        pane->appendPlainText("arrived while printing");
        // A second Print from inside the job's event processing is refused without a dialog.
        PdfPrinterChooser second(pdf("second.pdf"));
        // A call made while a job is running returns Busy without ever asking its chooser.
        EXPECT_EQ(runPrintJob(&window, pane, "DejaVu Sans Mono", "", second, prompter, [] { return dec8; }),
                  PrintOutcome::Busy);
        EXPECT_EQ(second.calls, 0);
        ASSERT_NE(chooser.job, nullptr);
        // The job prints a single copy even though the chooser asked for 3.
        EXPECT_EQ(chooser.job->copyCount(), 1);
        QTest::mouseClick(dlg->cancelButton(), Qt::LeftButton);
        EXPECT_TRUE(dlg->userAborted());
    });
    // After the dialog's Cancel the job ends as Aborted, re-enables the window and removes the
    // dialog.
    EXPECT_EQ(runPrintJob(&window, pane, "DejaVu Sans Mono", "C:\\MSG\\a.msg", chooser, prompter, [] { return dec8; }),
              PrintOutcome::Aborted);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(window.isEnabled());
    EXPECT_EQ(pane->document()->blockCount(), before + 1);
    EXPECT_TRUE(prompter.boxes.empty());
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<AbortDlg*>(w), nullptr);
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), "earlier");
    // Only the file written beforehand remains in the directory.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{"cancel.pdf"});
}

} // namespace

namespace {

TEST_F(PrintJobTest, OwnerClosedDuringTheJobStopsItAtThePageEnd) {
    setLines(300);
    // The owner is a separate top-level widget, so deleting it leaves the fixture's window and
    // pane alive.
    auto* owner = new QWidget;
    owner->show();
    QTimer::singleShot(0, [owner] { delete owner; });
    PdfPrinterChooser chooser(pdf("owner.pdf"));
    // The owner is deleted at the job's first turn of the event loop, so the job ends as Aborted
    // and its dialog goes with it.
    EXPECT_EQ(runPrintJob(owner, pane, "DejaVu Sans Mono", "", chooser, prompter, [] { return dec8; }),
              PrintOutcome::Aborted);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<AbortDlg*>(w), nullptr);
}

} // namespace
