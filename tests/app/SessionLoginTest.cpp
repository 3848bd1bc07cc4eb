#include "SessionFixture.h"

namespace tarvu::testing {
namespace {

using farend::DialResult;
using farend::FarEndOptions;
using farend::NetworkPrompt;
using namespace std::chrono_literals;

class LoginTest : public SessionFixture {};

const std::vector<std::string> welcomeLines = {"Welcome to Tarvu...", "", "Click the LogOn button to log on."};
const std::vector<std::string> mainMenuItems = {"ENTERTAINMENT ", "FILES ", "FORUM ", "MAIL "};

// This is the one end-to-end login with the real pauses: timing() is left at its real values, so the
// terminal identifier waits the full 4 s connect pause.
TEST_F(LoginTest, LogsOnWithTheRealPausesThenLogsOffAfterTheMailQuestion) {
    resetTiming();
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(logIn());

    EXPECT_EQ(farEnd->receivedBytes(), "ATE1\r\nATDT 555-0100\r\no"
                                       "DELPHI\r"
                                       "demo\r"
                                       "demo\r");
    // The connect pause holds the terminal identifier back: it left no earlier than 4 s after the
    // modem's connect line went out.
    const std::string sent = farEnd->sentBytes();
    const auto connectAt = farEnd->sentAt(sent.find("CONNECT 2400\r\n"));
    const auto idAt = farEnd->receivedAt(farEnd->receivedBytes().find("\r\no") + 2);
    ASSERT_TRUE(connectAt && idAt);
    EXPECT_GE(*idAt - *connectAt, std::chrono::milliseconds(timing().connectPauseMs));
    EXPECT_EQ(timing().connectPauseMs, 4000);

    // The mail notice came once, before the main menu.
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "You have waiting MAIL");
    EXPECT_EQ(prompter.boxes[0].title, std::optional<std::string>("Notice"));
    EXPECT_EQ(prompter.boxes[0].icon, Icon::Warning);
    EXPECT_TRUE(dialogue().mailWaiting);
    EXPECT_FALSE(dialogue().loginInProgress);

    // The main menu's items are in MenuList, sorted, EXIT left out; Show Menus shows the list.
    EXPECT_EQ(menuItems(), mainMenuItems);
    EXPECT_TRUE(window().menuList()->isVisible());
    EXPECT_FALSE(window().terminalView()->isVisible());

    // LogOff asks about the mail first; No leaves everything as it was and sends nothing.
    const std::size_t mark = receivedMark();
    prompter.answers = {Answer::No, Answer::Yes};
    click(Command::LogOff);
    ASSERT_EQ(prompter.boxes.size(), 2u);
    EXPECT_EQ(prompter.boxes[1].text,
              "You had mail messages waiting.\r\nHave you taken care of it?\r\nDo you want to log "
              "off?");
    EXPECT_EQ(prompter.boxes[1].title, std::optional<std::string>("Notice"));
    EXPECT_EQ(prompter.boxes[1].buttons, Buttons::YesNo);
    EXPECT_TRUE(session->link().outgoing.empty());
    EXPECT_EQ(session->link().hangUpPending.load(), 0);
    EXPECT_TRUE(dialogue().loggedIn);

    // Yes: goodbye to the service, then the modem is escaped and hung up as the answers come.
    click(Command::LogOff);
    EXPECT_EQ(window().windowTitle(), "Logging off...");
    EXPECT_TRUE(window().terminalView()->isVisible());
    ASSERT_TRUE(waitReceived("ATH\r\n", mark));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialogue().loggedIn; }, limitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !farEnd->connected(); }, limitMs));
    EXPECT_EQ(receivedSince(mark), "bye\r+++ATH\r\n");
    EXPECT_EQ(session->link().hangUpPending.load(), 0);
    EXPECT_EQ(window().windowTitle(), "Logging off...");
}

