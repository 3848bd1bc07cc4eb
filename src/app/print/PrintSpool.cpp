#include "print/PrintSpool.h"

#include <QFile>
#include <QPrinter>
#include <QTemporaryFile>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#ifdef TARVU_HAVE_CUPS
#include <QDir>
#include <QPrintEngine>
#include <cups/cups.h>
#endif

#include "print/PrintJob.h"

namespace tarvu {

namespace {

std::filesystem::path fsPath(const QString& name) {
#ifdef Q_OS_WIN
    return std::filesystem::path(name.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(name).toStdString());
#endif
}

#ifdef TARVU_HAVE_CUPS
// The CUPS options the print dialog's properties left on the engine (name, value, name, value, ...).
const auto cupsOptionsKey = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// Submits the finished document as Qt's CUPS engine would have, but always as one copy.
bool submitToCups(QPrinter& printer, const QString& file, unsigned long& error) {
    std::vector<std::pair<QByteArray, QByteArray>> options;
    options.emplace_back("media", printer.pageLayout().pageSize().key().toLocal8Bit());
    const bool landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
    switch (printer.duplex()) {
    case QPrinter::DuplexNone:
        options.emplace_back("sides", "one-sided");
        break;
    case QPrinter::DuplexAuto:
        options.emplace_back("sides", landscape ? "two-sided-short-edge" : "two-sided-long-edge");
        break;
    case QPrinter::DuplexLongSide:
        options.emplace_back("sides", "two-sided-long-edge");
        break;
    case QPrinter::DuplexShortSide:
        options.emplace_back("sides", "two-sided-short-edge");
        break;
    }
    if (landscape)
        options.emplace_back("landscape", "");
    const QStringList chosen = printer.printEngine()->property(cupsOptionsKey).toStringList();
    for (qsizetype i = 0; i + 1 < chosen.size(); i += 2)
        if (chosen[i] != QLatin1String("copies"))
            options.emplace_back(chosen[i].toLocal8Bit(), chosen[i + 1].toLocal8Bit());

    std::vector<cups_option_t> list;
    for (auto& [name, value] : options)
        list.push_back({name.data(), value.data()});
    // A printer instance ("name/instance") is printed on by the printer's own name.
    const QByteArray destination = printer.printerName().section(QLatin1Char('/'), 0, 0).toLocal8Bit();
    const int job =
        cupsPrintFile(destination.constData(), QFile::encodeName(file).constData(),
                      printer.docName().toLocal8Bit().constData(), static_cast<int>(list.size()), list.data());
    error = static_cast<unsigned long>(cupsLastError());
    return job > 0;
}
#endif

} // namespace

PrintSpool::PrintSpool(QPrinter& printer) : printer_(printer) {
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        kind_ = Kind::Pdf;
        target_ = printer.outputFileName();
    }
#ifdef TARVU_HAVE_CUPS
    else if (printer.outputFormat() == QPrinter::NativeFormat && printer.outputFileName().isEmpty()) {
        kind_ = Kind::Cups;
    }
#endif
}

PrintSpool::~PrintSpool() {
    if (!partial_.isEmpty())
        QFile::remove(partial_);
}

bool PrintSpool::redirect() {
    switch (kind_) {
    case Kind::Direct:
        return true;
    case Kind::Pdf:
        // Beside the chosen file, so that putting it in place is a rename; made like any new file, so that
        // the PDF gets the usual permissions. Its name has no .pdf suffix, which would reset the format.
        for (int n = 0; n < 100 && partial_.isEmpty(); ++n) {
            const QString name = target_ + QStringLiteral(".part%1").arg(n);
            QFile file(name);
            if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                partial_ = name;
            else if (!file.exists())
                return false; // the folder is missing or closed to us
        }
        if (partial_.isEmpty())
            return false;
        printer_.setOutputFileName(partial_);
        return true;
    case Kind::Cups:
#ifdef TARVU_HAVE_CUPS
        // With an output file the CUPS engine writes the document there instead of submitting it.
        cupsFile_ = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/tarvu-print-XXXXXX"));
        if (!cupsFile_->open())
            return false;
        printer_.setOutputFileName(cupsFile_->fileName());
#endif
        return true;
    }
    return true;
}

bool PrintSpool::commit() {
    switch (kind_) {
    case Kind::Direct:
        return true;
    case Kind::Pdf: {
        std::error_code error;
        std::filesystem::rename(fsPath(partial_), fsPath(target_), error);
        if (error) {
            failure_ = "Error writing to " + QFile::encodeName(target_).toStdString() + ".";
            return false;
        }
        partial_.clear();
        return true;
    }
    case Kind::Cups: {
#ifdef TARVU_HAVE_CUPS
        unsigned long code = 0;
        if (!submitToCups(printer_, cupsFile_->fileName(), code)) {
            char text[64];
            std::snprintf(text, sizeof text, printErrorFormat, code);
            failure_ = text;
            return false;
        }
#endif
        return true;
    }
    }
    return true;
}

} // namespace tarvu
