/*
 * Drives each host command through the fixture's run() and checks what it queues for the link, how
 * it changes the dialogue, link and view state, and which boxes or file dialogs it raises.
 * Commands remember earlier runs: Read and Dir choose their argument from what came before,
 * lastCommand and lineTail steer Dir, Enter and Reply, and loggedIn switches Reply and Exit
 * between online and offline paths. Expectations read the queued text through sent() after each
 * run, so each check matches one command. The last test wires a LineInterpreter to the same state,
 * so command output and host replies alternate as in the window.
 */
#include <filesystem>

#include "CommandsFixture.h"

namespace tarvu {
namespace {

using Items = std::vector<std::string>;

// Adds nothing to CommandsFixture; the tests work directly on its views, link, dialogue, prompter
// and settings state.
class HostCommandsTest : public CommandsFixture {};

// Read's argument follows a cycle: a typed number is sent once and the command line emptied, then
// an empty line continues with a bare Read, and after CtrlZ the next Read starts again from new
// messages.
TEST_F(HostCommandsTest, ReadContinuesUntilCtrlZ) {
    views.commandLine = "12";
    run(Command::Read);
    EXPECT_EQ(sent(), "Read 12\r");
    EXPECT_EQ(views.commandLine, "");
    run(Command::Read);
    EXPECT_EQ(sent(), "Read \r");
    views.terminal = "page";
    // CtrlZ sends its byte, clears the terminal pane and resets the Read cycle, which the next
    // Read shows by asking for new.
    run(Command::CtrlZ);
    EXPECT_EQ(sent(), "\x1a");
    EXPECT_EQ(views.terminal, "");
    run(Command::Read);
    EXPECT_EQ(sent(), "Read new \r");
    run(Command::Read);
    EXPECT_EQ(sent(), "Read \r");
}

// The fixture starts with lastCommand at the connect string, so the first Dir asks for new
// messages and the next continues with a bare Dir.
TEST_F(HostCommandsTest, DirContinuesFromAPickedMessageNumber) {
    EXPECT_EQ(dialogue.lastCommand, "CONNECT 2400");
    run(Command::Dir);
    EXPECT_EQ(sent(), "Dir new\r");
    run(Command::Dir);
    EXPECT_EQ(sent(), "Dir\r");

    views.terminal = "listing";
    // Picking a terminal line sends it as a command, remembers it and clears the pane, so the
    // following Dir continues from that number, for example Dir 123456.
    host.pickLine("123456");
    EXPECT_EQ(sent(), "123456\r");
    EXPECT_EQ(dialogue.lastCommand, "123456");
    EXPECT_EQ(views.terminal, "");
    run(Command::Dir);
    EXPECT_EQ(sent(), "Dir 123456\r");

    // PlusPlusPlus resets the Dir cycle back to new; the bare sent() takes its +++ so the next
    // check sees only Dir's text.
    run(Command::PlusPlusPlus);
    sent();
    run(Command::Dir);
    EXPECT_EQ(sent(), "Dir new\r");
    // A typed argument wins over every remembered state.
    views.commandLine = "games";
    run(Command::Dir);
    EXPECT_EQ(sent(), "Dir games\r");
}

// A picked line longer than 79 characters is cut to its first 79 both in what is sent and in
// lastCommand: 100 in gives 79 out.
TEST_F(HostCommandsTest, LinePickKeepsAtMost79Characters) {
    host.pickLine(std::string(100, 'x'));
    EXPECT_EQ(sent(), std::string(79, 'x') + "\r");
    EXPECT_EQ(dialogue.lastCommand.size(), 79u);
}

// Each of these four commands keeps only the first 79 typed characters, so the trailing LOST never
// reaches the link; Reply adds a second carriage return after its argument.
TEST_F(HostCommandsTest, DirReadSendAndReplyTakeAt79CharactersOfTheCommandLine) {
    const std::string typed = std::string(79, 'c') + "LOST";
    const std::string kept(79, 'c');
    // loggedIn puts Reply on its online path, which sends text rather than filling the editor from
    // a selection.
    dialogue.loggedIn = true;
    const std::pair<Command, std::string> cases[] = {{Command::Dir, "Dir " + kept + "\r"},
                                                     {Command::Read, "Read " + kept + "\r"},
                                                     {Command::Send, kept + "\r"},
                                                     {Command::Reply, "Reply " + kept + "\r\r"}};
    for (const auto& [command, expected] : cases) {
        views.commandLine = typed;
        run(command);
        EXPECT_EQ(sent(), expected) << commandNumber(command);
        if (viewState.mode == ViewMode::Editor)
            switchToEditor(); // Reply went to the editor: back to Terminal
    }
}

// At a More? tail Enter sends only a carriage return and leaves the pane and lastCommand alone;
// otherwise it sends the command line, clears it and the terminal, hides the menu and shows the
// terminal.
TEST_F(HostCommandsTest, EnterKeepsThePaneAtMoreAndRemembersTheCommand) {
    views.terminal = "first page";
    dialogue.lineTail = "More?";
    run(Command::Enter);
    EXPECT_EQ(sent(), "\r");
    EXPECT_EQ(views.terminal, "first page");
    EXPECT_EQ(dialogue.lastCommand, "CONNECT 2400"); // an empty line is not remembered

    dialogue.lineTail = "ext\r\n";
    // Enter keeps up to 119 characters, more than the 79 of Dir, Read, Send and Reply: 150 typed
    // gives 119 sent and remembered.
    views.commandLine = std::string(150, 'a');
    views.menuShown = true;
    run(Command::Enter);
    EXPECT_EQ(sent(), std::string(119, 'a') + "\r");
    EXPECT_EQ(views.terminal, "");
    EXPECT_FALSE(views.menuShown);
    EXPECT_TRUE(views.terminalShown);
    EXPECT_EQ(dialogue.lastCommand, std::string(119, 'a'));
    EXPECT_EQ(views.commandLine, "");

    // With bufferText set, Enter no longer clears the terminal pane.
    viewState.bufferText = true;
    views.terminal = "buffered";
    run(Command::Enter);
    EXPECT_EQ(views.terminal, "buffered");
}

// In Editor mode Enter only edits: a CRLF goes in at caret 5, right after Hello, and nothing is
// queued for the link.
TEST_F(HostCommandsTest, EnterInTheEditorBreaksTheLineAtTheCaret) {
    switchToEditor();
    views.editor = "HelloWorld";
    views.editorSetCaret(5);
    run(Command::Enter);
    EXPECT_EQ(views.editor, "Hello\r\nWorld");
    EXPECT_TRUE(link.outgoing.empty());
}

// At a More? tail Reply acts like Enter: one carriage return, no switch to the editor, and the
// typed 5 stays on the command line for later.
TEST_F(HostCommandsTest, ReplyAtMoreSendsOnlyCarriageReturn) {
    dialogue.loggedIn = true;
    dialogue.lineTail = "More?";
    views.terminal = "message";
    views.commandLine = "5";
    run(Command::Reply);
    EXPECT_EQ(sent(), "\r");
    EXPECT_EQ(viewState.mode, ViewMode::Terminal);
    EXPECT_EQ(views.terminal, "message");
    EXPECT_EQ(views.commandLine, "5");
}

TEST_F(HostCommandsTest, ReplyOnlineAndOffline) {
    dialogue.loggedIn = true;
    views.commandLine = "5";
    run(Command::Reply);
    EXPECT_EQ(sent(), "Reply 5\r\r");
    EXPECT_EQ(viewState.mode, ViewMode::Editor);

    // Offline: the selected text goes into the editor, before what it held.
    switchToEditor(); // back to Terminal
    dialogue.loggedIn = false;
    views.terminal = "From: Ann\r\nHello world";
    // Positions 17 to 22 select world; offline Reply copies the selection to the clipboard, writes
    // Reply world and a blank line ahead of the old draft, clears the terminal and opens the
    // editor without sending anything.
    views.selectTerminal(17, 22);
    views.editor = "old draft";
    run(Command::Reply);
    EXPECT_TRUE(link.outgoing.empty());
    EXPECT_EQ(views.clipboard, "world");
    EXPECT_EQ(views.editor, "Reply world\r\n\r\nold draft");
    EXPECT_EQ(views.terminal, "");
    EXPECT_EQ(viewState.mode, ViewMode::Editor);
}

// A non-empty command line wins over the editor: Send sends it as typed, leaves the editor
// untouched, writes no temp.msg backup and clears typingMode and sendAllMode.
TEST_F(HostCommandsTest, SendPrefersTheCommandLine) {
    views.commandLine = "mail";
    views.editor = "Dear all";
    link.sendAllMode = true;
    run(Command::Send);
    EXPECT_EQ(sent(), "mail\r");
    EXPECT_EQ(views.editor, "Dear all");
    EXPECT_FALSE(link.typingMode);
    EXPECT_FALSE(link.sendAllMode);
    EXPECT_FALSE(std::filesystem::exists("temp.msg"));

    // Once the editor is empty, the next Send from Terminal queues the word send with a carriage
    // return.
    views.editor.clear();
    run(Command::Send);
    EXPECT_EQ(sent(), "send\r");
}

// From the editor, Send first writes the whole text to temp.msg and makes it the current file,
// then types the text into the link, empties the editor, returns to Terminal and posts one Switch
// command, raising no box.
TEST_F(HostCommandsTest, SendTypesTheEditorTextAndKeepsABackup) {
    switchToEditor();
    const std::string body = "Hello\r\nWorld\r\n";
    views.editor = body;
    run(Command::Send);
    EXPECT_EQ(testing::ScopedTempDir::read("temp.msg"), body);
    EXPECT_EQ(fileDialog.currentFileName(), "temp.msg");
    EXPECT_EQ(typeMessage(), body);
    EXPECT_EQ(views.editor, "");
    EXPECT_EQ(viewState.mode, ViewMode::Terminal);
    EXPECT_EQ(views.commands, std::vector<Command>{Command::Switch});
    EXPECT_TRUE(prompter.boxes.empty());

    // The next file dialog starts from the backup's name.
    run(Command::Open);
    ASSERT_EQ(prompter.dialogs.size(), 1u);
    EXPECT_EQ(prompter.dialogs[0].startName, "temp.msg");

    // A long text is typed up to the buffer's size; the backup keeps all of it.
    const std::string longBody(9000, 'x');
    views.editor = longBody;
    run(Command::Send);
    EXPECT_EQ(typeMessage(), std::string(7999, 'x'));
    EXPECT_EQ(testing::ScopedTempDir::read("temp.msg"), longBody);
    EXPECT_EQ(viewState.mode, ViewMode::Terminal);
}

// MenuListNotify's second argument picks the event: 1 is a selection change and sends nothing, 2
// sends the first three characters of the selected item (FORUM gives FOR), ends menu capture and
// swaps the menu pane for the terminal.
TEST_F(HostCommandsTest, MenuDoubleClickSendsThreeCharacters) {
    views.menu = {"ENTERTAINMENT ", "FORUM", "MAIL "};
    link.menuCapture = true;
    ASSERT_TRUE(views.selectMenuItem("FORUM"));
    run(Command::MenuListNotify, 1); // selection change: nothing
    EXPECT_TRUE(link.outgoing.empty());
    EXPECT_TRUE(link.menuCapture);
    views.menuShown = true;
    views.terminalShown = false;
    run(Command::MenuListNotify, 2);
    EXPECT_EQ(sent(), "FOR\r");
    EXPECT_FALSE(link.menuCapture);
    EXPECT_FALSE(views.menuShown);
    EXPECT_TRUE(views.terminalShown);
}

// Without a phone number LogOn sends nothing, marks noPhoneWarned and shows one error box; with
// one it dials with ATDT and CRLF, marks a login in progress and shows a single Dialing line in
// place of the terminal.
TEST_F(HostCommandsTest, LogOnNeedsAPhoneNumber) {
    run(Command::LogOn);
    EXPECT_TRUE(link.outgoing.empty());
    EXPECT_FALSE(dialogue.loginInProgress);
    EXPECT_TRUE(dialogue.noPhoneWarned);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(
        prompter.boxes[0].text,
        "This isn't going to work at all,\r\nWithout a Phone number etc.,\r\nUse SET CONFIGURATION under OPTIONS");
    EXPECT_EQ(prompter.boxes[0].title, std::optional<std::string>("ERROR"));
    EXPECT_EQ(prompter.boxes[0].icon, Icon::Error);

    settings.phoneNumber = "5551234";
    views.menu = {"Welcome to Tarvu..."};
    run(Command::LogOn);
    EXPECT_EQ(sent(), "ATDT 5551234\r\n");
    EXPECT_TRUE(dialogue.loginInProgress);
    EXPECT_EQ(views.menu, Items{"Dialing ..."});
    EXPECT_TRUE(views.menuShown);
    EXPECT_FALSE(views.terminalShown);
}

// The scripted No goes to the first LogOff, which then sends nothing and leaves hangUpPending at
// 0; the Yes lets the second send bye, set hangUpPending to 1 and change the caption.
TEST_F(HostCommandsTest, LogOffAsksAboutWaitingMail) {
    dialogue.loggedIn = true;
    dialogue.mailWaiting = true;
    prompter.answers = {Answer::No, Answer::Yes};
    run(Command::LogOff);
    EXPECT_TRUE(link.outgoing.empty());
    EXPECT_EQ(link.hangUpPending, 0);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text,
              "You had mail messages waiting.\r\nHave you taken care of it?\r\nDo you want to log off?");
    EXPECT_EQ(prompter.boxes[0].title, std::optional<std::string>("Notice"));
    EXPECT_EQ(prompter.boxes[0].buttons, Buttons::YesNo);

