#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "Command.h"
#include "Prompter.h"
#include "UiState.h"
#include "Views.h"
#include "commands/CommandMap.h"
#include "commands/SharedFileDialog.h"
#include "serial/LinkState.h"

namespace tarvu {

// Local file commands: Open, Save and Delete on the visible pane's kind of file, Send All Messages with
// its NextMessage steps, and Delete All Messages. Message files and "temp.msg" live in the process's
// current directory, which every completed file dialog moves to the chosen file's folder.
// User-interface thread only.
class FileCommands {
public:
    static constexpr std::size_t messageLimit = 8000; // bytes of a stored message that are typed

    FileCommands(Views& views, Prompter& prompter, LinkState& link, const DialogueState& dialogue,
                 const ViewState& viewState, SharedFileDialog& files);

    // Records the handlers of Open, Save, Delete, SendAllMessages, NextMessage and DeleteAllMessages.
    void addTo(CommandMap& commands);

    void open();
    void save();
    void deleteFile();
    // Refused, with a box, while a message is pending or being typed (TypingMode set).
    void sendAllMessages();
    void nextMessage();
    void deleteAllMessages();

    // The save routine: makes CurrentFileName hold exactly `text`. The new text is written beside the
    // old file and put in its place only when complete, so a failed save keeps the old file whole; the
    // failure is reported ("Error writing to %s.") and false returned. Callers go on either way.
    bool saveText(const std::string& text);

    // Send names its backup "temp.msg" (in the current directory) before it runs the save routine.
    void setCurrentFileName(std::string name) { files_.record.currentFileName = std::move(name); }

    // True while a Send All run is going on (its search is open and SendAllMode is set).
    bool sendAllRunning() const;

private:
    void chooseKind();
    std::string paneText() const;
    std::vector<std::filesystem::path> searchMessages() const;
    void loadNextMessage(bool firstOfRun);
    void endRun();

    Views& views_;
    Prompter& prompter_;
    LinkState& link_;
    const DialogueState& dialogue_;
    const ViewState& viewState_;
    SharedFileDialog& files_;

    // The message search of a Send All run: full paths, so a file dialog that moves the current
    // directory during the run does not change which files the run sends.
    bool searchOpen_ = false;
    std::vector<std::filesystem::path> search_;
    std::size_t searchNext_ = 0;
};

} // namespace tarvu
