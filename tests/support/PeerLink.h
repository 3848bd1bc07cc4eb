#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

#include "PtyPair.h"

namespace tarvu::testing {

// One thing the relay does to a byte on its way.
struct Fault {
    enum class Direction { ToPeer, ToUs };
    enum class Kind { Corrupt, Drop, Delay };
    Direction direction = Direction::ToPeer;
    Kind kind = Kind::Drop;
    // The byte hit: the occurrence-th (1-based) byte equal to value when matchValue is set, otherwise
    // the byte at `offset` (0-based) among the bytes sent in that direction.
    bool matchValue = false;
    std::uint8_t value = 0;
    int occurrence = 1;
    std::size_t offset = 0;
    int delayMs = 0; // Delay: hold this byte and everything after it in the same direction
};

// Seeded line noise on a transfer: each byte either way may be damaged or lost, and the XMODEM exchange
// may be disturbed as a bad line or a busy machine would: a block arrives twice, an ACK is lost, a block
// stops part-way or an answer is held back for about as long as the other side waits. `1 in N` rates; 0
// never.
struct Noise {
    std::uint32_t seed = 1;
    bool blocksToUs = true; // which way the blocks go: to us in a download, to the peer in an upload
    int corruptOneIn = 0;   // a byte is changed (XOR with a random non-zero value)
    int dropOneIn = 0;      // a byte is lost
    int duplicateBlockOneIn = 0;
    int loseAckOneIn = 0; // an ACK on its way to the sender
    int delayOneIn = 0;   // per block (held part-way) and per answer (held back)
    int blockDelayMinMs = 0, blockDelayMaxMs = 0;
    int answerDelayMinMs = 0, answerDelayMaxMs = 0;
};

// A peer program (sx, rx) joined to the master side of `ours` through a relay thread. The peer gets its
// own terminal as standard input and a pipe as standard output, so that the flushes it does on its
// terminal never reach bytes meant for us. The relay can inject faults, and can hold our bytes back
// after each ACK or NAK of the peer until the peer has flushed its input (rx flushes right after
// answering, which would otherwise throw away a quick sender's next block).
class PeerLink {
public:
    struct Options {
        std::vector<std::string> argv;
        std::string workDir;
        std::vector<Fault> faults;
        Noise noise;
        bool holdUntilPeerFlush = false;
    };

    PeerLink(PtyPair& ours, Options options);
    ~PeerLink();
    PeerLink(const PeerLink&) = delete;
    PeerLink& operator=(const PeerLink&) = delete;

    // The peer's exit status, or -1 if it is still running when the limit passes.
    int waitExit(std::chrono::milliseconds limit);
    // Bytes as they were passed on (after faults).
    std::string sentToPeer() const;
    std::string sentToUs() const;
    // Waits until at least `size` bytes have been passed on to the peer; returns what was.
    std::string waitSentToPeer(std::size_t size, std::chrono::milliseconds limit) const;
    // The peer's standard error.
    std::string peerLog() const;
    // Stops the peer at once (a hung run is being given up).
    void killPeer();

private:
    void relay();

    PtyPair& ours_;
    PtyPair peerTty_;
    Options options_;
    int peerOut_ = -1; // read end of the peer's standard output
    pid_t pid_ = -1;
    int exitStatus_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::string toPeerLog_;
    std::string toUsLog_;
};

} // namespace tarvu::testing
