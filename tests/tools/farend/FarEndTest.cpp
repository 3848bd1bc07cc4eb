// The simulated far end, driven the way the terminal drives it: through the slave side of its
// pseudo-terminal, in raw mode.
#include "FarEndLine.h"

#include <regex>

using namespace farend_test;

namespace {

// Splits a menu row at runs of four or more spaces; index -1 yields the text between matches, so
// "MAIL    FORUM" gives {"MAIL", "FORUM"}.
std::vector<std::string> columns(const std::string& row) {
    std::vector<std::string> items;
    std::regex gap(" {4,}");
    for (std::sregex_token_iterator it(row.begin(), row.end(), gap, -1), end; it != end; ++it)
        items.push_back(*it);
    return items;
}

} // namespace

TEST(FarEndModem, AnswersCommandsWithEchoAndWithout) {
    FarEnd far(quick());
    far.start();
    Line line(far.slavePath());
    line.write("AT\r\n");
    // With echo on, the command comes back up to its carriage return, followed by the result
    // framed in CR LF, so two carriage returns appear together.
    EXPECT_EQ(line.readUntil("OK\r\n"), "AT\r\r\nOK\r\n");
    line.write("ATE0 V1\r\n");
    EXPECT_EQ(line.readUntil("OK\r\n"), "ATE0 V1\r\r\nOK\r\n"); // the echo stops after this command
    line.write("AT&F S0=0\r\n");
    // Once ATE0 has run, only the result comes back.
    EXPECT_EQ(line.readUntil("OK\r\n"), "\r\nOK\r\n");
    // Noise before the command (a "+++" sent while the modem already listens) does not hide it.
    line.write("+++ATH\r\n");
    EXPECT_EQ(line.readUntil("OK\r\n"), "\r\nOK\r\n");
    // The far end logs the bytes exactly as written, including the noise.
    EXPECT_EQ(far.receivedBytes(), "AT\r\nATE0 V1\r\nAT&F S0=0\r\n+++ATH\r\n");
}

TEST(FarEndModem, DialResultsAsScripted) {
    FarEndOptions o = quick();
    o.connectLine = "CONNECT 9600";
    FarEnd far(o);
    far.start();
    Line line(far.slavePath());
    // After each failed dial, a plain AT shows that the modem still takes commands.
    const std::pair<DialResult, std::string> cases[] = {
        {DialResult::Busy, "BUSY"}, {DialResult::NoDialtone, "NO DIALTONE"}, {DialResult::NoCarrier, "NO CARRIER"}};
    for (const auto& [result, text] : cases) {
        far.setDialResult(result);
        line.write("ATDT 5551234\r\n");
        EXPECT_EQ(line.readUntil(text + "\r\n"), "ATDT 5551234\r\r\n" + text + "\r\n") << text;
        EXPECT_FALSE(far.connected());
        line.write("AT\r\n"); // still a modem taking commands
        EXPECT_EQ(line.readUntil("OK\r\n"), "AT\r\r\nOK\r\n") << text;
    }
    far.setDialResult(DialResult::Connect);
    line.write("ATDT5551234\r\n");
    // "ATDT" with no space before the number dials too.
    EXPECT_EQ(line.readUntil("\r\nCONNECT 9600\r\n"), "ATDT5551234\r\r\nCONNECT 9600\r\n");
    EXPECT_TRUE(far.connected());
    // The phase changes on the far end's own thread, so the test waits for it instead of reading
    // it at once.
    EXPECT_TRUE(far.waitForPhase(Phase::TerminalId, Limit));
}

