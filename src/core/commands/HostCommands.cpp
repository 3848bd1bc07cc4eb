/*
 * Turns the host-facing commands into text put in the link's outgoing slot, together with the
 * LinkState and DialogueState flags that the worker and the dialogue tracking read. The
 * constructor seeds LastCommand, and addTo binds each Command to a member or lambda. Most handlers
 * read the CommandLine up to a limit, queue text through queue, update the flags and return focus
 * to the main pane. Send goes through FileCommands to keep a "temp.msg" backup of the editor text
 * before it is typed.
 */
#include "HostCommands.h"

#include "commands/ViewOps.h"

namespace tarvu {

HostCommands::HostCommands(Views& views, Prompter& prompter, LinkState& link, DialogueState& dialogue,
                           const ViewState& viewState, const SettingsRecord& settings, FileCommands& files)
    : views_(views), prompter_(prompter), link_(link), dialogue_(dialogue), viewState_(viewState), settings_(settings),
      files_(files) {
    // Dir continues from LastCommand when it starts with a digit, so this starting value is what
    // that check sees before any command has been entered.
    dialogue_.lastCommand = settings_.connectString;
}

std::string HostCommands::readCommandLine(std::size_t limit) {
    std::string text = views_.commandLineText();
    // Longer text is cut, not refused: with commandLimit 79, a 100-character line is sent as its
    // first 79 characters.
    if (text.size() > limit)
        text.resize(limit);
    return text;
}

void HostCommands::queue(std::string text) {
    link_.outgoing.queue(std::move(text));
}

void HostCommands::addTo(CommandMap& commands) {
    for (int n = 1; n <= 9; ++n) {
        // The nine commands follow Custom1 in the numbering: n = 3 gives commandNumber(Custom1) +
        // 2, which sends settings_.custom[2].
        const auto command = static_cast<Command>(commandNumber(Command::Custom1) + n - 1);
        commands.add(command, [this, n] {
            // The string is read from the settings each time the command runs, so a changed
            // setting takes effect at once.
            queue(settings_.custom[static_cast<std::size_t>(n - 1)] + "\r");
            showTerminal(views_); // the personal strings leave the focus where it is
        });
    }
    commands.add(Command::LogOn, [this] { logOn(); });
    commands.add(Command::LogOff, [this] { logOff(); });
    commands.add(Command::HostExit, [this] { hostExit(); });
    commands.add(Command::Enter, [this] { enter(); });
    commands.add(Command::Send, [this] { send(); });
    commands.add(Command::Dir, [this] { dir(); });
    commands.add(Command::Read, [this] { read(); });
    commands.add(Command::Reply, [this] { reply(); });
    commands.add(Command::Follow, [this] {
        clearTerminalUnlessBuffered(views_, viewState_);
        queue("Follow\r");
        views_.focusMain();
    });
    commands.add(Command::Cancel, [this] {
        link_.cancelRequest = true; // stops typing or a transfer
        showTerminal(views_);
        // Ctrl-C (0x03) is queued for the host after the flag has been raised.
        queue("\x03");
        views_.focusMain();
    });
    commands.add(Command::CtrlZ, [this] {
        clearTerminalUnlessBuffered(views_, viewState_);
        showTerminal(views_);
        // Ctrl-Z (0x1A) is queued; clearing readMode and dirMode makes the next empty Read or Dir
        // ask for "new" again, and hangUpPending goes back to 0.
        queue("\x1a");
        dialogue_.readMode = false;
        dialogue_.dirMode = false;
        link_.hangUpPending = 0;
        views_.focusMain();
    });
    commands.add(Command::PlusPlusPlus, [this] {
        showTerminal(views_);
        // The modem escape sequence is queued with hangUpPending set to 1, as logOff does, and
        // menu capture and the Read and Dir modes end.
        queue("+++");
        link_.tailTrim = 0;
        link_.hangUpPending = 1;
        dialogue_.dirMode = false;
        dialogue_.readMode = false;
        link_.menuCapture = false;
        views_.focusMain();
    });
    // Only the double-click (notification 2) acts.
    commands.add(Command::MenuListNotify, CommandMap::Handler([this](int code) {
                     if (code == 2)
                         menuListDoubleClick();
                 }));
}

void HostCommands::logOn() {
    // When showMenus is off, the terminal is shown first; a dial then hides it again for the
    // MenuList.
    if (!viewState_.showMenus)
        showTerminal(views_);
    if (!settings_.phoneNumber.empty()) {
        // The MenuList is cleared and takes the terminal's place, starting with "Dialing ..." as
        // its first line.
        views_.menuListClear();
        views_.setTerminalVisible(false);
        views_.setMenuListVisible(true);
        dialogue_.loginInProgress = true;
        views_.menuListAdd("Dialing ...");
        link_.reopenRequest = true; // before the text: the worker looks for it when it takes the text
        queue("ATDT " + settings_.phoneNumber + "\r\n");
    } else {
        prompter_.message(
            "This isn't going to work at all,\r\nWithout a Phone number etc.,\r\nUse SET CONFIGURATION under OPTIONS",
            std::string("ERROR"), Icon::Error);
        // Without a number nothing is dialled; noPhoneWarned records that the warning was given.
        dialogue_.noPhoneWarned = true;
    }
    views_.focusMain();
}

void HostCommands::logOff() {
    // With mail waiting, only a Yes goes on; No or closing the box keeps the session.
    if (dialogue_.mailWaiting &&
        prompter_.message("You had mail messages waiting.\r\nHave you taken care of it?\r\nDo you want to log off?",
                          std::string("Notice"), Icon::Warning, Buttons::YesNo) != Answer::Yes)
        return;
    showTerminal(views_);
    link_.hangUpPending = 1;
    queue("bye\r");
    views_.setCaption("Logging off...");
    views_.focusMain();
}

void HostCommands::hostExit() {
    // Offline, Exit closes the program; at the host's main menu it logs off, mail question
    // included; anywhere else it sends EXIT and drops the Read and Dir modes.
    if (!dialogue_.loggedIn) {
        views_.closeProgram();
        return;
    }
    if (dialogue_.atMainMenu) {
        logOff();
        return;
    }
    clearTerminalUnlessBuffered(views_, viewState_);
    showTerminal(views_);
    queue("EXIT\r");
    dialogue_.readMode = false;
    dialogue_.dirMode = false;
    views_.focusMain();
}

void HostCommands::enter() {
    // In the editor, Enter only inserts a line break at the caret and sends nothing.
    if (viewState_.mode == ViewMode::Editor) {
        views_.editorReplaceSelection("\r\n");
        views_.focusMain();
        return;
    }
    // At "More?" the next page follows what is shown, so the pane keeps it.
    if (!viewState_.bufferText && dialogue_.lineTail != "More?")
        views_.setTerminalText("");
    showTerminal(views_);
    // Enter reads up to 119 characters, more than the 79 of other commands; an empty line still
    // sends a bare carriage return but leaves LastCommand as it was.
    const std::string text = readCommandLine(enterLimit);
    queue(text + "\r");
    if (!text.empty())
        dialogue_.lastCommand = text;
    views_.setCommandLineText("");
    views_.focusMain();
}

void HostCommands::send() {
    clearTerminalUnlessBuffered(views_, viewState_);
    const bool editorMode = viewState_.mode == ViewMode::Editor;
    if (editorMode)
        views_.setCommandLineText(""); // it only says which window is shown
    else
        showTerminal(views_);
    // A non-empty CommandLine wins and is sent as a command with the editor left alone; otherwise
    // the editor text is typed; with both empty, "send" starts the host's own send command.
    const std::string command = readCommandLine(commandLimit);
    const std::string editorText = views_.editorText();
    link_.sendAllMode = false; // a Send ends a Send All run after the message being typed
    if (!command.empty()) {
        queue(command + "\r");
        views_.setCommandLineText("");
    } else if (!editorText.empty()) {
        // The whole text is kept as a backup even where the typed message is cut to the buffer's size.
        files_.setCurrentFileName("temp.msg");
        // The result is not checked: saveText reports a failed backup itself, and the message is
        // typed anyway.
        files_.saveText(editorText);
        // typingMode is raised before the text is queued, in the same order as a Send All step.
        link_.typingMode = true;
        // The typed text is cut to 7999 characters while "temp.msg" keeps it whole.
        queue(editorText.substr(0, editorSendLimit));
        views_.setEditorText("");
        if (editorMode)
            views_.runCommand(Command::Switch);
    } else {
        queue("send\r");
    }
    views_.focusMain();
}

void HostCommands::dir() {
    clearTerminalUnlessBuffered(views_, viewState_);
    const std::string command = readCommandLine(commandLimit);
    if (!command.empty()) {
        queue("Dir " + command + "\r");
        views_.setCommandLineText("");
        dialogue_.dirMode = true;
    } else if (dialogue_.dirMode) {
        const std::string& last = dialogue_.lastCommand;
        // A picked message number continues the listing from there.
        if (!last.empty() && last[0] >= '0' && last[0] <= '9')
            queue("Dir " + last + "\r");
        else
            queue("Dir\r");
    } else {
        // Outside dir mode, an empty CommandLine lists new messages and enters dir mode.
        queue("Dir new\r");
        dialogue_.dirMode = true;
    }
    views_.focusMain();
}

void HostCommands::read() {
    clearTerminalUnlessBuffered(views_, viewState_);
    const std::string command = readCommandLine(commandLimit);
    // The same three-way choice as Dir: an argument first, then a bare "Read " to go on in read
    // mode, else "Read new ".
    if (!command.empty()) {
        queue("Read " + command + "\r");
        views_.setCommandLineText("");
        dialogue_.readMode = true;
    } else if (dialogue_.readMode) {
        queue("Read \r");
    } else {
        queue("Read new \r");
        dialogue_.readMode = true;
    }
    views_.focusMain();
}

void HostCommands::reply() {
    // At a "More?" prompt, Reply only sends a carriage return to page on, ignoring the CommandLine
    // and leaving the panes and focus alone.
    if (dialogue_.lineTail == "More?") {
        queue("\r");
        return;
    }
    if (dialogue_.loggedIn) {
        const std::string command = readCommandLine(commandLimit);
        // The CommandLine text follows "Reply " and two carriage returns: "12" gives "Reply
        // 12\r\r".
        queue("Reply " + command + "\r\r");
        views_.setCommandLineText("");
    } else {
        // Answering offline: the selected text goes into the editor under a "Reply " heading.
        views_.copyTerminalSelection();
        // The caret goes to the start, so the heading and the pasted selection land above any text
        // already in the editor.
        views_.editorSetCaret(0);
        views_.editorReplaceSelection("Reply ");
        views_.editorPaste();
        views_.editorReplaceSelection("\r\n\r\n");
    }
    clearTerminalUnlessBuffered(views_, viewState_);
    // Switch runs only when the terminal is showing, so Reply always ends with the editor up.
    if (viewState_.mode == ViewMode::Terminal)
        views_.runCommand(Command::Switch);
    views_.focusMain();
}

void HostCommands::menuListDoubleClick() {
    clearTerminalUnlessBuffered(views_, viewState_);
    link_.menuCapture = false;
    std::string item = views_.menuListSelectedText();
    // Only the first three characters of the item are sent: "12 Mail" becomes "12 " followed by
    // "\r".
    if (item.size() > 3)
        item.resize(3);
    queue(item + "\r");
    showTerminal(views_);
    views_.focusMain();
}

void HostCommands::pickLine(const std::string& picked) {
    // substr keeps at most 79 characters, and the stored text is what a later empty Dir checks for
    // a leading digit.
    dialogue_.lastCommand = picked.substr(0, commandLimit);
    queue(dialogue_.lastCommand + "\r");
    clearTerminalUnlessBuffered(views_, viewState_);
    views_.focusMain();
}

} // namespace tarvu
