#pragma once

#include <chrono>
#include <string>

namespace tarvu::testing {

// A real pseudo-terminal pair standing in for the modem cable. The program under test opens
// slavePath(); the test (or the simulated far end) reads and writes the master side.
class PtyPair {
public:
    PtyPair();  // raw mode on both sides, no echo
    ~PtyPair(); // closes both
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& slavePath() const { return slavePath_; }
    int masterFd() const { return master_; }
    // The slave side held open here: its input queue can be looked at and flushed from this side.
    int slaveFd() const { return slaveKeep_; }

    // Writes all bytes to the master side.
    void write(const std::string& bytes);
    // Reads what arrives on the master side until `total` has passed or `until` is found.
    std::string readFor(std::chrono::milliseconds total);
    std::string readUntil(const std::string& until, std::chrono::milliseconds limit);

private:
    int master_ = -1;
    int slaveKeep_ = -1; // held open so the master never sees a hang-up between openings of the slave
    std::string slavePath_;
};

} // namespace tarvu::testing
