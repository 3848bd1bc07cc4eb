#include "print/PrintJob.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QDateTime>
#include <QFontMetrics>
#include <QPainter>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinter>
#include <QResizeEvent>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <cstdio>

#include "TextConversion.h"
#include "print/AbortDlg.h"
#include "print/PrintSpool.h"
#include "print/PrinterChooser.h"

namespace tarvu {

namespace {

QString latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Keeps the main window disabled for the job and enables it again however the job ends.
class DisabledWindow {
public:
    explicit DisabledWindow(QWidget* window) : window_(window) {
        if (window_)
            window_->setEnabled(false);
    }
    ~DisabledWindow() {
        if (window_)
            window_->setEnabled(true);
    }
    DisabledWindow(const DisabledWindow&) = delete;
    DisabledWindow& operator=(const DisabledWindow&) = delete;

private:
    QPointer<QWidget> window_;
};

// The job's abort dialog, taken down when the job ends unless its owner already took it along.
class JobDialog {
public:
    explicit JobDialog(AbortDlg* dialog) : dialog_(dialog) {}
    ~JobDialog() { delete dialog_.data(); }
    JobDialog(const JobDialog&) = delete;
    JobDialog& operator=(const JobDialog&) = delete;
    AbortDlg* get() const { return dialog_.data(); }
    AbortDlg* operator->() const { return dialog_.data(); }

private:
    QPointer<AbortDlg> dialog_;
};

class PagePrinter {
public:
    PagePrinter(QPainter& painter, const QFontMetrics& fm, const PrintLayout& layout)
        : painter_(painter), fm_(fm), layout_(layout) {}

    // Text is placed by the top of its slot; QPainter wants the baseline.
    void drawSlot(int slot, std::string_view text) {
        const int baseline = layout_.slotTop(slot) + fm_.ascent();
        const auto width = [this](std::string_view s) { return fm_.horizontalAdvance(latin1(s)); };
        for (const auto& run : expandTabs(text, PrintLayout::leftMargin, fm_.averageCharWidth(), width))
            painter_.drawText(QPoint(run.x, baseline), latin1(run.text));
    }

    // The header names the user's file, which is the system's text, not 8-bit pane text.
    void drawHeader(const std::string& text) {
        painter_.drawText(QPoint(PrintLayout::leftMargin, layout_.slotTop(1) + fm_.ascent()), fromLocalText(text));
    }

private:
    QPainter& painter_;
    const QFontMetrics& fm_;
    const PrintLayout& layout_;
};

} // namespace

PrintDateTime localPrintTime() {
    const QDateTime now = QDateTime::currentDateTime();
    return {now.date().year(), now.date().month(), now.date().day(), now.time().hour(), now.time().minute()};
}

std::vector<std::string> shownLines(QPlainTextEdit& pane) {
    // A hidden pane gets no resize events: its document still wraps at the width the pane had when it was
    // last shown, or not at all if it never was (TerminalView starts hidden, LogOn hides it). Let it take
    // in its present size, as showing it would.
    if (!pane.isVisible()) {
        pane.ensurePolished();
        // The pane's own resize places its viewport; the viewport's resize is the one that re-wraps the text.
        QResizeEvent paneResize(pane.size(), QSize(-1, -1));
        QCoreApplication::sendEvent(&pane, &paneResize);
        QResizeEvent viewportResize(pane.viewport()->size(), QSize(-1, -1));
        QCoreApplication::sendEvent(pane.viewport(), &viewportResize);
    }
    // A pane that was resized since it last painted has thrown its line layouts away; lay every block out
    // again at the pane's current width so the lines are the ones it shows.
    auto* documentLayout = qobject_cast<QPlainTextDocumentLayout*>(pane.document()->documentLayout());
    std::vector<std::string> lines;
    for (QTextBlock block = pane.document()->begin(); block.isValid(); block = block.next()) {
        if (documentLayout)
            documentLayout->ensureBlockLayout(block);
        const QString text = block.text();
        const QTextLayout* layout = block.layout();
        if (!layout || layout->lineCount() == 0) {
            lines.push_back(text.toLatin1().toStdString());
            continue;
        }
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            QString piece = text.mid(line.textStart(), line.textLength());
            piece.remove(QChar::LineSeparator);
            lines.push_back(piece.toLatin1().toStdString());
        }
    }
    return lines;
}

