/*
 * Exercises LineInterpreter, which takes each line from the host or modem together with its tail
 * and answers through shared state: it queues replies on the link, updates dialogue and link
 * flags, refills and shows or hides the menu and terminal panes, and raises boxes. The fixture
 * builds one interpreter over fake views, a scripted prompter and plain state records, and feed()
 * applies the line builder's length rule before handing a line over. Most tests follow a session
 * in order, from connect line through login prompts and menu capture to hang-up. The last test
 * checks across random lines and flag combinations that a line mayActOn rejects changes nothing
 * but the kept tail.
 */
#include <gtest/gtest.h>

#include <random>

#include "FakeViews.h"
#include "ScriptedPrompter.h"
#include "Timing.h"
#include "dialogue/LineInterpreter.h"

namespace tarvu {
namespace {

using testing::FakeViews;
using testing::ScriptedPrompter;
using Items = std::vector<std::string>;

// The three lines restoreWelcomeLines puts in the menu, top to bottom; error and carrier-loss
// paths are expected to bring back exactly this list.
const Items welcome{"Welcome to Tarvu...", "", "Click the LogOn button to log on."};

class LineInterpreterTest : public ::testing::Test {
protected:
    // Settings the expected replies depend on: the connect line that counts as an answer, the
    // terminal type o that is sent without a line end, and the login name and password; the menu
    // starts filled with the welcome lines and shown.
    LineInterpreterTest() {
        settings.connectString = "CONNECT 2400";
        settings.termType = "o";
        settings.delphiName = "JDOE";
        settings.passWord = "secret";
        viewState.showMenus = true;
        interpreter.restoreWelcomeLines();
        views.menuShown = true;
    }
    // resetTiming runs after each test, since tests such as the TERMINAL= one change the shared
    // timing() pauses.
    ~LineInterpreterTest() override { resetTiming(); }

    // Hands a line over as the line builder does: only with at least 5 - TailTrim - HangUpPending
    // characters, with that many as the tail. Returns whether it was handed over.
    bool feed(const std::string& line) {
        // With both counters at zero a line needs 5 characters; a tailTrim of 1 or a pending
        // hang-up lowers that to 4, which is what lets MAI> and OK\r\n through.
        const auto t = static_cast<std::size_t>(5 - link.tailTrim.load() - link.hangUpPending.load());
        if (line.size() < t)
            return false;
        interpreter.handleLine(line, line.substr(line.size() - t));
        return true;
    }
    // takePending removes the queued text, so each check sees only what was queued since the
    // previous one.
    std::string sent() { return link.outgoing.takePending().text; }

