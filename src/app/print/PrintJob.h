#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Prompter.h"
#include "print/PrintLayout.h"

class QPlainTextEdit;
class QWidget;

namespace tarvu {

class PrinterChooser;

enum class PrintOutcome {
    Printed,   // every page went out
    Cancelled, // the print dialog was cancelled: nothing printed, nothing shown
    Aborted,   // the user's Cancel or a failed page stopped the job at a page end; the document is abandoned
    Failed,    // an error box was shown
    Busy,      // a job is already running (asked again from inside its event processing): nothing done
};

// Text of the error boxes (no title, error icon).
inline constexpr const char* printErrorFormat = "Print Error %lu";
inline constexpr const char* unableToStartText = "Unable to start print job";
// Qt gives no error code for a printer it cannot use (none installed, or PDF output without a file);
// this is the code the box shows then ("no printer found").
inline constexpr unsigned long printerNotFoundCode = 0x1008;

// The local date and time now.
PrintDateTime localPrintTime();

// The lines of a pane as it shows them now: each paragraph wrapped at the pane's current width.
std::vector<std::string> shownLines(QPlainTextEdit& pane);

// The Print command: prints every line of pane, as the pane wraps it, in faceName at 10 points, with a header
// naming currentFileName, the page number and the date and time the job started (read once from clock).
// While the job runs, mainWindow is disabled, the "Print File" dialog offers Cancel, and events go on being
// processed between lines so that received text keeps arriving in the panes; lines added meanwhile are not
// printed. Errors are reported through prompter.
PrintOutcome runPrintJob(QWidget* mainWindow, QPlainTextEdit* pane, const std::string& faceName,
                         const std::string& currentFileName, PrinterChooser& chooser, Prompter& prompter,
                         const std::function<PrintDateTime()>& clock = localPrintTime);

} // namespace tarvu
