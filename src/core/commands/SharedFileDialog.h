#pragma once

#include "Prompter.h"

namespace tarvu {

// The program's one file-name dialog record and its CurrentFileName. Made at start-up and shared by the
// file commands, the Send backup, the transfers' dialogs and the print header; each user sets the fields
// it needs before showing a dialog, and the rest keeps what the last one left.
struct SharedFileDialog {
    FileDialogRecord record;

    const std::string& currentFileName() const { return record.currentFileName; }
};

} // namespace tarvu