    FakeViews views;
    ScriptedPrompter prompter;
    LinkState link;
    DialogueState dialogue;
    ViewState viewState;
    SettingsRecord settings;
    // Declared last because members are built in declaration order, and the interpreter is built
    // over all the state above.
    LineInterpreter interpreter{views, prompter, link, dialogue, viewState, settings};
};

TEST_F(LineInterpreterTest, WelcomeLinesReadTopDown) {
    views.menu = {"old"};
    interpreter.restoreWelcomeLines();
    EXPECT_EQ(views.menu, welcome);
}

// Walks the login in order: each prompt while loginInProgress gets one reply and a new status line
// in the menu, and the password reply ends the login phase without yet setting loggedIn, which
// waits for the main menu heading.
TEST_F(LineInterpreterTest, FullLoginThroughTheNetworkPromptAndMainMenu) {
    dialogue.loginInProgress = true;
    views.terminal = "dialing text";

    ASSERT_TRUE(feed("CONNECT 2400\r\n"));
    // The connect line pauses once, for connectPauseMs, before answering.
    EXPECT_EQ(views.pauses, std::vector<int>{timing().connectPauseMs});
    EXPECT_EQ(timing().connectPauseMs, 4000); // the real value; the fake does not sleep
    EXPECT_EQ(views.menu, Items{"Connected..."});
    EXPECT_EQ(sent(), "o"); // no line end after a plain terminal type

    ASSERT_TRUE(feed("please log in:"));
    EXPECT_EQ(views.menu, Items{"Logging into Delphi..."});
    EXPECT_EQ(sent(), "DELPHI\r");

    ASSERT_TRUE(feed("Username:"));
    EXPECT_EQ(views.menu, Items{"Sending UserName..."});
    EXPECT_EQ(sent(), "JDOE\r");

    ASSERT_TRUE(feed("Password:"));
    EXPECT_EQ(views.menu, Items{"Logged on to Delphi, Please wait..."});
    EXPECT_EQ(sent(), "secret\r");
    EXPECT_FALSE(dialogue.loginInProgress);
    EXPECT_FALSE(dialogue.loggedIn);

    // Login prompts are answered only while a login is in progress.
    ASSERT_TRUE(feed("Username:"));
    EXPECT_TRUE(link.outgoing.empty());

    // The main menu heading marks the session logged in and at the main menu, starts capture with
    // tailTrim 1, empties and hides the menu and clears the terminal, sending nothing.
    ASSERT_TRUE(feed("MAIN Menu:"));
    EXPECT_TRUE(dialogue.loggedIn);
    EXPECT_TRUE(dialogue.atMainMenu);
    EXPECT_TRUE(link.menuCapture);
    EXPECT_EQ(link.tailTrim, 1);
    EXPECT_TRUE(views.menu.empty());
    EXPECT_FALSE(views.menuShown);
    EXPECT_EQ(views.terminal, "");
    EXPECT_TRUE(link.outgoing.empty());

    // At the main menu the captured items lose their CRLF but keep trailing spaces, EXIT is left
    // out, and the rest end up ordered without regard to case; the list stays hidden until the
    // prompt.
    for (const char* item : {"MAIL \r\n", "EXIT\r\n", "ENTERTAINMENT \r\n", "FORUM\r\n", "business\r\n"})
        ASSERT_TRUE(feed(item));
    EXPECT_EQ(views.menu, (Items{"business", "ENTERTAINMENT ", "FORUM", "MAIL "}));
    EXPECT_FALSE(views.menuShown);

    // The four-character prompt is handed over only because capture shortened the tail.
    ASSERT_TRUE(feed("MAI>"));
    // The prompt ends capture, restores the full tail length and shows the collected four items in
    // place of the terminal.
    EXPECT_FALSE(link.menuCapture);
    EXPECT_EQ(link.tailTrim, 0);
    EXPECT_TRUE(views.menuShown);
    EXPECT_FALSE(views.terminalShown);
    EXPECT_EQ(views.menu.size(), 4u);
    EXPECT_TRUE(prompter.boxes.empty());
}

// TERMINAL= pauses for terminalFirstPauseMs, then queues a carriage return with C DELPHI as a
// follow-up after terminalSecondPauseMs; the distinct values 20 and 30 show which setting went
// where, and the login stays in progress.
TEST_F(LineInterpreterTest, TerminalPromptQueuesCarriageReturnThenConnectCommand) {
    dialogue.loginInProgress = true;
    timing().terminalFirstPauseMs = 20;
    timing().terminalSecondPauseMs = 30;
    ASSERT_TRUE(feed("TERMINAL="));
    EXPECT_EQ(views.menu, Items{"Logging into Delphi..."});
    EXPECT_EQ(views.pauses, std::vector<int>{20});
    const OutgoingSlot::Pending pending = link.outgoing.takePending();
    EXPECT_EQ(pending.text, "\r");
    EXPECT_EQ(pending.followUpDelayMs, 30);
    EXPECT_EQ(pending.followUp, "C DELPHI\r");
    EXPECT_TRUE(dialogue.loginInProgress);
}

// The modem's full connect line starts the login; the connect pause comes before "Connected..." and the answer.
TEST_F(LineInterpreterTest, ConnectPauseComesBeforeConnectedAndTheTerminalType) {
    settings.connectString = "CONNECT 115200/V42BIS/LAPM/ARQ";
    dialogue.loginInProgress = true;
    views.menu = {"Dialing ..."};
    // onPause runs during the pause, so these checks prove the menu still says Dialing and nothing
    // is queued until the pause has passed.
    views.onPause = [&](int) {
        EXPECT_EQ(views.menu, Items{"Dialing ..."});
        EXPECT_TRUE(link.outgoing.empty());
    };
    // Counts as an answer because settings.connectString holds this same full line.
    ASSERT_TRUE(feed("CONNECT 115200/V42BIS/LAPM/ARQ\r\n"));
    EXPECT_EQ(views.pauses, std::vector<int>{4000});
    EXPECT_EQ(views.menu, Items{"Connected..."});
    EXPECT_EQ(sent(), "o");
}

// A terminal type containing @ gets a carriage return after it, unlike the plain o.
TEST_F(LineInterpreterTest, TerminalTypeWithAtSignGetsCarriageReturn) {
    settings.termType = "@D1";
    dialogue.loginInProgress = true;
    ASSERT_TRUE(feed("CONNECT 2400\r\n"));
    EXPECT_EQ(sent(), "@D1\r");
    // Another speed than the configured connect line is not an answer.
    ASSERT_TRUE(feed("CONNECT 9600\r\n"));
    EXPECT_TRUE(link.outgoing.empty());
}

// Each notice line raises one warning box and sets mailWaiting, but only until the main menu
// prompt has been seen; after MAI> the same line draws no box.
TEST_F(LineInterpreterTest, MailNoticeOnlyBeforeMainMenuAndNothingElseDoneWithIt) {
    ASSERT_TRUE(feed("You have 2 new mail messages.\r\n"));
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "You have waiting MAIL");
    EXPECT_EQ(prompter.boxes[0].title, std::optional<std::string>("Notice"));
    EXPECT_EQ(prompter.boxes[0].icon, Icon::Warning);
    EXPECT_TRUE(dialogue.mailWaiting);

