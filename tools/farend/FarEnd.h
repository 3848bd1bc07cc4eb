#pragma once

#include "FarEndOptions.h"
#include "ServiceSession.h"
#include "TelnetServer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace tarvu::farend {

struct TransferRecord {
    TransferRequest::Direction direction = TransferRequest::Direction::ToTerminal;
    std::string name;
    TransferOutcome outcome = TransferOutcome::Failed;
};

// The simulated modem, packet network and service on the master side of a pseudo-terminal pair.
// The program under test opens slavePath() as its serial port. With FarEndOptions::tcpPort the network
// and service listen on 127.0.0.1:tcpPort() instead, with no modem. The far end runs on its own thread
// between start() and stop(); every query is safe from any thread. On TCP the transcripts hold the
// data, without the telnet coding.
class FarEnd {
public:
    explicit FarEnd(FarEndOptions options = {}); // opens the pseudo-terminal pair or the listener; throws if it cannot
    ~FarEnd();                                   // stops and closes
    FarEnd(const FarEnd&) = delete;
    FarEnd& operator=(const FarEnd&) = delete;

    void start();
    void stop();

    const std::string& slavePath() const { return slavePath_; } // empty on TCP
    int tcpPort() const { return tcpPort_; }                    // -1 on the pseudo-terminal
    const FarEndOptions& options() const { return options_; }

    // Everything received from the terminal, and everything written to it, since the start
    // (transfer bytes included).
    std::string receivedBytes() const;
    std::string sentBytes() const;

    // When the byte at `offset` of either transcript went over the line (read by the far end, or
    // written by it); empty while that byte has not yet. Lets a test check the spacing of two sends.
    using TimePoint = std::chrono::steady_clock::time_point;
    std::optional<TimePoint> receivedAt(std::size_t offset) const;
    std::optional<TimePoint> sentAt(std::size_t offset) const;

    // Each waits until the condition holds or the limit has passed, and tells which. `from` skips
    // that many bytes of the transcript, so a test can wait for something new.
    bool waitForReceived(const std::string& needle, std::chrono::milliseconds limit, std::size_t from = 0) const;
    bool waitForSent(const std::string& needle, std::chrono::milliseconds limit, std::size_t from = 0) const;
    bool waitForPhase(Phase phase, std::chrono::milliseconds limit) const;
    bool waitForSentMessages(std::size_t count, std::chrono::milliseconds limit) const;
    bool waitForTransfers(std::size_t count, std::chrono::milliseconds limit) const;

    Phase phase() const;
    bool connected() const;
    std::vector<SentMessage> sentMessages() const;
    std::vector<TransferRecord> transfers() const;

    // Faults and changes of script while running.
    void dropCarrier();
    void setDialResult(DialResult result);

private:
    void run();
    bool network() const { return options_.tcpPort >= 0; }
    int lineFd() const { return network() ? call_ : master_; }
    // On TCP: ends a call the session has hung up, or waits a little for the next one. True while a call is up.
    bool haveCall();
    // Writes up to n bytes of data to the line (coded for it); returns how many it took, -1 when the line is full.
    ssize_t lineWrite(const char* data, std::size_t n);
    bool flushWire(); // writes what waits without blocking; false while some still waits for room
    void serviceInput(std::chrono::milliseconds wait, bool wantWrite = false);
    void networkInput();
    void received(const std::string& bytes);                         // data from the terminal, to the session
    void noteReceived(const char* data, std::size_t size);           // callers hold mutex_
    void noteSent(const char* data, std::size_t size, TimePoint at); // callers hold mutex_
    template <class Pred> bool waitFor(std::chrono::milliseconds limit, Pred pred) const;

    const FarEndOptions options_;
    int master_ = -1;
    int slaveKeep_ = -1; // held open so the master never sees a hang-up between openings of the slave
    int wake_[2] = {-1, -1};
    std::string slavePath_;
    int listen_ = -1; // TCP: the listening socket
    int call_ = -1;   // TCP: the connection of the call in progress
    int tcpPort_ = -1;
    TelnetServer telnet_; // the call's telnet state (run thread only)
    std::string wire_;    // coded bytes that did not fit into the socket yet (run thread only)

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    ServiceSession session_; // guarded by mutex_
    std::string received_;
    std::string sent_;
    // (transcript size before a chunk, when the chunk went over the line), one per read or write
    std::vector<std::pair<std::size_t, TimePoint>> receivedTimes_;
    std::vector<std::pair<std::size_t, TimePoint>> sentTimes_;
    std::vector<TransferRecord> transfers_;

    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace tarvu::farend
