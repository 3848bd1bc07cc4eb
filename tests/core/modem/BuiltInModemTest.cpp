/*
 * Drives BuiltInModem through a Rig that owns a hand-moved clock: each test writes terminal bytes
 * at the current time, advances time to fire timed events, and reads back what the terminal and
 * the host would receive. The tests cover command echo and result codes, dial address parsing, the
 * life of a call from dialling to NO CARRIER, and the +++ escape with its guard time. Tests that
 * change timing() values rely on TearDown to put them back, so one test's timeouts never reach
 * another.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Timing.h"
#include "modem/BuiltInModem.h"

namespace tarvu {
namespace {

using namespace std::chrono_literals;
using Line = BuiltInModem::Line;

// The modem with a clock of its own: each write happens at `now`.
struct Rig {
    // The "2400" given here is the speed reported in every CONNECT 2400 result below.
    BuiltInModem modem{"2400"};
    // Time starts at the clock's zero and moves only in wait(), so several writes between waits
    // share one timestamp, which the guard-time tests depend on.
    BuiltInModem::Clock::time_point now{};

    void write(const std::string& bytes) {
        // The write's time is passed in so the modem can measure the quiet gaps before and after a
        // +++.
        modem.fromTerminal(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), now);
    }
    void hostSays(const std::string& bytes) {
        modem.fromHost(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    void wait(std::chrono::milliseconds ms) {
        now += ms;
        // Ticking at the new time lets timed events such as BUSY or the escape fire exactly when
        // their deadline is reached.
        modem.tick(now);
    }
    std::string screen() {
        // The string is sized from pendingForTerminal and then filled, so each call drains the
        // terminal output; a second call returns "" until more arrives.
        std::string out(modem.pendingForTerminal(), '\0');
        modem.takeForTerminal(reinterpret_cast<std::uint8_t*>(out.data()), out.size());
        return out;
    }
    std::string host() { return modem.takeForHost(); }
    // Dials and answers the call.
    void online() {
        write("ATDT bbs.example.org\r\n");
        // connected() plays the far end answering; the screen() call throws away the dial echo and
        // CONNECT so later checks see only what follows.
        modem.connected();
        screen();
    }
};

class BuiltInModemTest : public ::testing::Test {
protected:
    // The tests set modemConnectTimeoutMs and modemGuardMs; resetting here keeps those values from
    // leaking into later tests.
    void TearDown() override { resetTiming(); }
};

TEST_F(BuiltInModemTest, EchoesCommandsWhileEchoIsOnAndAnswersOkOrError) {
    struct Case {
        std::string typed, shown;
    };
    // The line feed of CR LF is never echoed. After E0 later commands are not echoed but their
    // results still show. Text not starting with AT is echoed with no result. ATO while offline
    // answers NO CARRIER. An over-long command answers ERROR, and the next command still gets OK.
    const std::vector<Case> cases = {
        {"ATE1\r\n", "ATE1\r\r\nOK\r\n"},
        {"at\r", "at\r\r\nOK\r\n"},
        {"ATE0\r\nATE1\r\nAT\r", "ATE0\r\r\nOK\r\n\r\nOK\r\nAT\r\r\nOK\r\n"},
        {"ATZ E0 V1 Q0 X4 L2 M1 S0=0 &C1 &D2 &K0 &W\r", "ATZ E0 V1 Q0 X4 L2 M1 S0=0 &C1 &D2 &K0 &W\r\r\nOK\r\n"},
        {"ATE0&F\rAT\r", "ATE0&F\r\r\nOK\r\nAT\r\r\nOK\r\n"},
        {"ATX\x08Q0\r", "ATX\x08Q0\r\r\nOK\r\n"},
        {"ATV0\r", "ATV0\r\r\nERROR\r\n"},
        {"ATE2\r", "ATE2\r\r\nERROR\r\n"},
        {"ATS7?\r", "ATS7?\r\r\nERROR\r\n"},
        {"ATY\r", "ATY\r\r\nERROR\r\n"},
        {"ATO\r", "ATO\r\r\nNO CARRIER\r\n"},
        {"hello\r", "hello\r"},
        {"ATI\r", "ATI\r\r\nTarvu built-in modem: ATDT host:port dials over TCP\r\n\r\nOK\r\n"},
        {"AT" + std::string(260, 'E') + "\rAT\r", "AT" + std::string(260, 'E') + "\r\r\nERROR\r\nAT\r\r\nOK\r\n"},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.write(c.typed);
        EXPECT_EQ(rig.screen(), c.shown) << c.typed;
        // No command in the table, not even ATO, leaves the modem wanting a line.
        EXPECT_EQ(rig.modem.lineWanted(), Line::Down);
    }
}

TEST_F(BuiltInModemTest, DialStringsNameAHostAndPort) {
    struct Case {
        std::string text;
        std::optional<DialAddress> address;
    };
    const std::vector<Case> cases = {
        {"bbs.example.org", DialAddress{"bbs.example.org", 23}},
        {" bbs.example.org:2323 ", DialAddress{"bbs.example.org", 2323}},
        {"127.0.0.1:65535", DialAddress{"127.0.0.1", 65535}},
        {"[::1]:2323", DialAddress{"::1", 2323}},
        {"[2001:db8::7]", DialAddress{"2001:db8::7", 23}},
        {"2001:db8::7", DialAddress{"2001:db8::7", 23}},
        {"", std::nullopt},
        {"host:", std::nullopt},
        {"host:0", std::nullopt},
        {"host:65536", std::nullopt},
        {"host:23x", std::nullopt},
        {"[::1", std::nullopt},
        {"[::1]23", std::nullopt},
        {"[]:23", std::nullopt},
        {"two words", std::nullopt},
    };
    // Without a port the address gets 23; surrounding spaces are trimmed; IPv6 brackets are
    // optional unless a port follows; the port must be digits only, from 1 to 65535.
    for (const Case& c : cases)
        EXPECT_EQ(parseDialAddress(c.text), c.address) << c.text;

    // The dial command: T or P, spaces, then the address; an address that cannot be called is NO CARRIER.
    Rig rig;
    // ATE0 comes first, so the dial line is not echoed and the screen holds only ATE0's echo and
    // OK.
    rig.write("ATE0\r\nATDP [::1]:2323\r\n");
    EXPECT_EQ(rig.modem.lineWanted(), Line::Dialing);
    EXPECT_EQ(rig.modem.dialTarget(), (DialAddress{"::1", 2323}));
    EXPECT_EQ(rig.screen(), "ATE0\r\r\nOK\r\n");
    // The failed call answers NO CARRIER; the dial to port 99999 does not parse and answers NO
    // CARRIER at once without dialling, which is why dialCount stays at 1.
    rig.modem.dialFailed();
    rig.write("ATDT host:99999\r\n");
    EXPECT_EQ(rig.screen(), "\r\nNO CARRIER\r\n\r\nNO CARRIER\r\n");
    EXPECT_EQ(rig.modem.lineWanted(), Line::Down);
    EXPECT_EQ(rig.modem.dialCount(), 1u);
}

TEST_F(BuiltInModemTest, ACallConnectsIsBusyOrFailsAndEndsWithNoCarrier) {
    timing().modemConnectTimeoutMs = 5000;
    Rig rig;
    rig.write("ATDT bbs.example.org:2323\r\n");
    EXPECT_EQ(rig.screen(), "ATDT bbs.example.org:2323\r");
    // msUntilDue gives the milliseconds left until the next timed event, here the whole connect
    // timeout.
    EXPECT_EQ(rig.modem.msUntilDue(rig.now), 5000);
    rig.modem.connected();
    EXPECT_EQ(rig.screen(), "\r\nCONNECT 2400\r\n");
    EXPECT_EQ(rig.modem.lineWanted(), Line::Up);
    // Online: the host's bytes come to the terminal, the terminal's (without echo) go to the host.
    rig.hostSays("Welcome\r\n");
    // Once online, ATH is plain data for the host and is not acted on as a command.
    rig.write("ATH\r");
    EXPECT_EQ(rig.screen(), "Welcome\r\n");
    EXPECT_EQ(rig.host(), "ATH\r");
    rig.modem.hostClosed();
    EXPECT_EQ(rig.screen(), "\r\nNO CARRIER\r\n");
    EXPECT_EQ(rig.modem.lineWanted(), Line::Down);
    // After the host has closed, its bytes are dropped instead of reaching the terminal.
    rig.hostSays("late");
    EXPECT_EQ(rig.screen(), "");

    // Refused or unreachable.
    rig.write("ATE0\r\nATDT bbs.example.org\r\n");
    rig.screen();
    rig.modem.dialFailed();
    EXPECT_EQ(rig.screen(), "\r\nNO CARRIER\r\n");

    // No answer in time: BUSY, and a late answer is ignored.
    rig.write("ATDT bbs.example.org\r\n");
    // One millisecond short of the 5000 ms timeout the call is still dialling; the next
    // millisecond brings BUSY.
    rig.wait(4999ms);
    EXPECT_EQ(rig.modem.lineWanted(), Line::Dialing);
    rig.wait(1ms);
    EXPECT_EQ(rig.screen(), "\r\nBUSY\r\n");
    rig.modem.connected();
    EXPECT_EQ(rig.modem.lineWanted(), Line::Down);
    EXPECT_EQ(rig.screen(), "");

    // A key pressed while dialling gives up.
    rig.write("ATDT bbs.example.org\r\n");
    // Any byte typed while dialling abandons the call; Ctrl-C is used here.
    rig.write("\x03");
    EXPECT_EQ(rig.screen(), "\r\nNO CARRIER\r\n");
    EXPECT_EQ(rig.modem.lineWanted(), Line::Down);
}

TEST_F(BuiltInModemTest, PlusPlusPlusAloneThenTheGuardTimeEscapesAndAthHangsUp) {
    // The loop writes each piece, waits 10 ms, then waits 2000 ms, twice the guard time, so a
    // wrongly taken escape would be seen.
    timing().modemGuardMs = 1000;
    // Pluses that are data: inside a write, followed within the guard time, or four of them.
    for (const std::vector<std::string>& writes :
         {std::vector<std::string>{"a+++"}, {"+++", "x"}, {"++++"}, {"++", "+", "+"}, {"\x01+++\x7f"}}) {
        Rig rig;
        rig.online();
        for (const std::string& w : writes) {
            rig.write(w);
            rig.wait(10ms);
        }
        rig.wait(2000ms);
        EXPECT_TRUE(rig.modem.online()) << writes[0];
        EXPECT_EQ(rig.screen(), "");
    }

    Rig rig;
    rig.online();
    // The three pluses arrive in two writes 500 ms apart; the guard time is counted from the last
    // one.
    rig.write("++");
    rig.wait(500ms);
    rig.write("+"); // a person typing them counts too
    rig.wait(999ms);
    EXPECT_TRUE(rig.modem.online());
    // 999 ms after the third plus, exactly one millisecond of the guard time is left.
    EXPECT_EQ(rig.modem.msUntilDue(rig.now), 1);
    rig.wait(1ms);
    EXPECT_EQ(rig.screen(), "\r\nOK\r\n");
    EXPECT_EQ(rig.host(), "+++"); // the host sees them, as behind any modem
    EXPECT_EQ(rig.modem.lineWanted(), Line::Up);
    // Host bytes that arrive in command mode are dropped: the ATO reply below holds none of them.
    rig.hostSays("lost while in command mode");
    rig.write("ATO\r");
    EXPECT_EQ(rig.screen(), "ATO\r\r\nCONNECT 2400\r\n");
    EXPECT_TRUE(rig.modem.online());

    rig.write("+++");
    // Waiting exactly the guard time is enough to escape.
    rig.wait(1000ms);
    rig.write("ATDT other\r\nATH\r\n");
    // While the call is still up, a dial answers ERROR; ATH then hangs up with OK.
    EXPECT_EQ(rig.screen(), "\r\nOK\r\nATDT other\r\r\nERROR\r\nATH\r\r\nOK\r\n");
    EXPECT_EQ(rig.modem.lineWanted(), Line::Down);
}

} // namespace
} // namespace tarvu