    ASSERT_TRUE(feed("You have 1 new mail message.\r\n"));
    EXPECT_EQ(prompter.boxes.size(), 2u);

    // During a capture the notice still comes first and the line is not listed.
    link.menuCapture = true;
    link.tailTrim = 1;
    // Called directly so the tail can be 5 characters while tailTrim is 1; a line sharing only the
    // notice's es.\r\n ending still raises the box, and the welcome list shows it was not captured
    // as an item.
    interpreter.handleLine("Two messages.\r\n", "es.\r\n");
    EXPECT_EQ(prompter.boxes.size(), 3u);
    EXPECT_EQ(views.menu, welcome);
    link.menuCapture = false;
    link.tailTrim = 0;

    ASSERT_TRUE(feed("MAIN Menu:"));
    ASSERT_TRUE(feed("MAI>"));
    ASSERT_TRUE(feed("You have 2 new mail messages.\r\n"));
    EXPECT_EQ(prompter.boxes.size(), 3u);
}

// In a menu other than the main one the session stays logged in but not at the main menu, EXIT is
// kept as an item, and a Press RETURN heading is answered with a carriage return and starts a new
// capture.
TEST_F(LineInterpreterTest, OtherMenusKeepLoginListExitAndPressReturnIsAnswered) {
    ASSERT_TRUE(feed("MAIN Menu:"));
    ASSERT_TRUE(feed("MAI>"));
    ASSERT_TRUE(feed("MAIL Menu:"));
    EXPECT_TRUE(dialogue.loggedIn);
    EXPECT_FALSE(dialogue.atMainMenu);
    ASSERT_TRUE(feed("EXIT\r\n"));
    EXPECT_EQ(views.menu, Items{"EXIT"});
    ASSERT_TRUE(feed("MAIL>"));

    ASSERT_TRUE(feed("Press RETURN for the MAIN Menu:"));
    EXPECT_EQ(sent(), "\r");
    EXPECT_FALSE(dialogue.atMainMenu);
    EXPECT_TRUE(link.menuCapture);
}

// With showMenus off the heading and prompt still capture items into the menu but never change
// which pane is shown, and bufferText keeps the terminal text.
TEST_F(LineInterpreterTest, PromptWithShowMenusOffChangesNoVisibility) {
    viewState.showMenus = false;
    viewState.bufferText = true;
    views.terminal = "kept";
    views.terminalShown = true;
    ASSERT_TRUE(feed("MAIN Menu:"));
    EXPECT_EQ(views.terminal, "kept"); // Buffer Text keeps the pane
    EXPECT_FALSE(views.menuShown);
    ASSERT_TRUE(feed("MAIL \r\n"));
    ASSERT_TRUE(feed("MAI>"));
    EXPECT_FALSE(link.menuCapture);
    EXPECT_FALSE(views.menuShown);
    EXPECT_TRUE(views.terminalShown);
    EXPECT_EQ(views.menu, Items{"MAIL "});
}

TEST_F(LineInterpreterTest, HeadingWithShowMenusOffBringsBackTheTerminalThatLogOnHid) {
    viewState.showMenus = false;
    views.terminalShown = false; // LogOn showed its status lines instead
    views.menuShown = true;
    // With showMenus off the heading itself hides the menu pane and shows the terminal again.
    ASSERT_TRUE(feed("MAIN Menu:"));
    EXPECT_FALSE(views.menuShown);
    EXPECT_TRUE(views.terminalShown);

    // With Show Menus on the list comes at the prompt, so the heading leaves the terminal alone.
    viewState.showMenus = true;
    ASSERT_TRUE(feed("MAI>"));
    // Hidden here so the check below can see that the MAIL heading does not show it again.
    views.terminalShown = false;
    ASSERT_TRUE(feed("MAIL Menu:"));
    EXPECT_FALSE(views.terminalShown);
}

// Result codes count only with their CRLF: a bare BUSY handed over directly is ignored, while
// BUSY\r\n ends the login, shows an error box and restores the welcome lines.
TEST_F(LineInterpreterTest, BusyAndNoDialToneNeedTheLineEnd) {
    dialogue.loginInProgress = true;
    views.menu = {"Dialing ..."};
    interpreter.handleLine("BUSY", "BUSY");
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_TRUE(dialogue.loginInProgress);

    ASSERT_TRUE(feed("BUSY\r\n"));
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "The line is busy right now, \r\n You'll have to try again later.");
    EXPECT_EQ(prompter.boxes[0].title, std::optional<std::string>("ERROR"));
    EXPECT_EQ(prompter.boxes[0].icon, Icon::Error);
    EXPECT_FALSE(dialogue.loginInProgress);
    EXPECT_EQ(views.menu, welcome);