TEST_F(LoginTest, WithShowMenusOffTheMenuPromptShowsNoList) {
    ASSERT_NO_FATAL_FAILURE(start({}, [](SettingsRecord& s) { s.showMenus = 0; }));
    ASSERT_TRUE(logIn());
    EXPECT_EQ(menuItems(), mainMenuItems);
    EXPECT_FALSE(window().menuList()->isVisible());
    // The host's text stays where the user can read it.
    EXPECT_TRUE(window().terminalView()->isVisible());
    EXPECT_TRUE(terminalText().ends_with("MAIN>"));
}

TEST_F(LoginTest, TerminalPromptGetsACarriageReturnThenTheConnectCommandAfterTheDelay) {
    FarEndOptions options;
    options.networkPrompt = NetworkPrompt::Terminal;
    ASSERT_NO_FATAL_FAILURE(start(options));
    timing().terminalSecondPauseMs = 400;
    ASSERT_TRUE(logIn());

    const std::string received = farEnd->receivedBytes();
    EXPECT_EQ(received, "ATE1\r\nATDT 555-0100\r\no"
                        "\r"
                        "C DELPHI\r"
                        "demo\r"
                        "demo\r");
    const std::size_t cr = received.find("o\rC DELPHI") + 1;
    const auto crAt = farEnd->receivedAt(cr);
    const auto connectAt = farEnd->receivedAt(cr + 1);
    ASSERT_TRUE(crAt && connectAt);
    EXPECT_GE(*connectAt - *crAt, 400ms);
    EXPECT_EQ(menuItems(), mainMenuItems);
}

TEST_F(LoginTest, BusyNoDialtoneAndLostCarrierAreReportedAndTheWelcomeLinesComeBack) {
    struct Case {
        DialResult dial;
        std::string text;
    };
    const std::vector<Case> cases = {
        {DialResult::Busy, "The line is busy right now, \r\n You'll have to try again later."},
        {DialResult::NoDialtone, "There is no dial tone, \r\n Is the phone offhook ?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FarEndOptions options;
        options.dialResult = c.dial;
        ASSERT_NO_FATAL_FAILURE(start(options));
        click(Command::LogOn);
        EXPECT_TRUE(window().menuList()->isVisible());
        ASSERT_TRUE(waitBox(c.text));
        ASSERT_EQ(prompter.boxes.size(), 1u);
        EXPECT_EQ(prompter.boxes[0].title, std::optional<std::string>("ERROR"));
        EXPECT_EQ(prompter.boxes[0].icon, Icon::Error);
        EXPECT_FALSE(dialogue().loginInProgress);
        EXPECT_FALSE(dialogue().loggedIn);
        EXPECT_EQ(menuItems(), welcomeLines);
        session.reset();
        farEnd.reset();
        prompter = ScriptedPrompter{};
    }

    // The carrier lost while logged in.
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(logIn());
    farEnd->dropCarrier();
    const std::string text = "There is no carrier signal. \r\n You have been kicked off.";
    ASSERT_TRUE(waitBox(text));
    EXPECT_EQ(findBox(text)->title, std::optional<std::string>("ERROR"));
    EXPECT_EQ(findBox(text)->icon, Icon::Error);
    EXPECT_FALSE(dialogue().loggedIn);
    EXPECT_EQ(menuItems(), welcomeLines);
}

TEST_F(LoginTest, LogOnWithoutAPhoneNumberSendsNothingAndSaysSo) {
    ASSERT_NO_FATAL_FAILURE(start({}, [](SettingsRecord& s) { s.phoneNumber.clear(); }));
    const std::size_t mark = receivedMark();
    click(Command::LogOn);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(
        prompter.boxes[0].text,
        "This isn't going to work at all,\r\nWithout a Phone number etc.,\r\nUse SET CONFIGURATION under OPTIONS");
    EXPECT_EQ(prompter.boxes[0].title, std::optional<std::string>("ERROR"));
    EXPECT_EQ(prompter.boxes[0].icon, Icon::Error);
    EXPECT_TRUE(dialogue().noPhoneWarned);
    EXPECT_FALSE(dialogue().loginInProgress);
    // The next thing on the line is what the user sends next, nothing before it.
    key(Qt::Key_F1);
    ASSERT_TRUE(waitReceived("Read new\r", mark));
    EXPECT_EQ(receivedSince(mark), "Read new\r");
}

} // namespace
} // namespace tarvu::testing
