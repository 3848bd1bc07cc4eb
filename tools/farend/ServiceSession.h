#pragma once

#include "DemoContent.h"
#include "FarEndOptions.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace tarvu::farend {

// Where the far end is in its dialogue.
enum class Phase {
    Command,        // the modem takes AT commands (idle, or online but escaped with "+++")
    Dialing,        // a dial command waits for its result
    TerminalId,     // connected: the network waits for the terminal identifier
    NetworkLogin,   // "please log in:" waits for the host name
    TerminalType,   // "TERMINAL=" waits for a carriage return
    NetworkCommand, // "@" waits for "C <host>"
    Username,       // the service waits for the account name
    Password,       // ... and for the password
    Menu,           // a service menu prompt waits for a command
    More,           // a page ended in "More?"
    Question,       // the service asked for a line (recipient, subject, file name)
    Editor,         // the mail editor takes message text until Ctrl-Z
    Transfer,       // an XMODEM transfer is running
};

const char* phaseName(Phase phase);

// A message finished in the mail editor.
struct SentMessage {
    std::string area; // "MAIL" or "FORUM"
    std::string to;
    std::string subject;
    std::string body; // the bytes typed, carriage returns kept, without the closing Ctrl-Z
};

// A file transfer that the service asked for.
struct TransferRequest {
    enum class Direction { ToTerminal, FromTerminal };
    Direction direction = Direction::ToTerminal;
    std::string name;           // the file name in the files folder
    std::filesystem::path path; // the full path
    std::string early;          // bytes from the terminal that came before the transfer could start
};

enum class TransferOutcome { Complete, Failed, Cancelled };

// The modem, the packet network and the service as one byte-driven state machine. It never blocks
// and does no I/O: bytes go in through receive(), the passing of time through tick(), and what the
// far end says collects in output().
class ServiceSession {
public:
    using Clock = std::chrono::steady_clock;

    explicit ServiceSession(FarEndOptions options);

    void receive(unsigned char c, Clock::time_point now);
    void tick(Clock::time_point now);

    // Bytes waiting to be written to the line, oldest first. The caller removes what it has written.
    std::string& output() { return out_; }

    // A transfer asked for by the service; the caller runs it once output() is empty.
    std::optional<TransferRequest> takeTransfer();
    void transferFinished(TransferOutcome outcome);

    void dropCarrier();
    // On TCP there is no modem: a call is accepted, or ends, with the connection.
    void callAccepted(Clock::time_point now);
    void callEnded() { hangUp(); }
    void setDialResult(DialResult result) { options_.dialResult = result; }

    Phase phase() const { return phase_; }
    bool connected() const { return connected_; }
    const std::vector<SentMessage>& sentMessages() const { return sent_; }

private:
    enum class Menu { Main, Mail, Forum, Entertainment, Files };
    enum class Question { SendTo, Subject, ReplySubject, DownloadName, UploadName };

    // Modem
    void modemByte(unsigned char c, Clock::time_point now);
    void modemCommand(const std::string& line, Clock::time_point now);
    void modemResult(const std::string& text);
    void dialResult(Clock::time_point now);
    void flushPluses();
    void hangUp();
    // Online: everything past the modem
    void onlineByte(unsigned char c);
    std::optional<std::string> collectLine(unsigned char c, bool echo); // the line once its CR came
    void networkPrompt();
    void startServiceLogin();
    void loginDone();
    void serviceByte(unsigned char c);
    void goodbye();
    // Menus and their commands
    void showMenu(Menu menu);
    void prompt();
    void menuCommand(const std::string& line);
    void mainCommand(const std::string& word, const std::string& arg);
    void messageCommand(const std::string& word, const std::string& arg);
    void entertainmentCommand(const std::string& word);
    void filesCommand(const std::string& word, const std::string& arg);
    void answer(const std::string& line);
    void ask(Question question, const std::string& text);
    // Messages
    std::vector<DemoMessage>& messages();
    DemoMessage* findMessage(int number);
    void readMessage(DemoMessage& message);
    void listMessages(int from, bool unreadOnly);
    void startEditor();
    void editorByte(unsigned char c);
    // Paged output
    void showPaged(std::vector<std::string> lines);
    void nextPage();
    // Files
    void listFiles();
    void readFile(const std::string& name);
    void startDownload(const std::string& name);
    void startUpload(const std::string& name);
    std::optional<std::string> existingFile(const std::string& name) const;

    void say(const std::string& text) { out_ += text; }
    bool network() const { return options_.tcpPort >= 0; }

    FarEndOptions options_;
    DemoContent content_;
    std::string out_;
    Phase phase_ = Phase::Command;

    // Modem
    bool echo_;
    bool connected_ = false; // a connection exists (online, or escaped to command mode)
    std::string commandLine_;
    Clock::time_point dialAt_{};
    Clock::time_point connectedAt_{};
    int plusCount_ = 0;
    Clock::time_point lastByteAt_{};
    Phase onlinePhase_ = Phase::TerminalId; // where the connection was when "+++" escaped from it

    // Network and service
    std::string line_;
    std::string username_;
    Menu menu_ = Menu::Main;
    Question question_ = Question::SendTo;
    int currentMessage_ = 0;           // last message read in the current area, 0 for none
    int lastListed_ = 0;               // last message listed by DIRECTORY in the current area
    std::vector<std::string> pending_; // lines still to show after "More?"
    SentMessage draft_;
    std::size_t fortune_ = 0;
    std::size_t trivia_ = 0;
    std::optional<TransferRequest> transfer_;
    std::vector<SentMessage> sent_;
};

} // namespace tarvu::farend
