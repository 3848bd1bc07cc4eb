#pragma once

#include <optional>
#include <string>

namespace tarvu {

enum class Icon { None, Information, Warning, Error, Question };
enum class Buttons { Ok, YesNo, YesNoCancel };
enum class Answer { Ok, Yes, No, Cancel };

// The one file-name dialog record of the program, shared by every file command, the transfers and
// the print header. Each command sets the fields it needs; the rest keeps what the last one left.
struct FileDialogRecord {
    std::string title;            // empty: the dialog's own default title
    int filterIndex = 1;          // 1-based into filters()
    std::string defaultExtension; // without the dot; empty for none
    std::string currentFileName;  // CurrentFileName: full path of the last completed dialog

    // "Capture (*.cap)", "Messages (*.msg)", "Text Files (*.txt)", "All Files (*.*)", in that order.
    static constexpr int filterCount = 4;
    static const char* filterName(int index1);    // "Capture (*.cap)"
    static const char* filterPattern(int index1); // "*.cap"
};

// Every modal interaction with the user goes through here, so that tests can script the answers.
// All calls are made on the user-interface thread.
class Prompter {
public:
    virtual ~Prompter() = default;

    // A message box. No title means the platform's default caption. Text and title are the program's own
    // words and the user's file names, in the system's encoding (not host text).
    virtual Answer message(const std::string& text, const std::optional<std::string>& title, Icon icon,
                           Buttons buttons = Buttons::Ok) = 0;

    // File dialogs over the shared record. On acceptance the chosen full path is stored in
    // record.currentFileName and true is returned; the caller then moves the current directory.
    // Neither asks before overwriting; both accept names of files that do not exist.
    virtual bool openFileDialog(FileDialogRecord& record) = 0;
    virtual bool saveFileDialog(FileDialogRecord& record) = 0;
};

} // namespace tarvu