    dialogue.loginInProgress = true;
    // Hidden first so the check below can see that refilling the list does not show it.
    views.menuShown = false;
    ASSERT_TRUE(feed("NO DIALTONE\r\n"));
    ASSERT_EQ(prompter.boxes.size(), 2u);
    EXPECT_EQ(prompter.boxes[1].text, "There is no dial tone, \r\n Is the phone offhook ?");
    EXPECT_EQ(prompter.boxes[1].title, std::optional<std::string>("ERROR"));
    EXPECT_FALSE(dialogue.loginInProgress);
    EXPECT_EQ(views.menu, welcome);
    EXPECT_FALSE(views.menuShown); // the list is refilled, not shown
    EXPECT_TRUE(link.outgoing.empty());
}

TEST_F(LineInterpreterTest, HangUpSequenceAfterLogOff) {
    ASSERT_TRUE(feed("MAIN Menu:"));
    ASSERT_TRUE(feed("MAI>"));
    EXPECT_FALSE(feed("OK\r\n")); // four characters are not handed over without a hang-up pending

    // With a hang-up pending, please log in: draws +++ while the session still counts as logged
    // in; the following OK sends ATH, clears hangUpPending and logs out.
    link.hangUpPending = 1; // LogOff
    ASSERT_TRUE(feed("please log in:"));
    EXPECT_EQ(sent(), "+++");
    EXPECT_TRUE(dialogue.loggedIn);
    ASSERT_TRUE(feed("OK\r\n"));
    EXPECT_EQ(sent(), "ATH\r\n");
    EXPECT_EQ(link.hangUpPending, 0);
    EXPECT_FALSE(dialogue.loggedIn);

    // With no hang-up pending the network's prompt is nobody's business.
    ASSERT_TRUE(feed("please log in:"));
    EXPECT_TRUE(link.outgoing.empty());
}

