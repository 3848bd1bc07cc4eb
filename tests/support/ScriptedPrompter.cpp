/*
 * Logs each message box and file dialog, then answers from the front of its queue, or with a
 * default once the queue is empty.
 */
#include "ScriptedPrompter.h"

namespace tarvu::testing {

Answer ScriptedPrompter::message(const std::string& text, const std::optional<std::string>& title, Icon icon,
                                 Buttons buttons) {
    boxes.push_back({text, title, icon, buttons});
    if (!answers.empty()) {
        Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    // Defaults: Ok for an Ok box, Cancel when there is a Cancel button, No for any other set.
    return buttons == Buttons::Ok ? Answer::Ok : (buttons == Buttons::YesNoCancel ? Answer::Cancel : Answer::No);
}

bool ScriptedPrompter::dialog(FileDialogRecord& record, bool save) {
    dialogs.push_back({save, record.title, record.filterIndex, record.defaultExtension, record.currentFileName});
    if (files.empty())
        return false;
    auto f = files.front();
    files.pop_front();
    // A scripted nullopt cancels and leaves currentFileName unchanged.
    if (!f)
        return false;
    record.currentFileName = *f;
    return true;
}

} // namespace tarvu::testing
