#pragma once

#include <string>

#include "Command.h"
#include "Prompter.h"
#include "UiState.h"
#include "Views.h"
#include "commands/CommandMap.h"
#include "commands/FileCommands.h"
#include "serial/LinkState.h"
#include "settings/SettingsRecord.h"

namespace tarvu {

// The commands that talk to the host: LogOn, LogOff, Exit, Enter, Send, Dir, Read, Reply, Follow,
// Cancel, Ctrl-Z, "+++", the nine personal strings, the MenuList double-click and the line pick.
// Each queues one text in the outgoing slot and adjusts the connection flags and the panes; the
// worker sends the text. User-interface thread only.
class HostCommands {
public:
    static constexpr std::size_t commandLimit = 79;      // CommandLine text read by most commands
    static constexpr std::size_t enterLimit = 119;       // CommandLine text read by Enter
    static constexpr std::size_t editorSendLimit = 7999; // editor text typed by Send

    // Sets LastCommand to the ConnectString setting's text, as it reads before the first command.
    HostCommands(Views& views, Prompter& prompter, LinkState& link, DialogueState& dialogue, const ViewState& viewState,
                 const SettingsRecord& settings, FileCommands& files);

    // Records the handlers of the commands above.
    void addTo(CommandMap& commands);

    // The line pick: `picked` is the text taken from TerminalView (the first six characters of the
    // line under the caret, or the selection up to 79). Keeps it as LastCommand and sends it.
    void pickLine(const std::string& picked);

    void logOn();
    void logOff();

private:
    std::string readCommandLine(std::size_t limit);
    void queue(std::string text);
    void hostExit();
    void enter();
    void send();
    void dir();
    void read();
    void reply();
    void menuListDoubleClick();

    Views& views_;
    Prompter& prompter_;
    LinkState& link_;
    DialogueState& dialogue_;
    const ViewState& viewState_;
    const SettingsRecord& settings_;
    FileCommands& files_;
};

} // namespace tarvu
