/*
 * Plays one caller's whole dialogue, a byte at a time: a Hayes-style modem taking AT commands, the
 * packet network's host prompt, the service login, and then the menus, pager, questions and mail
 * editor whose commands are in ServiceMenus.cpp. receive() passes each byte to the handler for the
 * current phase_, and the owner must also call tick() with the current time, since a dial result
 * after dialDelay, the "+++" escape after the guard time and a timed carrier drop happen without
 * input. All text goes out through say(). A file transfer is only requested here; the owner
 * collects it with takeTransfer() and reports back through transferFinished().
 */
#include "ServiceSession.h"
#include "Text.h"

namespace tarvu::farend {

const char* phaseName(Phase phase) {
    // Gives a readable name for each phase; a value outside the enumeration gives "?".
    switch (phase) {
    case Phase::Command:
        return "Command";
    case Phase::Dialing:
        return "Dialing";
    case Phase::TerminalId:
        return "TerminalId";
    case Phase::NetworkLogin:
        return "NetworkLogin";
    case Phase::TerminalType:
        return "TerminalType";
    case Phase::NetworkCommand:
        return "NetworkCommand";
    case Phase::Username:
        return "Username";
    case Phase::Password:
        return "Password";
    case Phase::Menu:
        return "Menu";
    case Phase::More:
        return "More";
    case Phase::Question:
        return "Question";
    case Phase::Editor:
        return "Editor";
    case Phase::Transfer:
        return "Transfer";
    }
    return "?";
}

namespace {
// Control bytes by their codes: Ctrl-C is 3, backspace 8, Ctrl-Z 26 and delete 127.
enum : unsigned char { CtrlC = 3, Backspace = 8, CtrlZ = 26, Delete = 127 };
// Caps on a typed line and on a message body. Printable bytes past maxLine are dropped without
// echo; editor bytes past maxBody are still echoed but not stored.
constexpr std::size_t maxLine = 250;
constexpr std::size_t maxBody = 64 * 1024;
} // namespace

// echo_ is initialised from options_, which relies on options_ being declared before echo_ in the
// class, since members are initialised in declaration order.
ServiceSession::ServiceSession(FarEndOptions options)
    : options_(std::move(options)), content_(demoContent()), echo_(options_.modemEcho) {}

void ServiceSession::receive(unsigned char c, Clock::time_point now) {
    switch (phase_) {
    case Phase::Command:
        modemByte(c, now);
        break;
    case Phase::Dialing:
        break; // a dialling modem takes no input
    // Bytes the terminal sends before the transfer program starts are kept, up to 4096, so they
    // can be given to it; later ones are dropped.
    case Phase::Transfer:
        // A quick terminal may start its side before the transfer program runs: keep what it sent.
        if (transfer_ && transfer_->early.size() < 4096)
            transfer_->early += static_cast<char>(c);
        break;
    // This covers every online phase from TerminalId on.
    default:
        if (network()) {
            onlineByte(c); // no modem listens for "+++" on a network call
            break;
        }
        // "+++" is held back until the guard time tells whether it was an escape or data.
        if (c == '+') {
            // Pluses are counted instead of passed on. A fourth '+' cannot be an escape, so all
            // four go through as data, and any other byte first releases the held pluses so the
            // order is kept: "++x" arrives as '+', '+', 'x'.
            ++plusCount_;
            if (plusCount_ > 3)
                flushPluses();
        } else {
            flushPluses();
            onlineByte(c);
        }
        break;
    }
    // The guard time counts from the last byte of any kind. Calling tick() here at once handles a
    // due dial result or carrier drop on the same byte.
    lastByteAt_ = now;
    tick(now);
}

void ServiceSession::tick(Clock::time_point now) {
    if (phase_ == Phase::Dialing && now >= dialAt_)
        dialResult(now);
    // After guardTime of silence, exactly three pluses while online switch to Command phase, and
    // the online phase is remembered so ATO can return to it. For example, with a 200 ms guard,
    // "+++" followed by 200 ms of quiet answers "OK". Fewer pluses are released as data.
    if (plusCount_ > 0 && now - lastByteAt_ >= options_.guardTime) {
        if (plusCount_ == 3 && phase_ != Phase::Command) {
            plusCount_ = 0;
            onlinePhase_ = phase_;
            phase_ = Phase::Command;
            commandLine_.clear();
            modemResult("OK");
        } else {
            flushPluses();
        }
    }
    // The carrier drop counts from connectedAt_ and is checked on every tick; 0 turns it off.
    if (connected_ && options_.dropCarrierAfter.count() > 0 && now - connectedAt_ >= options_.dropCarrierAfter)
        dropCarrier();
}

void ServiceSession::flushPluses() {
    // The count is cleared before the pluses are delivered, so they are passed on only once.
    int n = plusCount_;
    plusCount_ = 0;
    for (int i = 0; i < n; ++i)
        onlineByte('+');
}

// ---- Modem ----

void ServiceSession::modemByte(unsigned char c, Clock::time_point now) {
    // A lone line feed is neither echoed nor stored, so CRLF after a command acts as one end.
    if (c == '\n')
        return; // modems ignore the line feed after a command
    // The echo comes before the command runs, so the CR is echoed ahead of the result, which then
    // starts on a fresh line.
    if (echo_)
        say(std::string(1, static_cast<char>(c)));
    if (c == '\r') {
        std::string line;
        line.swap(commandLine_);
        modemCommand(line, now);
    } else if (c == Backspace || c == Delete) {
        if (!commandLine_.empty())
            commandLine_.pop_back();
    } else if (c >= 0x20 && c < 0x7F && commandLine_.size() < maxLine) {
        commandLine_ += static_cast<char>(c);
    }
}

// Reads a command line one letter at a time, each letter with optional digits. Anything before
// "AT" is ignored, so "xxATE0" still works, and a line without "AT" gets no answer.
void ServiceSession::modemCommand(const std::string& line, Clock::time_point now) {
    const std::string up = upper(line);
    const auto at = up.find("AT");
    if (at == std::string::npos)
        return; // noise before a command gets no answer
    const std::string s = up.substr(at + 2);
    std::string result = "OK";
    std::size_t i = 0;
    auto skipDigits = [&] {
        while (i < s.size() && isDigit(s[i]))
            ++i;
    };
    while (i < s.size()) {
        const char ch = s[i++];
        if (ch == ' ')
            continue;
        // D dials and ends parsing: the number after it is ignored and no result is shown until
        // tick() reaches dialAt_. ATD during a call answers ERROR.
        if (ch == 'D') {
            if (connected_) {
                result = "ERROR";
                break;
            }
            phase_ = Phase::Dialing;
            dialAt_ = now + options_.dialDelay;
            return;
        }
        if (ch == 'E') {
            // Echo stays on only with a nonzero digit: "E1" turns it on, while "E0" or a bare "E"
            // turns it off.
            echo_ = i < s.size() && isDigit(s[i]) && s[i] != '0'; // a bare E is E0
            skipDigits();
        } else if (ch == 'H') {
            skipDigits();
            hangUp();
        } else if (ch == 'Z') {
            skipDigits();
            // Z restores the power-on echo setting.
            echo_ = options_.modemEcho;
        } else if (ch == 'O') {
            skipDigits();
            // ATO without a call answers NO CARRIER. With a call, it shows the connect line
            // instead of OK and goes back online.
            if (!connected_) {
                result = "NO CARRIER";
                break;
            }
            modemResult(options_.connectLine);
            phase_ = onlinePhase_;
            return;
        } else if (ch == '&') {
            // "&F" or "&C1" is skipped: the letter after '&' and then its digits.
            if (i < s.size())
                ++i;
            skipDigits();
        } else if (ch == 'S') {
            // "S0=1" and "S7?" are consumed whole, so register commands answer OK without changing
            // anything.
            skipDigits();
            if (i < s.size() && (s[i] == '=' || s[i] == '?'))
                ++i;
            skipDigits();
        } else if (ch >= 'A' && ch <= 'Z') {
            // Any other letter, with its digits, is accepted and ignored. Any other character,
            // such as a stray '=' or a digit with no letter, makes the whole line answer ERROR.
            skipDigits();
        } else {
            result = "ERROR";
            break;
        }
    }
    // One result for the whole line, after all its commands: "ATE0H" runs both and answers a
    // single OK.
    modemResult(result);
}

void ServiceSession::modemResult(const std::string& text) {
    say("\r\n" + text + "\r\n");
}

// Only Connect leaves Command phase. BUSY and the others stay there, so the terminal can send its
// next AT command at once.
void ServiceSession::dialResult(Clock::time_point now) {
    phase_ = Phase::Command;
    switch (options_.dialResult) {
    case DialResult::Connect:
        connected_ = true;
        connectedAt_ = now;
        modemResult(options_.connectLine);
        // line_ is emptied so the terminal-id byte that follows starts a fresh line.
        line_.clear();
        phase_ = Phase::TerminalId;
        break;
    case DialResult::Busy:
        modemResult("BUSY");
        break;
    case DialResult::NoDialtone:
        modemResult("NO DIALTONE");
        break;
    case DialResult::NoCarrier:
        modemResult("NO CARRIER");
        break;
    }
}

// Clears the call's state, so the next call starts at TerminalId and the main menu with no user.
// Queued output is kept here, so ATH's own OK still goes out.
void ServiceSession::hangUp() {
    connected_ = false;
    phase_ = Phase::Command;
    onlinePhase_ = Phase::TerminalId;
    plusCount_ = 0;
    line_.clear();
    pending_.clear();
    menu_ = Menu::Main;
    username_.clear();
}

void ServiceSession::dropCarrier() {
    if (!connected_)
        return;
    hangUp();
    // Does nothing without a call.
    out_.clear(); // whatever was still on its way is lost with the carrier
    if (!network())
        say("\r\nNO CARRIER\r\n"); // on TCP the connection closes instead
}

void ServiceSession::callAccepted(Clock::time_point now) {
    hangUp();
    // Drops whatever the previous call left queued; a network call then starts where a modem
    // CONNECT leaves it, and connectedAt_ starts the dropCarrierAfter clock.
    out_.clear();
    connected_ = true;
    connectedAt_ = now;
    phase_ = Phase::TerminalId;
}

// ---- Network and login ----

std::optional<std::string> ServiceSession::collectLine(unsigned char c, bool echo) {
    // A line feed is ignored, so CRLF ends a line only once.
    if (c == '\n')
        return std::nullopt;
    if (c == '\r') {
        // The line end is echoed even when echo is off, as after a password, so the cursor moves
        // on.
        say("\r\n");
        std::string line;
        line.swap(line_);
        return line;
    }
    // An erase is echoed as backspace, space, backspace to blank the character; on an empty line
    // nothing is echoed.
    if (c == Backspace || c == Delete) {
        if (!line_.empty()) {
            line_.pop_back();
            if (echo)
                say("\b \b");
        }
    } else if (c >= 0x20 && c < 0x7F && line_.size() < maxLine) {
        line_ += static_cast<char>(c);
        if (echo)
            say(std::string(1, static_cast<char>(c)));
    }
    return std::nullopt;
}

void ServiceSession::onlineByte(unsigned char c) {
    switch (phase_) {
    case Phase::TerminalId:
        // One byte identifies the terminal, unless it starts with "@": then a line does.
        if (c == '\n')
            return;
        // Any single byte other than "@", a CR included, brings the network prompt at once. "@"
        // starts an id of up to 16 characters, ended by CR; the id is not checked.
        if (line_.empty() && c != '@') {
            networkPrompt();
            return;
        }
        if (c == '\r' || line_.size() >= 16) {
            networkPrompt();
            return;
        }
        line_ += static_cast<char>(c);
        return;
    case Phase::NetworkLogin:
        if (auto line = collectLine(c, options_.commandEcho)) {
            // The host name is compared without regard to case after trimming; a blank line asks
            // again without an error.
            if (upper(trim(*line)) == upper(options_.serviceHostName)) {
                say("host is online\r\n");
                startServiceLogin();
            } else if (!trim(*line).empty()) {
                say("host not available\r\n\r\nplease log in:");
            } else {
                say("please log in:");
            }
        }
        return;
    case Phase::TerminalType:
        // Any line is accepted as the terminal type.
        if (collectLine(c, options_.commandEcho)) {
            say("\r\n@");
            phase_ = Phase::NetworkCommand;
        }
        return;
    case Phase::NetworkCommand:
        if (auto line = collectLine(c, options_.commandEcho)) {
            // "C DELPHI" and "CONNECT DELPHI" both connect when DELPHI is the configured host; the
            // comparison is done in upper case.
            const auto [word, arg] = splitWord(upper(trim(*line)));
            if (word.empty()) {
                say("@");
            } else if ((word == "C" || word == "CONNECT") && arg == upper(options_.serviceHostName)) {
                say(arg + " CONNECTED\r\n");
                startServiceLogin();
            } else {
                say("?COMMAND NOT RECOGNIZED\r\n\r\n@");
            }
        }
        return;
    default:
        serviceByte(c);
        return;
    }
}

void ServiceSession::networkPrompt() {
    line_.clear();
    if (options_.networkPrompt == NetworkPrompt::PleaseLogIn) {
        say("\r\nPACKET NETWORK NODE 2373-001\r\nplease log in:");
        phase_ = Phase::NetworkLogin;
    } else {
        say("\r\n\r\nPACKET NETWORK 212 12A\r\n\r\nTERMINAL=");
        phase_ = Phase::TerminalType;
    }
}

void ServiceSession::startServiceLogin() {
    say("\r\nWelcome to " + options_.serviceHostName + "\r\n\r\nUsername:");
    phase_ = Phase::Username;
}

// Counts unread mail for the notice, using "message" for exactly one: "You have 1 new mail
// message."
void ServiceSession::loginDone() {
    say("\r\nLast login Monday 7-DEC from your terminal\r\n\r\n");
    if (options_.mailNotice) {
        int unread = 0;
        for (const auto& m : content_.mail)
            unread += m.unread ? 1 : 0;
        if (unread > 0)
            say("You have " + std::to_string(unread) + " new mail message" + (unread == 1 ? "" : "s") + ".\r\n");
    }
    showMenu(Menu::Main);
}

// The call stays up: no hangUp() runs here, so the user can log in again.
void ServiceSession::goodbye() {
    say("Goodbye\r\n");
    // The network takes over again; it asks for a host whichever way the call began.
    menu_ = Menu::Main;
    pending_.clear();
    username_.clear();
    say("\r\nplease log in:");
    phase_ = Phase::NetworkLogin;
}

void ServiceSession::serviceByte(unsigned char c) {
    switch (phase_) {
    case Phase::Username:
        if (auto line = collectLine(c, options_.commandEcho)) {
            username_ = trim(*line);
            say("Password:");
            phase_ = Phase::Password;
        }
        return;
    case Phase::Password:
        // The password is never echoed and is compared exactly, while the username is compared
        // without regard to case. A mismatch goes back to Username.
        if (auto line = collectLine(c, false)) {
            if (upper(username_) == upper(options_.account) && *line == options_.password) {
                loginDone();
            } else {
                say("Password incorrect\r\n\r\nUsername:");
                phase_ = Phase::Username;
            }
        }
        return;
    case Phase::Menu:
        if (c == CtrlC) {
            line_.clear();
            out_.clear(); // Ctrl-C stops output that is still on its way
            say("^C\r\n");
            prompt();
        } else if (c == CtrlZ) {
            // Ctrl-Z only discards the typed line, while Ctrl-C also drops output still queued.
            line_.clear();
            prompt();
        } else if (auto line = collectLine(c, options_.commandEcho)) {
            menuCommand(*line);
        }
        return;
    case Phase::More:
        if (c == CtrlC || c == CtrlZ) {
            line_.clear();
            pending_.clear();
            if (c == CtrlC) {
                out_.clear();
                say("^C\r\n");
            }
            prompt();
        } else if (auto line = collectLine(c, options_.commandEcho)) {
            const std::string reply = upper(trim(*line));
            // An empty reply, Y or YES shows the next page.
            if (reply.empty() || reply == "Y" || reply == "YES") {
                nextPage();
            } else {
                // "No" ends the text; anything else ends it too and is taken as the next command.
                pending_.clear();
                phase_ = Phase::Menu;
                if (reply == "N" || reply == "NO")
                    prompt();
                else
                    menuCommand(trim(*line));
            }
        }
        return;
    case Phase::Question:
        // Ctrl-C or Ctrl-Z cancels the question and drops the draft's progress by returning to the
        // menu.
        if (c == CtrlC || c == CtrlZ) {
            line_.clear();
            if (c == CtrlC)
                say("^C\r\n");
            prompt();
        } else if (auto line = collectLine(c, options_.commandEcho)) {
            answer(trim(*line));
        }
        return;
    case Phase::Editor:
        editorByte(c);
        return;
    default:
        return;
    }
}

// ---- Mail editor ----

void ServiceSession::startEditor() {
    draft_.body.clear();
    say("Enter your message, end it with Ctrl-Z (Ctrl-C cancels).\r\n");
    phase_ = Phase::Editor;
}

void ServiceSession::editorByte(unsigned char c) {
    // Ctrl-Z stores the draft as sent, even with an empty body; the test reads these back from
    // sent_.
    if (c == CtrlZ) {
        sent_.push_back(draft_);
        say("\r\nMessage sent.\r\n");
        prompt();
    } else if (c == CtrlC) {
        say("^C\r\nMessage not sent.\r\n");
        prompt();
    } else if (c == '\n') {
        // the mail editor ends lines on carriage returns; a line feed adds nothing
    } else if (c == '\r') {
        // Lines are stored ending with CR only, as typed; other bytes, control bytes included, are
        // stored as received.
        if (draft_.body.size() < maxBody)
            draft_.body += '\r';
        if (options_.editorEcho)
            say("\r\n");
    } else {
        if (draft_.body.size() < maxBody)
            draft_.body += static_cast<char>(c);
        if (options_.editorEcho)
            say(std::string(1, static_cast<char>(c)));
    }
}

// ---- Paged output ----

void ServiceSession::showPaged(std::vector<std::string> lines) {
    pending_ = std::move(lines);
    nextPage();
}

void ServiceSession::nextPage() {
    // A page shows at least one line even when pageLines is 0 or negative. For example, 40 lines
    // with pageLines 18 show 18, "More?", 18, "More?", then the last 4 and the prompt.
    const std::size_t n = std::min(pending_.size(), static_cast<std::size_t>(std::max(1, options_.pageLines)));
    for (std::size_t i = 0; i < n; ++i)
        say(pending_[i] + "\r\n");
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(n));
    if (pending_.empty()) {
        prompt();
    } else {
        say("More?");
        phase_ = Phase::More;
    }
}

// ---- Transfers ----

std::optional<TransferRequest> ServiceSession::takeTransfer() {
    auto t = std::move(transfer_);
    // A moved-from optional may still hold a value, so reset() ensures that a second call returns
    // nothing.
    transfer_.reset();
    return t;
}

void ServiceSession::transferFinished(TransferOutcome outcome) {
    // A result that arrives after the call dropped or the phase changed is ignored, so a stale
    // outcome never prints into a new dialogue.
    if (!connected_ || phase_ != Phase::Transfer)
        return; // the carrier went while the transfer ran
    switch (outcome) {
    case TransferOutcome::Complete:
        say("\r\nTransfer complete.\r\n");
        break;
    case TransferOutcome::Failed:
        say("\r\nTransfer failed.\r\n");
        break;
    case TransferOutcome::Cancelled:
        say("\r\nTransfer cancelled.\r\n");
        break;
    }
    prompt();
}

} // namespace tarvu::farend