TEST(FarEndLogin, PleaseLogInNetworkWithMailNoticeAndWrongPassword) {
    FarEnd far(quick());
    far.start();
    Line line(far.slavePath());
    line.write("ATDT 5551234\r\n");
    line.readUntil("CONNECT 2400\r\n");
    line.write("o"); // a single byte identifies the terminal
    line.readUntil("please log in:");
    line.write("ELSEWHERE\r");
    // An unknown host is refused and the network prompt comes again.
    EXPECT_NE(line.readUntil("please log in:").find("host not available"), std::string::npos);
    line.write("DELPHI\r");
    line.readUntil("Username:");
    line.write("demo\r");
    line.readUntil("Password:");
    line.write("wrong\r");
    const std::string refused = line.readUntil("Username:");
    EXPECT_NE(refused.find("Password incorrect"), std::string::npos);
    EXPECT_EQ(refused.find("wrong"), std::string::npos); // passwords are never echoed
    // The account name matches regardless of case.
    line.write("DEMO\r");
    line.readUntil("Password:");
    line.write("demo\r");
    const std::string menu = line.readUntil("MAIN>");
    const auto notice = menu.find("\r\nYou have 2 new mail messages.\r\n");
    ASSERT_NE(notice, std::string::npos);
    // The mail notice comes before the menu heading.
    EXPECT_LT(notice, menu.find("MAIN Menu:"));
    EXPECT_EQ(far.phase(), Phase::Menu);
}

TEST(FarEndLogin, TerminalNetworkWithoutMailNotice) {
    FarEndOptions o = quick();
    o.networkPrompt = NetworkPrompt::Terminal;
    o.mailNotice = false;
    o.account = "alice";
    o.password = "secret";
    FarEnd far(o);
    far.start();
    Line line(far.slavePath());
    line.write("ATDT 5551234\r\n");
    line.readUntil("CONNECT 2400\r\n");
    line.write("@D1\r"); // an identifier beginning with "@" runs to its carriage return
    EXPECT_NE(line.readUntil("TERMINAL=").find("\r\nTERMINAL="), std::string::npos);
    line.write("\r");
    line.readUntil("@");
    // After the identifier and the empty TERMINAL= answer, the network waits at its "@" prompt.
    EXPECT_EQ(far.phase(), Phase::NetworkCommand);
    line.write("C DELPHI\r");
    EXPECT_NE(line.readUntil("Username:").find("DELPHI CONNECTED"), std::string::npos);
    line.write("alice\r");
    line.readUntil("Password:");
    line.write("secret\r");
    EXPECT_EQ(line.readUntil("MAIN>").find("mail message"), std::string::npos);
}

TEST(FarEndService, MenusHaveHeadingColumnsAndPrompt) {
    FarEnd far(quick());
    far.start();
    Line line(far.slavePath());
    const std::string main = logIn(line);
    const auto heading = main.find("\r\nMAIN Menu:\r\n");
    ASSERT_NE(heading, std::string::npos);
    const auto rowStart = heading + std::string("\r\nMAIN Menu:\r\n").size();
    // The row is the single line after the heading.
    const std::string row = main.substr(rowStart, main.find("\r\n", rowStart) - rowStart);
    EXPECT_EQ(columns(row), (std::vector<std::string>{"MAIL", "FORUM", "ENTERTAINMENT", "FILES", "EXIT"}));
    // No column is padded with spaces up to the line end.
    EXPECT_EQ(row.find("  \r"), std::string::npos);

    // A list pick sends the first three letters of an item; case does not matter.
    const std::pair<std::string, std::string> menus[] = {
        {"mai\r", "MAIL"}, {"FOR\r", "FORUM"}, {"Ent\r", "ENTERTAINMENT"}, {"FIL\r", "FILES"}};
    for (const auto& [pick, name] : menus) {
        line.write(pick);
        // Each submenu's prompt is its name followed by ">".
        const std::string sub = line.readUntil(name + ">");
        EXPECT_NE(sub.find("\r\n" + name + " Menu:\r\n"), std::string::npos) << sub;
        EXPECT_NE(sub.find("EXIT"), std::string::npos) << sub;
        line.write("EXIT\r");
        line.readUntil("MAIN>");
    }
    line.write("FOO\r");
    // An unknown command is refused and the main prompt returns.
    EXPECT_NE(line.readUntil("MAIN>").find("Unknown command"), std::string::npos);
}

