#pragma once

#include <gtest/gtest.h>

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <utility>

#include "print/PrinterChooser.h"

namespace tarvu::testing {

// Answers the print dialog with a PDF file (an empty name is a printer with nowhere to print), or cancels
// it. For the shell's GoogleTest programs only: it needs Qt, the shell and GoogleTest.
class PdfPrinterChooser : public PrinterChooser {
public:
    explicit PdfPrinterChooser(QString path, bool accept = true) : path_(std::move(path)), accept_(accept) {}
    bool choosePrinter(QPrinter& printer) override {
        ++calls;
        job = &printer;
        printer.setCopyCount(copies);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path_);
        printer.setPageSize(QPageSize(wide ? QPageSize::A3 : QPageSize::A4));
        printer.setPageOrientation(wide ? QPageLayout::Landscape : QPageLayout::Portrait);
        if (noMargins)
            printer.setPageMargins(QMarginsF(0, 0, 0, 0));
        return accept_;
    }
    int calls = 0;
    int copies = 1;
    QPrinter* job = nullptr; // the job's printer, while it runs
    bool wide = false;       // room for 127 characters at 10 points
    bool noMargins = false;

private:
    QString path_;
    bool accept_;
};

// What a tool such as pdftotext or pdffonts writes to its standard output.
inline QString runTool(const QString& tool, const QStringList& args) {
    QProcess p;
    p.start(tool, args);
    EXPECT_TRUE(p.waitForFinished(60000)) << tool.toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace tarvu::testing
