#include "SessionFixture.h"

#include <QTextBlock>

namespace tarvu::testing {
namespace {

class HostCommandsTest : public SessionFixture {
protected:
    // Runs `action` and waits until the far end has had `bytes` and the program shows `prompt` at the
    // end of TerminalView; returns exactly what reached the far end meanwhile.
    std::string exchange(const std::function<void()>& action, const std::string& bytes, const std::string& prompt) {
        const std::size_t mark = receivedMark();
        action();
        EXPECT_TRUE(waitReceived(bytes, mark)) << "waiting for " << bytes;
        EXPECT_TRUE(waitTerminalEndsWith(prompt)) << "waiting for " << prompt << " in:\n" << terminalText();
        return receivedSince(mark);
    }

    void doubleClickMenuItem(const std::string& text) {
        QListWidget* list = window().menuList()->list();
        const auto found = list->findItems(fromLatin1(text), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text;
        const QPoint at = list->visualItemRect(found[0]).center();
        // A double-click is a click and then the second press and release.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    }

    // A left click puts the caret on the line, a right click picks it.
    void pickTerminalLineStartingWith(const std::string& start) {
        QPlainTextEdit* pane = window().terminalView();
        ASSERT_TRUE(pane->isVisible());
        QTextBlock block = pane->document()->firstBlock();
        while (block.isValid() && !block.text().startsWith(fromLatin1(start)))
            block = block.next();
        ASSERT_TRUE(block.isValid()) << start << " in:\n" << terminalText();
        QTextCursor cursor(block);
        cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 10);
        pane->ensureCursorVisible();
        const QPoint at = pane->cursorRect(cursor).center();
        QTest::mouseClick(pane->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseClick(pane->viewport(), Qt::RightButton, {}, at);
    }
};

TEST_F(HostCommandsTest, MailCommandsSendTheirBytesAndRememberTheirModes) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(logIn());

    // Into the mail area from the list, then Enter with an empty line to see the terminal.
    EXPECT_EQ(exchange([&] { doubleClickMenuItem("MAIL "); }, "\r", "MAIL>"), "MAI\r");
    EXPECT_EQ(exchange([&] { click(Command::Enter); }, "\r", "MAIL>"), "\r");
    EXPECT_TRUE(window().terminalView()->isVisible());

    // Read: with a number, then continuing, then after ^Z starting over with the new ones.
    typeCommandLine("12");
    EXPECT_EQ(exchange([&] { click(Command::Read); }, "\r", "MAIL>"), "Read 12\r");
    EXPECT_EQ(window().commandLine()->text(), "");
    EXPECT_EQ(exchange([&] { click(Command::Read); }, "\r", "MAIL>"), "Read \r");
    EXPECT_NE(terminalText().find("Subject: Welcome to the service"), std::string::npos);
    EXPECT_EQ(exchange([&] { click(Command::CtrlZ); }, "\x1a", "MAIL>"), "\x1a");
    EXPECT_EQ(exchange([&] { click(Command::Read); }, "\r", "MAIL>"), "Read new \r");
    EXPECT_NE(terminalText().find("Subject: Extension lead"), std::string::npos);

    // Dir: the new ones, then everything.
    EXPECT_EQ(exchange([&] { click(Command::Dir); }, "\r", "MAIL>"), "Dir new\r");
    EXPECT_NE(terminalText().find("000004  PETER_W"), std::string::npos);
    EXPECT_EQ(terminalText().find("000002  LINDA_K"), std::string::npos);
    EXPECT_EQ(exchange([&] { click(Command::Dir); }, "\r", "MAIL>"), "Dir\r");

    // A right-click on a listed line sends its number; the long letter stops at "More?".
    EXPECT_EQ(exchange([&] { pickTerminalLineStartingWith("000002"); }, "\r", "More?"), "000002\r");
    EXPECT_EQ(dialogue().lastCommand, "000002");
    const std::string firstPage = terminalText();
    ASSERT_NE(firstPage.find("Subject: Club evening in the new room"), std::string::npos);

    // Enter at "More?" keeps the page shown and adds the next one below it.
    // (Waits for the end of the second page: the first one ended in "More?" too.)
    EXPECT_EQ(exchange([&] { click(Command::Enter); }, "\r", "Carrying the old\r\nMore?"), "\r");
    EXPECT_TRUE(terminalText().starts_with(firstPage)) << terminalText();
    EXPECT_GT(terminalText().size(), firstPage.size());

    // Reply at "More?" only continues the text.
    EXPECT_EQ(exchange([&] { click(Command::Reply); }, "\r", "MAIL>"), "\r");
    EXPECT_EQ(window().viewState().mode, ViewMode::Terminal);

    // The next empty Dir lists from the picked number.
    EXPECT_EQ(exchange([&] { click(Command::Dir); }, "\r", "MAIL>"), "Dir 000002\r");
    EXPECT_EQ(terminalText().find("000001  SYSOP"), std::string::npos);
    EXPECT_NE(terminalText().find("000002  LINDA_K"), std::string::npos);

    // Send with text in CommandLine and in EditorView sends the command only; the editor keeps its text.
    window().editorView()->setPlainText("A message for later");
    typeCommandLine("HELP");
    EXPECT_EQ(exchange([&] { click(Command::Send); }, "\r", "MAIL>"), "HELP\r");
    EXPECT_EQ(editorText(), "A message for later");
    EXPECT_FALSE(session->link().typingMode.load());
    EXPECT_FALSE(std::filesystem::exists(work / "temp.msg"));
}

TEST_F(HostCommandsTest, KeysListPicksAndTheEscape) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(logIn());

    // Return in CommandLine runs Enter.
    typeCommandLine("MAIL");
    EXPECT_EQ(QApplication::focusWidget(), window().commandLine());
    EXPECT_EQ(exchange([&] { key(Qt::Key_Return); }, "\r", "MAIL>"), "MAIL\r");
    EXPECT_EQ(dialogue().lastCommand, "MAIL");
    EXPECT_EQ(window().commandLine()->text(), "");

    // Ctrl+C in CommandLine runs Cancel: byte 3, not a copy.
    window().commandLine()->setFocus();
    EXPECT_EQ(exchange([&] { key(Qt::Key_C, Qt::ControlModifier); }, "\x03", "^C\r\n\r\nMAIL>"), "\x03");

    // F1 sends the first personal command string.
    EXPECT_EQ(exchange([&] { key(Qt::Key_F1); }, "\r", "Tom\r\n\r\nMAIL>"), "Read new\r");
    EXPECT_NE(terminalText().find("Subject: Extension lead"), std::string::npos);

    // Back to the main menu, and a double-click on FORUM sends its first three letters.
    typeCommandLine("EXIT");
    EXPECT_EQ(exchange([&] { key(Qt::Key_Return); }, "\r", "MAIN>"), "EXIT\r");
    ASSERT_TRUE(waitForMenuList("FORUM "));
    EXPECT_EQ(exchange([&] { doubleClickMenuItem("FORUM "); }, "\r", "FORUM>"), "FOR\r");
    EXPECT_TRUE(dialogue().loggedIn);
    EXPECT_FALSE(dialogue().atMainMenu);

    // "+++" escapes to the modem, whose OK is answered with the hang-up.
    const std::size_t mark = receivedMark();
    click(Command::PlusPlusPlus);
    ASSERT_TRUE(waitReceived("ATH\r\n", mark));
    EXPECT_EQ(receivedSince(mark), "+++ATH\r\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialogue().loggedIn && !farEnd->connected(); }, limitMs));
}

} // namespace
} // namespace tarvu::testing