    run(Command::LogOff);
    EXPECT_EQ(sent(), "bye\r");
    EXPECT_EQ(link.hangUpPending, 1);
    EXPECT_EQ(views.caption, "Logging off...");
}

// HostExit has three outcomes chosen by state: in a submenu it sends EXIT and clears readMode and
// dirMode, at the main menu it logs off like LogOff, and offline it closes the views.
TEST_F(HostCommandsTest, ExitLeavesAMenuLogsOffOrEndsTheProgram) {
    dialogue.loggedIn = true;
    dialogue.readMode = dialogue.dirMode = true;
    run(Command::HostExit);
    EXPECT_EQ(sent(), "EXIT\r");
    EXPECT_FALSE(dialogue.readMode);
    EXPECT_FALSE(dialogue.dirMode);

    dialogue.atMainMenu = true;
    run(Command::HostExit);
    EXPECT_EQ(sent(), "bye\r");
    EXPECT_EQ(link.hangUpPending, 1);
    EXPECT_FALSE(views.closed);

    dialogue.loggedIn = false;
    run(Command::HostExit);
    EXPECT_TRUE(views.closed);
}

// Cancel sets cancelRequest, sends its control byte and hides the menu.
TEST_F(HostCommandsTest, ControlKeysAndPersonalStrings) {
    views.menuShown = true;
    run(Command::Cancel);
    EXPECT_TRUE(link.cancelRequest);
    EXPECT_EQ(sent(), "\x03");
    EXPECT_FALSE(views.menuShown);

    // PlusPlusPlus sends the modem escape without a line end, zeroes tailTrim, sets hangUpPending
    // to 1 and ends capture along with the Dir and Read modes.
    link.menuCapture = true;
    link.tailTrim = 1;
    dialogue.dirMode = dialogue.readMode = true;
    run(Command::PlusPlusPlus);
    EXPECT_EQ(sent(), "+++");
    EXPECT_EQ(link.tailTrim, 0);
    EXPECT_EQ(link.hangUpPending, 1);
    EXPECT_FALSE(link.menuCapture);
    EXPECT_FALSE(dialogue.dirMode || dialogue.readMode);

    // CtrlZ clears the hangUpPending that PlusPlusPlus set.
    run(Command::CtrlZ);
    EXPECT_EQ(link.hangUpPending, 0);
    EXPECT_EQ(sent(), "\x1a");

    run(Command::Follow);
    EXPECT_EQ(sent(), "Follow\r");

    // custom[2] backs Custom3, so the personal strings count from zero; Custom9 with nothing set
    // still sends a bare carriage return.
    settings.custom[2] = "go games";
    const int focus = views.focusCount;
    views.menuShown = true;
    run(Command::Custom3);
    EXPECT_EQ(sent(), "go games\r");
    EXPECT_FALSE(views.menuShown);
    EXPECT_EQ(views.focusCount, focus); // the personal strings leave the focus alone
    run(Command::Custom9);
    EXPECT_EQ(sent(), "\r");
}

// The commands and the interpreter together, as the window wires them.
TEST_F(HostCommandsTest, LogOnToLogOffAgainstTheInterpreter) {
    settings.phoneNumber = "5551234";
    settings.delphiName = "JDOE";
    settings.passWord = "pw";
    viewState.showMenus = true;
    LineInterpreter interpreter(views, prompter, link, dialogue, viewState, settings);
    auto feed = [&](const std::string& line) {
        // Same threshold as the line builder: 5 - tailTrim - hangUpPending characters, so 4 while
        // capture holds tailTrim at 1, which lets MAI> through; shorter lines are dropped.
        const auto t = static_cast<std::size_t>(5 - link.tailTrim - link.hangUpPending);
        if (line.size() >= t)
            interpreter.handleLine(line, line.substr(line.size() - t));
    };
    run(Command::LogOn);
    EXPECT_EQ(sent(), "ATDT 5551234\r\n");
    feed("CONNECT 2400\r\n");
    EXPECT_EQ(sent(), "o");
    feed("TERMINAL=");
    // The TERMINAL= answer comes as a pending slot whose followUp carries the connect command to
    // send after a delay.
    EXPECT_EQ(link.outgoing.takePending().followUp, "C DELPHI\r");
    feed("Username:");
    EXPECT_EQ(sent(), "JDOE\r");
    feed("Password:");
    EXPECT_EQ(sent(), "pw\r");
    feed("MAIN Menu:");
    feed("FORUM\r\n");
    feed("MAIL \r\n");
    feed("MAI>");
    EXPECT_TRUE(views.menuShown);
    ASSERT_TRUE(views.selectMenuItem("MAIL "));
    run(Command::MenuListNotify, 2);
    EXPECT_EQ(sent(), "MAI\r");
    feed("MAIN Menu:");
    feed("MAI>");
    run(Command::HostExit); // at the main menu: log off
    EXPECT_EQ(sent(), "bye\r");
    // After bye the hang-up is pending, so please log in: draws +++, and the 4-character OK then
    // passes the lowered threshold, draws ATH and ends the session without any box.
    feed("please log in:");
    EXPECT_EQ(sent(), "+++");
    feed("OK\r\n");
    EXPECT_EQ(sent(), "ATH\r\n");
    EXPECT_FALSE(dialogue.loggedIn);
    EXPECT_TRUE(prompter.boxes.empty());
}

} // namespace
} // namespace tarvu
