#pragma once

#include "Prompter.h"

namespace tarvu {

// Shows the open or save dialog over the shared record. When the user completes it, the chosen name is
// in record.currentFileName and the process's current directory has moved to the chosen file's folder
// (message files, "temp.msg", Send All and Delete All work there). Returns false when cancelled.
bool runOpenDialog(Prompter& prompter, FileDialogRecord& record);
bool runSaveDialog(Prompter& prompter, FileDialogRecord& record);

} // namespace tarvu
