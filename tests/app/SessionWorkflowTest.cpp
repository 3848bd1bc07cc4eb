#include "SessionFixture.h"

#include <QRegularExpression>
#include <QSignalSpy>

namespace tarvu::testing {
namespace {

using farend::Phase;

class WorkflowTest : public SessionFixture {};

TEST_F(WorkflowTest, ReplyOnlineOpensTheEditorAndSendTypesTheAnswer) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(logIn());
    ASSERT_TRUE(command("MAIL", "MAIL>"));
    ASSERT_TRUE(command("READ 3", "MAIL>"));

    // Reply to the message just read: the subject question is answered by the second carriage return.
    std::size_t mark = receivedMark();
    click(Command::Reply);
    EXPECT_EQ(window().viewState().mode, ViewMode::Editor);
    EXPECT_EQ(QApplication::focusWidget(), window().editorView());
    ASSERT_TRUE(waitPhase(Phase::Editor));
    EXPECT_EQ(receivedSince(mark), "Reply \r\r");

    QTest::keyClicks(window().editorView(), "I will bring them.");
    mark = receivedMark();
    click(Command::Send);
    ASSERT_TRUE(QTest::qWaitFor([&] { return farEnd->sentMessages().size() == 1; }, limitMs));
    EXPECT_EQ(receivedSince(mark), "I will bring them.\x1a");
    EXPECT_EQ(farEnd->sentMessages()[0].to, "TOM_B");
    EXPECT_EQ(farEnd->sentMessages()[0].subject, "Re: Extension lead");
    EXPECT_EQ(farEnd->sentMessages()[0].body, "I will bring them.");
    EXPECT_EQ(window().viewState().mode, ViewMode::Terminal);

    // Exit in a sub-menu goes back to the main menu; Exit there is LogOff.
    mark = receivedMark();
    ASSERT_TRUE(waitTerminalEndsWith("MAIL>"));
    click(Command::HostExit);
    ASSERT_TRUE(waitTerminalEndsWith("MAIN>"));
    EXPECT_EQ(receivedSince(mark), "EXIT\r");
    EXPECT_TRUE(dialogue().atMainMenu);
    prompter.answers = {Answer::Yes};
    click(Command::HostExit);
    EXPECT_EQ(prompter.boxes.back().buttons, Buttons::YesNo);
    ASSERT_TRUE(waitReceived("ATH\r\n", mark));
    EXPECT_EQ(receivedSince(mark), "EXIT\rbye\r+++ATH\r\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialogue().loggedIn; }, limitMs));
}

TEST_F(WorkflowTest, TheEnterButtonShowsTheConnectTimeOnlyWhileLoggedIn) {
    timing().clockTickMs = 50;
    ASSERT_NO_FATAL_FAILURE(start());
    const QRegularExpression timeOfDay(QStringLiteral("^(1[0-2]|[1-9]):[0-5][0-9][AP]$"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return timeOfDay.match(window().enterButton()->text()).hasMatch(); }, limitMs))
        << window().enterButton()->text().toStdString();

    ASSERT_TRUE(logIn());
    // Logged in, each tick counts a second of connect time: minutes and two-digit seconds.
    const QRegularExpression connectTime(QStringLiteral("^>(\\d+):(\\d\\d)$"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto m = connectTime.match(window().enterButton()->text());
            return m.hasMatch() && m.captured(1).toInt() * 60 + m.captured(2).toInt() >= 70;
        },
        limitMs))
        << window().enterButton()->text().toStdString();

    prompter.answers = {Answer::Yes};
    click(Command::LogOff);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogue().loggedIn; }, limitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return timeOfDay.match(window().enterButton()->text()).hasMatch(); }, limitMs))
        << window().enterButton()->text().toStdString();
}

TEST_F(WorkflowTest, ExitWhileLoggedOutEndsTheProgram) {
    ASSERT_NO_FATAL_FAILURE(start());
    QSignalSpy closed(&window(), &MainWindow::closed);
    click(Command::HostExit);
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed.count() == 1; }, limitMs));
    EXPECT_FALSE(window().isVisible());
    session.reset(); // the worker has already ended with the window: nothing left to wait for
}

TEST_F(WorkflowTest, ClosingTheWindowCutsShortTypingAndTransfersInsteadOfWaitingForThem) {
    // Without the editor's echo each character waits out the read time-out: this message would
    // take minutes to type.
    farend::FarEndOptions options;
    options.editorEcho = false;
    ASSERT_NO_FATAL_FAILURE(start(options, [](SettingsRecord& s) { s.readTimeout = 50; }));
    ASSERT_TRUE(logIn());
    ASSERT_TRUE(command("MAIL", "MAIL>"));
    ASSERT_TRUE(command("SEND DEMO", "Subject:"));
    typeCommandLine("Never finished");
    key(Qt::Key_Return);
    ASSERT_TRUE(waitPhase(Phase::Editor));
    const std::string message(4000, 'x');
    click(Command::Switch);
    window().editorView()->setPlainText(fromLatin1(message));
    const std::size_t mark = receivedMark();
    click(Command::Send);
    ASSERT_TRUE(QTest::qWaitFor([&] { return receivedSince(mark).size() >= 10; }, limitMs));

    QSignalSpy closed(&window(), &MainWindow::closed);
    window().close(); // returns once the worker has ended
    EXPECT_EQ(closed.count(), 1);
    const std::string got = receivedSince(mark);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), '\x1a'); // the host's editor was left properly, with a short message
    EXPECT_LT(got.size(), message.size() / 2);
    session.reset();
    EXPECT_EQ(prompter.boxes.size(), 1u) << "only the mail notice";

    // A download whose sender never starts: closing does not wait for ten failed reads (it ends at
    // the next, as Cancel would), and no result box comes up after the window has gone.
    farEnd.reset();
    prompter = ScriptedPrompter{};
    ASSERT_NO_FATAL_FAILURE(start());
    prompter.files = {(work / "never.bin").string()};
    click(Command::Dload);
    ASSERT_TRUE(QTest::qWaitFor([&] { return receivedSince(0).find('\x15') != std::string::npos; }, limitMs));
    window().close();
    session.reset();
    for (const auto& box : prompter.boxes)
        ADD_FAILURE() << "box after closing: " << box.text;
    // The sender, had it come, would have been told to stop.
    EXPECT_NE(receivedSince(0).find("\x03\x03"), std::string::npos);
}

TEST_F(WorkflowTest, BufferTextKeepsWhatTheHostSentAcrossCommands) {
    ASSERT_NO_FATAL_FAILURE(start({}, [](SettingsRecord& s) { s.bufferText = 1; }));
    EXPECT_EQ(window().windowTitle(), "Tarvu    Text is being buffered");
    ASSERT_TRUE(logIn());
    ASSERT_TRUE(command("MAIL", "MAIL>"));
    click(Command::Read);
    ASSERT_TRUE(waitTerminalEndsWith("Tom\r\n\r\nMAIL>"));
    click(Command::Dir);
    ASSERT_TRUE(waitTerminalEndsWith("Modem for sale\r\n\r\nMAIL>"));
    // Everything from the dialling on is still in the pane.
    const std::string text = terminalText();
    EXPECT_NE(text.find("CONNECT 2400"), std::string::npos);
    EXPECT_NE(text.find("Subject: Extension lead"), std::string::npos);
    EXPECT_NE(text.find("Number  From"), std::string::npos);
}

} // namespace
} // namespace tarvu::testing