TEST(FarEndService, MailListsAndPagesWithMore) {
    FarEndOptions o = quick();
    // Fourteen lines a page make message 2 longer than one page, so "More?" appears.
    o.pageLines = 14;
    FarEnd far(o);
    far.start();
    Line line(far.slavePath());
    logIn(line);
    line.write("MAI\r");
    line.readUntil("MAIL>");
    line.write("Dir new\r");
    const std::string listing = line.readUntil("MAIL>");
    EXPECT_NE(listing.find("\r\n000003  TOM_B"), std::string::npos);
    EXPECT_NE(listing.find("\r\n000004  PETER_W"), std::string::npos);
    // "Dir new" lists only unread messages: 3 and 4, not 2.
    EXPECT_EQ(listing.find("000002"), std::string::npos);

    line.write("Read 2\r");
    const std::string first = line.readUntil("More?");
    EXPECT_NE(first.find("Subject: Club evening in the new room\r\n"), std::string::npos);
    // The last 7 bytes are CR LF and "More?", so the prompt stands on its own line.
    EXPECT_EQ(first.substr(first.size() - 7), "\r\nMore?");
    EXPECT_EQ(far.phase(), Phase::More);
    line.write("\r");
    const std::string second = line.readUntil("More?");
    // The second page does not repeat the message header.
    EXPECT_EQ(second.find("Club evening"), std::string::npos);
    line.write("\x03"); // Ctrl-C ends the message
    // Ctrl-C is echoed as "^C" and then the area prompt comes back.
    EXPECT_EQ(line.readUntil("MAIL>"), "^C\r\n\r\nMAIL>");

    // A six-digit number alone reads that message; "Read " goes on with the next one.
    line.write("000003\r");
    EXPECT_NE(line.readUntil("MAIL>").find("Subject: Extension lead"), std::string::npos);
    line.write("Read \r");
    EXPECT_NE(line.readUntil("MAIL>").find("Subject: Modem for sale"), std::string::npos);
    line.write("Read \r");
    EXPECT_NE(line.readUntil("MAIL>").find("No more messages."), std::string::npos);
    line.write("Dir new\r");
    // By now messages 3 and 4 have been read, so none are new.
    EXPECT_NE(line.readUntil("MAIL>").find("No new messages."), std::string::npos);

    // At "More?" a command ends the message and runs: the Read button reads on.
    line.write("Read 2\r");
    line.readUntil("More?");
    line.write("Read \r");
    // Read from "More?" goes on after message 2, which gives message 3.
    EXPECT_NE(line.readUntil("MAIL>").find("Subject: Extension lead"), std::string::npos);
}

TEST(FarEndService, MailEditorEchoesUntilCtrlZ) {
    FarEnd far(quick());
    far.start();
    Line line(far.slavePath());
    logIn(line);
    line.write("MAI\r");
    line.readUntil("MAIL>");
    line.write("Reply 3\r\r"); // the second return takes the offered subject
    EXPECT_NE(line.readUntil("Ctrl-Z").find("Subject [Re: Extension lead]:"), std::string::npos);
    line.readUntil("\r\n");
    // The test waits for the editor phase before typing, so no typed byte is taken as part of the
    // subject.
    ASSERT_TRUE(far.waitForPhase(Phase::Editor, Limit));
    // Typed a byte at a time, as the terminal types a message; "+" in the text is just text.
    for (char c : std::string("Hello\rC++ World\r"))
        line.write(std::string(1, c));
    // Each carriage return typed comes back as CR LF.
    EXPECT_EQ(line.readUntil("World\r\n"), "Hello\r\nC++ World\r\n");
    line.write("\x1a");
    EXPECT_EQ(line.readUntil("MAIL>"), "\r\nMessage sent.\r\n\r\nMAIL>");
    const auto sent = far.sentMessages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].area, "MAIL");
    EXPECT_EQ(sent[0].to, "TOM_B");
    EXPECT_EQ(sent[0].subject, "Re: Extension lead");
    // The stored body keeps the bare carriage returns as typed.
    EXPECT_EQ(sent[0].body, "Hello\rC++ World\r");

    // Without echo the text goes in silently; Ctrl-C abandons it.
    line.write("send linda_k\r");
    line.readUntil("Subject:");
    line.write("Thursday\r");
    line.readUntil("Ctrl-C cancels).\r\n");
    line.write("Not this\r\x03");
    EXPECT_EQ(line.readUntil("MAIL>"), "Not this\r\n^C\r\nMessage not sent.\r\n\r\nMAIL>");
    // The abandoned text is not stored: the count is still one.
    EXPECT_EQ(far.sentMessages().size(), 1u);
}

