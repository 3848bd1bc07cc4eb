#pragma once

#include <QString>
#include <memory>
#include <string>

class QPrinter;
class QTemporaryFile;

namespace tarvu {

// Where a job's pages wait until the job is known to be complete. Qt's PDF engine cannot abort a document:
// whether it is ended or abandoned, its file is written, and the CUPS engine (a PDF engine too) then submits
// it to the printer. So for those two the pages go to a temporary file instead: commit() puts it in place of
// the PDF file the user chose, or hands it to CUPS; a job that is given up leaves nothing. Printers whose
// engine can abort (the native ones elsewhere) are left as they are.
class PrintSpool {
public:
    explicit PrintSpool(QPrinter& printer);
    ~PrintSpool(); // removes the temporary file unless it was committed
    PrintSpool(const PrintSpool&) = delete;
    PrintSpool& operator=(const PrintSpool&) = delete;

    // Points the printer at the temporary file; false if none can be made there (nothing is then printed).
    bool redirect();

    // After the document has ended: the PDF file takes the temporary file's place, or CUPS gets the job.
    // False when that fails; failureText() then says what to tell the user.
    bool commit();
    // In the system's encoding, as the prompter takes it.
    const std::string& failureText() const { return failure_; }

private:
    enum class Kind { Direct, Pdf, Cups };

    QPrinter& printer_;
    Kind kind_ = Kind::Direct;
    QString target_;                           // the PDF file the user chose
    QString partial_;                          // its temporary file beside it
    std::unique_ptr<QTemporaryFile> cupsFile_; // the pages for CUPS
    std::string failure_;
};

} // namespace tarvu
