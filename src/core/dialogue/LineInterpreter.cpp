#include "LineInterpreter.h"

#include "Timing.h"
#include "commands/ViewOps.h"

namespace tarvu {

LineInterpreter::LineInterpreter(Views& views, Prompter& prompter, LinkState& link, DialogueState& dialogue,
                                 const ViewState& viewState, const SettingsRecord& settings)
    : views_(views), prompter_(prompter), link_(link), dialogue_(dialogue), viewState_(viewState), settings_(settings) {
}

void LineInterpreter::restoreWelcomeLines() {
    views_.menuListClear();
    showWelcomeLines(views_);
}

void LineInterpreter::lineLost() {
    dialogue_.loggedIn = false;
    dialogue_.loginInProgress = false;
    dialogue_.atMainMenu = false;
    link_.menuCapture = false;
    link_.tailTrim = 0;
    link_.hangUpPending = 0;
    restoreWelcomeLines();
}

void LineInterpreter::showStatus(const std::string& text) {
    views_.menuListClear();
    views_.menuListInsert(0, text);
}

bool LineInterpreter::mayActOn(const std::string& line, const std::string& tail) const {
    if (link_.menuCapture.load())
        return true; // each captured line is listed, or ends the capture
    if (tail == "Menu:")
        return true;
    if ((tail == "ge.\r\n" || tail == "es.\r\n") && !dialogue_.loggedIn.load())
        return true;
    return line == settings_.expectedConnectLine() || line == "please log in:" || line == "TERMINAL=" ||
           line == "Username:" || line == "Password:" || line == "BUSY\r\n" || line == "NO DIALTONE\r\n" ||
           line == "OK\r\n" || line == "NO CARRIER\r\n";
}

void LineInterpreter::handleLine(const std::string& lastLine, const std::string& lineTail) {
    keepTail(lineTail);
    std::string line = lastLine; // later steps see what earlier steps cut off
    const std::string& tail = lineTail;

    // '... new mail message.' or '... messages.' before the main menu.
    if (!dialogue_.loggedIn && (tail == "ge.\r\n" || tail == "es.\r\n")) {
        prompter_.message("You have waiting MAIL", std::string("Notice"), Icon::Warning);
        dialogue_.mailWaiting = true;
        return;
    }

    handleMenus(line, tail);

    if (dialogue_.loginInProgress && handleLogin(line))
        return;
    if (link_.hangUpPending.load() == 1 && handleHangUp(line))
        return;

    if (line == "NO CARRIER\r\n") {
        dialogue_.loggedIn = false;
        prompter_.message("There is no carrier signal. \r\n You have been kicked off.", std::string("ERROR"),
                          Icon::Error);
        restoreWelcomeLines();
    }
}

void LineInterpreter::handleMenus(std::string& line, const std::string& tail) {
    if (link_.menuCapture.load()) {
        // With the shortened tail of a capture, a fourth character '>' means the line ends in the prompt.
        if (tail.size() > 3 && tail[3] == '>') {
            if (viewState_.showMenus) {
                views_.setTerminalVisible(false);
                views_.setMenuListVisible(true);
            }
            link_.menuCapture = false;
            link_.tailTrim = 0;
        } else {
            line.resize(line.size() >= 2 ? line.size() - 2 : 0); // the line end
            if (!(dialogue_.atMainMenu && line == "EXIT"))
                views_.menuListAdd(line);
        }
        return;
    }
    if (tail == "Menu:") {
        const bool mainMenu = line == "MAIN Menu:";
        dialogue_.atMainMenu = mainMenu;
        if (mainMenu)
            dialogue_.loggedIn = true;
        if (line.size() > 12)
            line.resize(12);
        if (line == "Press RETURN")
            link_.outgoing.queue("\r");
        views_.setMenuListVisible(false);
        // LogOn hid TerminalView to show its status lines; without Show Menus nothing would show the
        // host's text again, and the window would stay blank at every menu.
        if (!viewState_.showMenus)
            views_.setTerminalVisible(true);
        views_.menuListClear();
        clearTerminalUnlessBuffered(views_, viewState_);
        link_.menuCapture = true;
        link_.tailTrim = 1;
    }
}

bool LineInterpreter::handleLogin(const std::string& line) {
    if (line == settings_.expectedConnectLine()) {
        views_.pause(timing().connectPauseMs);
        showStatus("Connected...");
        const std::string& termType = settings_.termType;
        link_.outgoing.queue(!termType.empty() && termType[0] == '@' ? termType + "\r" : termType);
        return true;
    }
    if (line == "please log in:") {
        showStatus("Logging into Delphi...");
        link_.outgoing.queue(std::string(serviceHostName) + "\r");
        return true;
    }
    if (line == "TERMINAL=") {
        showStatus("Logging into Delphi...");
        views_.pause(timing().terminalFirstPauseMs);
        // The worker is held while we run, so both answers go into the slot: it writes the carriage
        // return, waits, then writes the connect command.
        link_.outgoing.queueWithFollowUp("\r", timing().terminalSecondPauseMs,
                                         "C " + std::string(serviceHostName) + "\r");
        return true;
    }
    if (line == "Username:") {
        showStatus("Sending UserName...");
        link_.outgoing.queue(settings_.delphiName + "\r");
        return true;
    }
    if (line == "Password:") {
        showStatus("Logged on to Delphi, Please wait...");
        link_.outgoing.queue(settings_.passWord + "\r");
        dialogue_.loginInProgress = false;
        return true;
    }
    if (line == "BUSY\r\n") {
        prompter_.message("The line is busy right now, \r\n You'll have to try again later.", std::string("ERROR"),
                          Icon::Error);
        dialogue_.loginInProgress = false;
        restoreWelcomeLines();
    } else if (line == "NO DIALTONE\r\n") {
        prompter_.message("There is no dial tone, \r\n Is the phone offhook ?", std::string("ERROR"), Icon::Error);
        dialogue_.loginInProgress = false;
        restoreWelcomeLines();
    }
    return false;
}

bool LineInterpreter::handleHangUp(const std::string& line) {
    if (line == "please log in:") {
        // The service has said goodbye; the network's prompt means the modem must go to command mode.
        link_.outgoing.queue("+++");
        return true;
    }
    if (line == "OK\r\n") {
        link_.outgoing.queue("ATH\r\n");
        link_.hangUpPending = 0;
        dialogue_.loggedIn = false;
        return true;
    }
    return false;
}

} // namespace tarvu