TEST(FarEndService, ForumFollowsATopicAndTakesPosts) {
    FarEnd far(quick());
    far.start();
    Line line(far.slavePath());
    logIn(line);
    line.write("FOR\r");
    line.readUntil("FORUM>");
    line.write("DIR\r");
    EXPECT_NE(line.readUntil("FORUM>").find("\r\n000002  ANNA_M"), std::string::npos);
    line.write("Read 2\r");
    EXPECT_NE(line.readUntil("FORUM>").find("Subject: First steps online"), std::string::npos);
    line.write("Follow\r");
    EXPECT_NE(line.readUntil("FORUM>").find("From:    TOM_B"), std::string::npos);
    line.write("Follow\r");
    EXPECT_NE(line.readUntil("FORUM>").find("From:    LINDA_K"), std::string::npos);
    line.write("Follow\r"); // message 5 starts another topic
    EXPECT_NE(line.readUntil("FORUM>").find("No more replies in this topic."), std::string::npos);
    line.write("POST\r");
    line.readUntil("Subject:");
    line.write("Printer cables\r");
    line.readUntil("Ctrl-C cancels).\r\n");
    line.write("Anyone?\r\x1a");
    line.readUntil("FORUM>");
    ASSERT_EQ(far.sentMessages().size(), 1u);
    EXPECT_EQ(far.sentMessages()[0].area, "FORUM");
    // A forum post is addressed to ALL.
    EXPECT_EQ(far.sentMessages()[0].to, "ALL");
    EXPECT_EQ(far.sentMessages()[0].subject, "Printer cables");
}

TEST(FarEndService, EditorWithoutEcho) {
    FarEndOptions o = quick();
    o.editorEcho = false;
    FarEnd far(o);
    far.start();
    Line line(far.slavePath());
    logIn(line);
    line.write("MAI\r");
    line.readUntil("MAIL>");
    line.write("send\r");
    line.readUntil("To:");
    line.write("sysop\r");
    line.readUntil("Subject:");
    line.write("Hi\r");
    line.readUntil("Ctrl-C cancels).\r\n");
    line.write("quiet\r\x1a");
    EXPECT_EQ(line.readUntil("MAIL>"), "\r\nMessage sent.\r\n\r\nMAIL>");
    // Waits for the record instead of reading it at once.
    ASSERT_TRUE(far.waitForSentMessages(1, Limit));
    // The recipient is stored in upper case.
    EXPECT_EQ(far.sentMessages()[0].to, "SYSOP");
    EXPECT_EQ(far.sentMessages()[0].body, "quiet\r");
}

