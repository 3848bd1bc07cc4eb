#include "SessionFixture.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarvu::testing {
namespace {

using farend::FarEndOptions;
using farend::TransferOutcome;

// The whole program with ComPort=tcp: its built-in modem dials the far end's telnet host on 127.0.0.1.
class NetworkModemTest : public SessionFixture {
protected:
    static FarEndOptions overTcp() {
        FarEndOptions options;
        options.tcpPort = 0;
        return options;
    }

    // A loopback socket listening with a backlog of 0; `filled` makes a first caller wait in its queue so that
    // later ones are never answered. Returns the port.
    int listener(bool filled) {
        listening = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        EXPECT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), size), 0);
        EXPECT_EQ(::listen(listening, 0), 0);
        EXPECT_EQ(::getsockname(listening, reinterpret_cast<sockaddr*>(&address), &size), 0);
        if (filled) {
            filler = ::socket(AF_INET, SOCK_STREAM, 0);
            EXPECT_EQ(::connect(filler, reinterpret_cast<sockaddr*>(&address), size), 0);
        } else {
            ::close(std::exchange(listening, -1)); // nobody listens there now: calls are refused
        }
        return ntohs(address.sin_port);
    }

    void TearDown() override {
        SessionFixture::TearDown();
        for (int fd : {listening, filler})
            if (fd >= 0)
                ::close(fd);
    }

    int listening = -1;
    int filler = -1;
    const std::string noCarrier = "There is no carrier signal. \r\n You have been kicked off.";
};

TEST_F(NetworkModemTest, LogsOnOverTelnetCapturesTheMenuReadsAndHangsUp) {
    // A host name is looked up while the worker goes on reading.
    ASSERT_NO_FATAL_FAILURE(
        start(overTcp(), [&](SettingsRecord& s) { s.phoneNumber = "localhost:" + std::to_string(farEnd->tcpPort()); }));
    ASSERT_TRUE(logIn());
    // The host saw only what was meant for it: the modem's commands stayed in the program.
    EXPECT_EQ(farEnd->receivedBytes(), "oDELPHI\rdemo\rdemo\r");
    EXPECT_EQ(menuItems(), (std::vector<std::string>{"ENTERTAINMENT ", "FILES ", "FORUM ", "MAIL "}));
    EXPECT_EQ(findBox("You have waiting MAIL")->title, std::optional<std::string>("Notice"));

    ASSERT_TRUE(command("MAIL", "MAIL>"));
    std::size_t mark = receivedMark();
    click(Command::Read);
    ASSERT_TRUE(waitTerminalEndsWith("MAIL>"));
    EXPECT_EQ(receivedSince(mark), "Read new \r");
    EXPECT_NE(terminalText().find("Subject: Extension lead"), std::string::npos) << terminalText();

    // LogOff: goodbye to the host, then "+++", the guard time, the modem's OK, ATH and the connection closes.
    mark = receivedMark();
    prompter.answers = {Answer::Yes};
    click(Command::LogOff);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogue().loggedIn; }, limitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !farEnd->connected(); }, limitMs));
    EXPECT_EQ(receivedSince(mark), "bye\r+++");
    EXPECT_TRUE(waitTerminalEndsWith("ATH\r\n\r\nOK\r\n")) << terminalText();
    EXPECT_EQ(session->link().hangUpPending.load(), 0);
}

TEST_F(NetworkModemTest, RefusedAndUnansweredCallsAndAHostThatClosesAreReported) {
    timing().modemConnectTimeoutMs = 500;
    struct Case {
        bool listening;
        std::string text;
    };
    for (const Case& c :
         {Case{false, noCarrier}, Case{true, "The line is busy right now, \r\n You'll have to try again later."}}) {
        SCOPED_TRACE(c.text);
        const int port = listener(c.listening);
        ASSERT_NO_FATAL_FAILURE(
            start(overTcp(), [&](SettingsRecord& s) { s.phoneNumber = "127.0.0.1:" + std::to_string(port); }));
        click(Command::LogOn);
        ASSERT_TRUE(waitBox(c.text)) << terminalText();
        EXPECT_EQ(findBox(c.text)->title, std::optional<std::string>("ERROR"));
        EXPECT_EQ(menuItems(),
                  (std::vector<std::string>{"Welcome to Tarvu...", "", "Click the LogOn button to log on."}));
        session.reset();
        farEnd.reset();
        prompter = ScriptedPrompter{};
    }

    // The host hangs up: NO CARRIER, and the next LogOn calls again.
    ASSERT_NO_FATAL_FAILURE(start(overTcp()));
    ASSERT_TRUE(logIn());
    farEnd->dropCarrier();
    ASSERT_TRUE(waitBox(noCarrier));
    EXPECT_FALSE(dialogue().loggedIn);
    ASSERT_TRUE(logIn());
}

// XMODEM both ways through the built-in modem and the far end's lrzsz, with every 0xFF doubled on the wire.
TEST_F(NetworkModemTest, TransfersBinaryFilesByteForByteOverTelnet) {
    ScopedTempDir files{"tarvu-tcp-files"};
    std::string mixed;
    for (int i = 0; i < 600; ++i)
        mixed += static_cast<char>(i % 7 == 0 ? 0xFF : (i * 37) & 0xFF);
    mixed += std::string("\r\0\r\n\xff\xff\r", 7);
    const std::string ones(1000, '\xff');
    ScopedTempDir::write(files / "MIXED.BIN", mixed);
    ScopedTempDir::write(files / "ONES.BIN", ones);
    FarEndOptions options = overTcp();
    options.filesDir = files.path();
    ASSERT_NO_FATAL_FAILURE(start(options));
    ASSERT_TRUE(logIn());
    ASSERT_TRUE(command("FILES", "FILES>"));

    for (const auto& [name, content] : {std::pair<std::string, std::string>{"MIXED.BIN", mixed}, {"ONES.BIN", ones}}) {
        SCOPED_TRACE(name);
        typeCommandLine(QString::fromStdString("Download " + name));
        key(Qt::Key_Return);
        ASSERT_TRUE(waitTerminalEndsWith("Start your XMODEM receive now.\r\n"));
        const std::string target = (work / name).string();
        prompter.files = {target};
        const std::size_t boxes = prompter.boxes.size();
        click(Command::Dload);
        ASSERT_TRUE(QTest::qWaitFor([&] { return prompter.boxes.size() > boxes; }, limitMs));
        EXPECT_EQ(prompter.boxes.back().text, "File successfully downloaded.");
        // Whole blocks: the sender fills the last one with Ctrl-Z.
        EXPECT_EQ(ScopedTempDir::read(target), content + std::string((128 - content.size() % 128) % 128, '\x1a'));
        ASSERT_TRUE(waitTerminalEndsWith("FILES>"));
    }

    ScopedTempDir::write(work / "up.bin", ones);
    typeCommandLine("Upload UP.BIN");
    key(Qt::Key_Return);
    ASSERT_TRUE(waitTerminalEndsWith("Start your XMODEM send now.\r\n"));
    prompter.files = {(work / "up.bin").string()};
    click(Command::Uload);
    ASSERT_TRUE(waitBox("File successfully uploaded."));
    ASSERT_TRUE(QTest::qWaitFor([&] { return farEnd->transfers().size() == 3; }, limitMs));
    EXPECT_EQ(farEnd->transfers()[2].outcome, TransferOutcome::Complete);
    EXPECT_EQ(ScopedTempDir::read(files / "UP.BIN"), ones + std::string(24, '\0'));
}

} // namespace
} // namespace tarvu::testing
