#pragma once

#include <string>

#include "Prompter.h"
#include "UiState.h"
#include "Views.h"
#include "serial/LinkState.h"
#include "settings/SettingsRecord.h"

namespace tarvu {

// The service's name on the packet network; the same word answers both of the network's prompts.
inline constexpr const char* serviceHostName = "DELPHI";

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

    // Whether handleLine could act on this line at all: change a flag, call a view or the prompter, or
    // queue text. When it says no, handleLine would only keep the tail, so the worker shows the line
    // and hands over just its tail, without waiting (LineHandOff::quietLine); when it says yes, the
    // worker waits for handleLine as before. Most host text is quiet: only menu captures, headings,
    // the mail notice before login and the few lines the login, the hang-up and the carrier watch
    // answer are not.
    //
    // Called on the worker thread while the user-interface thread runs. It reads MenuCapture, which a
    // command may change meanwhile (either order is one the user could have caused), and LoggedIn, which
    // only handleLine writes, while the worker waits. Everything else that handleLine looks at and a
    // command may change (LoginInProgress, HangUpPending) is left out: the lines that depend on it are
    // always handed over, so no mix of old and new values can make a line wrongly quiet.
    bool mayActOn(const std::string& lastLine, const std::string& lineTail) const;

    // Keeps the tail of a line handed over, for Enter and Reply (DialogueState::lineTail). handleLine does
    // it first; a line the interpreter leaves alone has only this done, when the pane shows it.
    void keepTail(const std::string& lineTail) { dialogue_.lineTail = lineTail; }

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