TEST(FarEndHangUp, ByeThenEscapeThenHangUp) {
    FarEnd far(quick());
    far.start();
    Line line(far.slavePath());
    logIn(line);
    line.write("bye\r");
    // "bye" leaves the service for the network's prompt without hanging up.
    EXPECT_EQ(line.readUntil("please log in:"), "bye\r\nGoodbye\r\n\r\nplease log in:");
    line.write("+++");
    // "+++" with no command after it gives OK and puts the modem in command mode.
    EXPECT_EQ(line.readUntil("OK\r\n"), "\r\nOK\r\n");
    EXPECT_EQ(far.phase(), Phase::Command);
    EXPECT_TRUE(far.connected()); // escaped, not yet hung up
    line.write("ATH\r\n");
    EXPECT_EQ(line.readUntil("OK\r\n"), "ATH\r\r\nOK\r\n");
    EXPECT_FALSE(far.connected());
    // A new call starts from the beginning.
    line.write("ATDT 5551234\r\n");
    line.readUntil("CONNECT 2400\r\n");
    // A new call starts again at terminal identification.
    EXPECT_EQ(far.phase(), Phase::TerminalId);
}

TEST(FarEndHangUp, EscapeFromTheMenuAndBackOnline) {
    FarEnd far(quick());
    far.start();
    Line line(far.slavePath());
    logIn(line);
    line.write("+++");
    EXPECT_EQ(line.readUntil("OK\r\n"), "\r\nOK\r\n");
    line.write("ATO\r\n");
    line.readUntil("CONNECT 2400\r\n");
    // ATO returns to the phase the call was in before the escape.
    EXPECT_EQ(far.phase(), Phase::Menu);
    line.write("\x1a"); // Ctrl-Z at a menu gives the prompt again
    EXPECT_EQ(line.readUntil("MAIN>"), "\r\nMAIN>");
}

TEST(FarEndFaults, CarrierLoss) {
    FarEndOptions o = quick();
    // The far end drops the carrier 300 ms after connecting, with no action from the test.
    o.dropCarrierAfter = 300ms;
    FarEnd far(o);
    far.start();
    Line line(far.slavePath());
    line.write("ATDT 5551234\r\n");
    line.readUntil("CONNECT 2400\r\n");
    EXPECT_EQ(line.readUntil("NO CARRIER\r\n"), "\r\nNO CARRIER\r\n");
    EXPECT_FALSE(far.connected());
    // After carrier loss the modem is back in command mode.
    EXPECT_EQ(far.phase(), Phase::Command);
}

TEST(FarEndFaults, CarrierDroppedByTheTest) {
    FarEnd far(quick());
    far.start();
    Line line(far.slavePath());
    logIn(line);
    far.dropCarrier();
    // A drop made by the test mid-session gives the same result, and AT works again afterwards.
    EXPECT_EQ(line.readUntil("NO CARRIER\r\n"), "\r\nNO CARRIER\r\n");
    line.write("AT\r\n");
    EXPECT_EQ(line.readUntil("OK\r\n"), "AT\r\r\nOK\r\n");
}

TEST(FarEndPace, BytesKeepComing) {
    FarEndOptions o = quick();
    o.pace = 50ms;
    // With echo off, only the result arrives, so the count covers the far end's own bytes.
    o.modemEcho = false;
    FarEnd far(o);
    far.start();
    Line line(far.slavePath());
    line.write("ATDT 5551234\r\n");
    // 16 bytes, 50 ms apart: they cannot all arrive in one read.
    EXPECT_GE(line.arrivalsUntil("CONNECT 2400\r\n"), 2);
    EXPECT_TRUE(far.waitForSent("\r\nCONNECT 2400\r\n", Limit));
}

TEST(FarEndTranscript, WaitHelpersSeeWhatCame) {
    FarEnd far(quick());
    far.start();
    Line line(far.slavePath());
    line.write("ATZ\r\n");
    EXPECT_TRUE(far.waitForReceived("ATZ\r\n", Limit));
    EXPECT_TRUE(far.waitForSent("OK\r\n", Limit));
    const std::size_t mark = far.sentBytes().size();
    // With a mark given, only bytes sent after it count, so the earlier OK does not match.
    EXPECT_FALSE(far.waitForSent("OK\r\n", 50ms, mark)); // nothing new yet
    line.write("AT\r\n");
    // The new command's OK lies after the mark and is found.
    EXPECT_TRUE(far.waitForSent("OK\r\n", Limit, mark));
}