PrintOutcome runPrintJob(QWidget* mainWindow, QPlainTextEdit* pane, const std::string& faceName,
                         const std::string& currentFileName, PrinterChooser& chooser, Prompter& prompter,
                         const std::function<PrintDateTime()>& clock) {
    // The job processes events while it prints; a Print reaching us from there must not start a second one.
    static bool running = false;
    if (running)
        return PrintOutcome::Busy;
    running = true;
    struct Done {
        ~Done() { running = false; }
    } done;

    // Device units are the printer's own dots, as the margin and the slots are measured in them.
    QPrinter printer(QPrinter::HighResolution);
    if (!chooser.choosePrinter(printer))
        return PrintOutcome::Cancelled;
    // One copy of every line: the copy count the dialog returns is not used.
    printer.setCopyCount(1);
    // No printer to print on: without printers Qt falls back to PDF output, which needs a file.
    const bool noFile = printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty();
    if (!printer.isValid() || noFile) {
        char text[64];
        std::snprintf(text, sizeof text, printErrorFormat, printerNotFoundCode);
        prompter.message(text, std::nullopt, Icon::Error);
        return PrintOutcome::Failed;
    }
    printer.setDocName(QStringLiteral("PrntFile text"));

    // Nothing reaches the file or the printer before the job is complete.
    PrintSpool spool(printer);
    QPainter painter;
    if (!spool.redirect() || !painter.begin(&printer)) {
        prompter.message(unableToStartText, std::nullopt, Icon::Error);
        return PrintOutcome::Failed;
    }
    const PrintDateTime started = clock();

    QFont font(latin1(faceName));
    font.setPointSize(10);
    font = QFont(font, &printer);
    painter.setFont(font);
    const QFontMetrics fm(font, &printer);

    // Owned by the main window, which takes it along should it go away during the job.
    const JobDialog abortDlg(new AbortDlg(mainWindow, fromLocalText(currentFileName)));
    const DisabledWindow disabled(mainWindow);
    // A dialog is a window of its own and stays usable while its owner is disabled.
    abortDlg->setEnabled(true);
    abortDlg->show();
    // A dialog gone with its owner means the program is closing: stop as after Cancel.
    const auto userAborted = [&abortDlg] { return !abortDlg.get() || abortDlg->userAborted(); };

    const PrintLayout layout(printer.height(), fm.height() + std::max(fm.leading(), 0));
    const std::vector<std::string> lines = pane ? shownLines(*pane) : std::vector<std::string>{};
    PagePrinter page(painter, fm, layout);

    bool abandoned = false;
    for (const PrintPage& plan : layout.paginate(lines.size())) {
        if (plan.number > 1) {
            // The page end: the last chance for the user's Cancel before another page is started.
            QCoreApplication::processEvents();
            if (userAborted() || !printer.newPage()) {
                abandoned = true;
                break;
            }
            painter.setFont(font);
        }
        page.drawHeader(printHeader(currentFileName, plan.number, started));
        int slot = 3;
        for (std::size_t i = plan.firstLine; i < plan.firstLine + plan.lineCount; ++i) {
            page.drawSlot(slot++, cutPrintLine(lines[i]));
            QCoreApplication::processEvents();
        }
    }
    // Cancel during the last page abandons the document as well.
    abandoned = abandoned || userAborted();
    if (abandoned)
        printer.abort();
    painter.end();
    if (abandoned)
        return PrintOutcome::Aborted; // the spool's file goes with it
    if (!spool.commit()) {
        prompter.message(spool.failureText(), std::nullopt, Icon::Error);
        return PrintOutcome::Failed;
    }
    return PrintOutcome::Printed;
}

} // namespace tarvu