// NO CARRIER logs out from any state, shows an error box and restores the welcome lines without
// showing the menu.
TEST_F(LineInterpreterTest, NoCarrierLogsOutAtAnyTime) {
    ASSERT_TRUE(feed("MAIN Menu:"));
    ASSERT_TRUE(feed("MAI>"));
    views.menuShown = false;
    ASSERT_TRUE(feed("NO CARRIER\r\n"));
    EXPECT_FALSE(dialogue.loggedIn);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "There is no carrier signal. \r\n You have been kicked off.");
    EXPECT_EQ(prompter.boxes[0].title, std::optional<std::string>("ERROR"));
    EXPECT_EQ(prompter.boxes[0].icon, Icon::Error);
    EXPECT_EQ(views.menu, welcome);
    EXPECT_FALSE(views.menuShown);
}

// lineTail holds the last tail handed over, whole for More? and the last 5 characters of Some
// text\r\n, which the commands then test against.
TEST_F(LineInterpreterTest, KeepsTheTailForTheCommands) {
    ASSERT_TRUE(feed("More?"));
    EXPECT_EQ(dialogue.lineTail, "More?");
    ASSERT_TRUE(feed("Some text\r\n"));
    EXPECT_EQ(dialogue.lineTail, "ext\r\n");
}

// Whenever mayActOn says a line is quiet, interpreting it changes nothing but the kept tail: no flag, no
// view, no box, nothing queued for the line. Lines are the host's own (prompts, headings, result codes,
// mail notices) cut, extended and mixed with random bytes; states are every combination of the flags.
TEST(LineInterpreterQuietLines, InterpretingAQuietLineChangesNothingButTheTail) {
    // Seeds for the random lines: the prompts, headings, result codes and notices used above,
    // ordinary text, and a time split over three pieces.
    const std::vector<std::string> known = {"CONNECT 2400\r\n",
                                            "CONNECT 9600\r\n",
                                            "please log in:",
                                            "TERMINAL=",
                                            "Username:",
                                            "Password:",
                                            "BUSY\r\n",
                                            "NO DIALTONE\r\n",
                                            "OK\r\n",
                                            "NO CARRIER\r\n",
                                            "MAIN Menu:",
                                            "MAIL Menu:",
                                            "Press RETURN to continue Menu:",
                                            "You have 2 new mail messages.\r\n",
                                            "1 new mail message.\r\n",
                                            "More?",
                                            "MAIL>",
                                            "EXIT\r\n",
                                            "ENTERTAINMENT \r\n",
                                            "Some text\r\n",
                                            "Time:",
                                            " 10:",
                                            "30\r\n"};
    // The fixed seed makes every run produce the same lines and flag sets, so a failure
    // reproduces.
    std::mt19937 random(11);
    // Gives an index from 0 to n-1; n is never zero because each call passes a nonempty size, a
    // size plus one, or a positive constant.
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    auto makeLine = [&] {
        std::string line = known[pick(known.size())];
        // Five variants: 0 keeps a suffix, 1 a prefix, 2 inserts up to five random bytes at random
        // places, 3 replaces the line by up to eleven random bytes, and any other pick keeps it
        // whole.
        switch (pick(5)) {
        case 0: // cut from either end
            // Picking from size + 1 positions lets a cut remove everything or nothing.
            line = line.substr(pick(line.size() + 1));
            break;
        case 1:
            line.resize(pick(line.size() + 1));
            break;
        case 2: // random bytes around it
            for (std::size_t n = pick(6); n > 0; --n)
                line.insert(line.begin() + static_cast<std::ptrdiff_t>(pick(line.size() + 1)),
                            static_cast<char>(random()));
            break;
        case 3: // random bytes alone
            line.clear();
            for (std::size_t n = pick(12); n > 0; --n)
                line += static_cast<char>(random());
            break;
        default:
            break;
        }
        return line;
    };

    int quiet = 0;
    // Each round builds fresh state, so no effect carries over between lines.
    for (int round = 0; round < 200000; ++round) {
        FakeViews views;
        ScriptedPrompter prompter;
        LinkState link;
        DialogueState dialogue;
        ViewState viewState;
        SettingsRecord settings;
        settings.connectString = "CONNECT 2400";
        // The nine low bits of one random number set one flag each, so any of the 512 combinations
        // can occur.
        const unsigned flags = static_cast<unsigned>(random());
        link.menuCapture = flags & 1;
        link.tailTrim = (flags >> 1) & 1;
        link.hangUpPending = (flags >> 2) & 1;
        dialogue.loginInProgress = (flags >> 3) & 1;
        dialogue.loggedIn = (flags >> 4) & 1;
        dialogue.atMainMenu = (flags >> 5) & 1;
        dialogue.mailWaiting = (flags >> 6) & 1;
        viewState.showMenus = (flags >> 7) & 1;
        viewState.bufferText = (flags >> 8) & 1;
        // Markers for the assertions below: any write to the panes would change them.
        views.terminal = "shown";
        views.menu = {"item"};
        LineInterpreter interpreter{views, prompter, link, dialogue, viewState, settings};

        const std::string line = makeLine();
        // Lines shorter than the builder's threshold are skipped, since they would never reach the
        // interpreter.
        const auto t = static_cast<std::size_t>(5 - link.tailTrim.load() - link.hangUpPending.load());
        if (line.size() < t)
            continue;
        const std::string tail = line.substr(line.size() - t);
        // Lines mayActOn accepts are allowed to change state, so only the rejected ones are
        // checked.
        if (interpreter.mayActOn(line, tail))
            continue;
        ++quiet;
        interpreter.handleLine(line, tail);
        const auto context = ::testing::Message() << "line '" << line << "' flags " << flags;
        // The tail is still recorded on a quiet line; that is the one change allowed.
        ASSERT_EQ(dialogue.lineTail, tail) << context;
        ASSERT_EQ(link.menuCapture.load(), bool(flags & 1)) << context;
        ASSERT_EQ(link.tailTrim.load(), int((flags >> 1) & 1)) << context;
        ASSERT_EQ(link.hangUpPending.load(), int((flags >> 2) & 1)) << context;
        ASSERT_EQ(dialogue.loginInProgress, bool((flags >> 3) & 1)) << context;
        ASSERT_EQ(dialogue.loggedIn.load(), bool((flags >> 4) & 1)) << context;
        ASSERT_EQ(dialogue.atMainMenu, bool((flags >> 5) & 1)) << context;
        ASSERT_EQ(dialogue.mailWaiting, bool((flags >> 6) & 1)) << context;
        ASSERT_TRUE(link.outgoing.empty()) << context;
        ASSERT_TRUE(prompter.boxes.empty()) << context;
        ASSERT_EQ(views.terminal, "shown") << context;
        ASSERT_EQ(views.menu, Items{"item"}) << context;
        // These expect the values a fresh FakeViews starts with, so any visibility change fails
        // the round.
        ASSERT_FALSE(views.terminalShown) << context;
        ASSERT_TRUE(views.menuShown) << context;
        ASSERT_TRUE(views.pauses.empty() && views.commands.empty() && views.caption.empty()) << context;
    }
    // Guards the generator: 50000 of 200000 rounds must reach the checks, or the loop would prove
    // little.
    EXPECT_GT(quiet, 50000) << "most generated lines should be quiet";
}

} // namespace
} // namespace tarvu
