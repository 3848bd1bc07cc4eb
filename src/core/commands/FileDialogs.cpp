/*
 * Wraps the prompter's open and save dialogs so that, when one completes, the chosen file's folder
 * becomes the process's current directory; cancelling leaves the directory as it was.
 */
#include "FileDialogs.h"

#include <filesystem>
#include <system_error>

namespace tarvu {

namespace {

void followChosenFolder(const FileDialogRecord& record) {
    std::filesystem::path folder = std::filesystem::path(record.currentFileName).parent_path();
    std::error_code ignored;
    // A bare file name has no parent folder, so the directory stays where it is; a failed change
    // is ignored.
    if (!folder.empty())
        std::filesystem::current_path(folder, ignored);
}

} // namespace

bool runOpenDialog(Prompter& prompter, FileDialogRecord& record) {
    if (!prompter.openFileDialog(record))
        return false;
    followChosenFolder(record);
    return true;
}

bool runSaveDialog(Prompter& prompter, FileDialogRecord& record) {
    if (!prompter.saveFileDialog(record))
        return false;
    followChosenFolder(record);
    return true;
}

} // namespace tarvu
