#include "SessionFixture.h"

namespace tarvu::testing {
namespace {

using farend::FarEndOptions;
using farend::Phase;

class TypingTest : public SessionFixture {
protected:
    // From the main menu into the mail editor of the far end, as a user would: MAIL, SEND DEMO, a subject.
    void openMailEditor(const std::string& subject) {
        if (!terminalText().ends_with("MAIL>")) {
            ASSERT_TRUE(command("MAIL", "MAIL>"));
        }
        ASSERT_TRUE(command("SEND DEMO", "Subject:"));
        typeCommandLine(QString::fromStdString(subject));
        key(Qt::Key_Return);
        ASSERT_TRUE(waitPhase(Phase::Editor));
    }

    // Puts `text` into EditorView and sends it; returns the transcript mark taken before the Send.
    std::size_t sendEditorText(const std::string& text) {
        click(Command::Switch);
        window().editorView()->setPlainText(fromLatin1(text));
        const std::size_t mark = receivedMark();
        click(Command::Send);
        return mark;
    }
};

TEST_F(TypingTest, EditorTextIsTypedIntoTheHostsEditorAndLongParagraphsWrap) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(logIn());
    ASSERT_NO_FATAL_FAILURE(openMailEditor("Thursday"));

    // Written in the editor with the keyboard: Return there breaks the line.
    click(Command::Switch);
    ASSERT_EQ(QApplication::focusWidget(), window().editorView());
    QTest::keyClicks(window().editorView(), "Hello");
    key(Qt::Key_Return);
    QTest::keyClicks(window().editorView(), "World");
    ASSERT_EQ(editorText(), "Hello\r\nWorld");
    window().commandLine()->setText("");
    const std::size_t mark = receivedMark();
    click(Command::Send);
    // The editor is emptied and Terminal mode is back at once; the text is typed from the slot.
    EXPECT_EQ(editorText(), "");
    EXPECT_EQ(window().viewState().mode, ViewMode::Terminal);
    EXPECT_EQ(ScopedTempDir::read(work / "temp.msg"), "Hello\r\nWorld");

    ASSERT_TRUE(waitReceived("\x1a", mark));
    EXPECT_EQ(receivedSince(mark), "Hello\rWorld\x1a");
    ASSERT_TRUE(waitTerminalEndsWith("Message sent.\r\n\r\nMAIL>"));
    // The far end's echo is what TerminalView shows of the message.
    EXPECT_NE(terminalText().find("Hello\r\nWorld"), std::string::npos);
    ASSERT_EQ(farEnd->sentMessages().size(), 1u);
    EXPECT_EQ(farEnd->sentMessages()[0].subject, "Thursday");
    EXPECT_EQ(farEnd->sentMessages()[0].body, "Hello\rWorld");
    EXPECT_FALSE(session->link().typingMode.load());

    // A paragraph of 300 columns with a space every ten: the first space past column 232 (the one at
    // index 239) becomes a carriage return, nothing else changes.
    ASSERT_NO_FATAL_FAILURE(openMailEditor("Long"));
    std::string paragraph;
    for (int word = 0; word < 30; ++word)
        paragraph += std::string(9, static_cast<char>('a' + word % 26)) + " ";
    paragraph.pop_back();
    const std::size_t longMark = sendEditorText(paragraph);
    ASSERT_TRUE(waitReceived("\x1a", longMark));
    std::string expected = paragraph;
    ASSERT_EQ(expected.find(' ', 233), 239u);
    expected[239] = '\r';
    EXPECT_EQ(receivedSince(longMark), expected + "\x1a");
    ASSERT_TRUE(waitTerminalEndsWith("Message sent.\r\n\r\nMAIL>"));
    EXPECT_EQ(ScopedTempDir::read(work / "temp.msg"), paragraph);
}

TEST_F(TypingTest, CancelStopsTypingAndStillEndsTheMessage) {
    // Without the editor's echo every character waits out the read time-out, so there is time to cancel.
    FarEndOptions options;
    options.editorEcho = false;
    ASSERT_NO_FATAL_FAILURE(start(options));
    ASSERT_TRUE(logIn());
    ASSERT_NO_FATAL_FAILURE(openMailEditor("Cut short"));

    std::string message;
    for (int line = 0; line < 40; ++line)
        message += "This line of a long message will not all be sent " + std::to_string(line) + "\r\n";
    const std::size_t mark = sendEditorText(message);
    ASSERT_TRUE(QTest::qWaitFor([&] { return receivedSince(mark).size() >= 20; }, limitMs));
    click(Command::Cancel);
    ASSERT_TRUE(waitReceived("\x1a", mark));

    const std::string got = receivedSince(mark);
    const std::string typed = got.substr(0, got.find('\x1a'));
    std::string full; // the message as typed: line feeds left out
    for (char c : message)
        if (c != '\n')
            full += c;
    EXPECT_GE(typed.size(), 20u);
    EXPECT_LT(typed.size(), full.size() / 2);
    EXPECT_EQ(full.substr(0, typed.size()), typed);
    ASSERT_TRUE(farEnd->waitForSentMessages(1, std::chrono::milliseconds(limitMs)));
    EXPECT_EQ(farEnd->sentMessages()[0].body, typed);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !session->link().typingMode.load(); }, limitMs));
    // The whole message was kept in temp.msg all the same.
    EXPECT_EQ(ScopedTempDir::read(work / "temp.msg"), message);
}

} // namespace
} // namespace tarvu::testing
