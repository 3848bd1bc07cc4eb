#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "Prompter.h"

namespace tarvu::testing {

// Records every box and dialog and answers from a script. Unscripted boxes answer Ok (or Cancel
// for questions with a Cancel button); unscripted file dialogs are cancelled.
class ScriptedPrompter : public Prompter {
public:
    struct Box {
        std::string text;
        std::optional<std::string> title;
        Icon icon;
        Buttons buttons;
    };
    struct Dialog {
        bool save;
        std::string title;
        int filterIndex;
        std::string defaultExtension;
        std::string startName;
    };

    std::vector<Box> boxes;
    std::vector<Dialog> dialogs;
    std::deque<Answer> answers;                   // for message boxes, in order
    std::deque<std::optional<std::string>> files; // for file dialogs: a path, or nullopt to cancel

    Answer message(const std::string& text, const std::optional<std::string>& title, Icon icon,
                   Buttons buttons) override;
    bool openFileDialog(FileDialogRecord& record) override { return dialog(record, false); }
    bool saveFileDialog(FileDialogRecord& record) override { return dialog(record, true); }

private:
    bool dialog(FileDialogRecord& record, bool save);
};

} // namespace tarvu::testing
