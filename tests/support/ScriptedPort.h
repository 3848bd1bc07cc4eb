#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "serial/Port.h"

namespace tarvu::testing {

// A serial line in memory, for tests, fuzz targets and benchmarks. It serves a script of incoming bytes,
// records every byte written, and keeps a fake clock: a read that cannot be filled waits out its whole
// time-out by moving the clock forward, at once. Nothing here sleeps, and one thread drives it.
//
// The script is a stream of bytes with quiet spells in it. A read takes the bytes that have come, up to
// the next quiet spell; when that is fewer than it asked for, the read times out there (n * readMultiplier
// + readConstant ms pass on the clock) and the spell is used up. Once the script is used up the far end is
// silent: every read times out. A read that is filled takes no time.
class ScriptedPort : public Port {
public:
    ScriptedPort() = default;
    explicit ScriptedPort(const TimeoutRecord& timeouts) : timeouts_(timeouts) {}

    // Bytes that come after whatever is scripted already.
    void arrive(std::string_view bytes);
    void arrive(const std::uint8_t* bytes, std::size_t n);
    // A quiet spell after whatever is scripted already: the read that reaches it times out.
    void quiet();

    // Called after every write with the bytes written, so that a test can play the far end and script its
    // answer. It may call arrive() and quiet().
    std::function<void(std::string_view written)> onWrite;

    // A port that could not be opened: reads bring nothing at once, without taking time; writes are lost.
    void setOpen(bool open) { open_ = open; }

    bool isOpen() const override { return open_; }
    std::size_t read(std::uint8_t* buffer, std::size_t n) override;
    std::size_t write(const std::uint8_t* data, std::size_t n) override;
    void setTimeouts(const TimeoutRecord& timeouts) override;
    TimeoutRecord timeouts() const override { return timeouts_; }
    // Discards the bytes that have come and not been read, that is up to the next quiet spell.
    void purgeReceive() override;

    // Everything written, in order.
    const std::string& written() const { return written_; }
    std::string takeWritten();
    // The fake clock, in milliseconds since the port was made.
    std::uint64_t nowMs() const { return nowMs_; }
    // Reads that timed out, and scripted bytes not read yet (quiet spells aside).
    std::size_t timedOutReads() const { return timedOutReads_; }
    std::size_t unread() const { return script_.size() - readPos_; }
    // Every record applied, in order, and how many purges there were.
    const std::vector<TimeoutRecord>& appliedTimeouts() const { return applied_; }
    int purgeCount() const { return purges_; }

private:
    std::size_t nextQuiet() const; // offset in script_ of the next quiet spell, or its size

    TimeoutRecord timeouts_;
    bool open_ = true;
    std::string script_;
    std::size_t readPos_ = 0;
    std::deque<std::size_t> quietAt_; // offsets into script_, ascending
    std::string written_;
    std::uint64_t nowMs_ = 0;
    std::size_t timedOutReads_ = 0;
    std::vector<TimeoutRecord> applied_;
    int purges_ = 0;
};

} // namespace tarvu::testing
