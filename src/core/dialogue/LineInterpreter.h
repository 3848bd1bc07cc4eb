#pragma once

#include <string>

#include "Prompter.h"
#include "UiState.h"
#include "Views.h"
#include "serial/LinkState.h"
#include "settings/SettingsRecord.h"

namespace tarvu {

// The service's name on the packet network; the same word answers both of the network's prompts.
inline constexpr const char* ServiceHostName = "DELPHI";

// Gives meaning to each completed line the serial worker hands over (LineReceived): answers the modem's,
// the network's and the service's login prompts, hangs up, captures host menus into MenuList and
// notices waiting mail and a lost carrier. Runs on the user-interface thread while the worker waits.
class LineInterpreter {
public:
    LineInterpreter(Views& views, Prompter& prompter, LinkState& link, DialogueState& dialogue,
                    const ViewState& viewState, const SettingsRecord& settings);

    // Interprets one line. lastLine is the whole line (with "\r\n" if it ended in a carriage return),
    // lineTail its last few characters. The tail is kept in DialogueState::lineTail for the commands.
    // May pause (Views::pause) and may fill the outgoing slot once.
    void handleLine(const std::string& lastLine, const std::string& lineTail);

    // Empties MenuList and puts the three welcome lines in it (also used at start-up).
    void restoreWelcomeLines();

    // The serial device went away (the user has been told): as after a lost carrier, the program is
    // logged off, and nothing half-done (a login, a menu capture, a hang-up) waits for the next call.
    void lineLost();

private:
    void showStatus(const std::string& text); // MenuList emptied, then this one line
    void handleMenus(std::string& line, const std::string& tail);
    bool handleLogin(const std::string& line);
    bool handleHangUp(const std::string& line);

    Views& views_;
    Prompter& prompter_;
    LinkState& link_;
    DialogueState& dialogue_;
    const ViewState& viewState_;
    const SettingsRecord& settings_;
};

} // namespace tarvu
