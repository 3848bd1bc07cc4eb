/*
 * Keeps incoming bytes in script_, with readPos_ marking what has been read and quietAt_ marking
 * the spells. read() serves bytes up to the next spell. A short read advances nowMs_ by its whole
 * time-out and uses up a spell that lies exactly at the read position. write() logs the bytes and
 * calls onWrite, which may script the answer before the next read.
 */
#include "ScriptedPort.h"

#include <algorithm>
#include <cstring>

namespace tarvu::testing {

void ScriptedPort::arrive(std::string_view bytes) {
    // Bytes already read are dropped now and then, so that a long script (a benchmark's) stays small.
    if (readPos_ > 65536 && readPos_ * 2 > script_.size()) {
        script_.erase(0, readPos_);
        for (std::size_t& at : quietAt_)
            at -= readPos_;
        readPos_ = 0;
    }
    script_.append(bytes);
}

void ScriptedPort::arrive(const std::uint8_t* bytes, std::size_t n) {
    arrive(std::string_view(reinterpret_cast<const char*>(bytes), n));
}

void ScriptedPort::quiet() {
    quietAt_.push_back(script_.size());
}

std::size_t ScriptedPort::nextQuiet() const {
    return quietAt_.empty() ? script_.size() : quietAt_.front();
}

std::size_t ScriptedPort::read(std::uint8_t* buffer, std::size_t n) {
    if (!open_ || n == 0)
        return 0;
    // Script of 10 bytes with a spell at 6, readPos_ 0 and n = 8: got is 6, the read times out and
    // uses up the spell, and the next read can reach the last 4.
    const std::size_t got = std::min(n, nextQuiet() - readPos_);
    if (got > 0)
        std::memcpy(buffer, script_.data() + readPos_, got);
    readPos_ += got;
    if (got == n)
        return got;
    // Not filled: the read waits out its time-out, and a quiet spell waiting here is over.
    nowMs_ += static_cast<std::uint64_t>(n) * timeouts_.readMultiplier + timeouts_.readConstant;
    ++timedOutReads_;
    // A read that stops at the script's end with no spell there removes nothing.
    if (!quietAt_.empty() && quietAt_.front() == readPos_)
        quietAt_.pop_front();
    return got;
}

std::size_t ScriptedPort::write(const std::uint8_t* data, std::size_t n) {
    if (!open_)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data), n);
    written_.append(bytes);
    if (onWrite)
        onWrite(bytes);
    return n;
}

void ScriptedPort::setTimeouts(const TimeoutRecord& timeouts) {
    timeouts_ = timeouts;
    applied_.push_back(timeouts);
}

void ScriptedPort::purgeReceive() {
    // The purge stops at the next spell; bytes after it count as not yet arrived.
    readPos_ = nextQuiet();
    ++purges_;
}

std::string ScriptedPort::takeWritten() {
    std::string out;
    out.swap(written_);
    return out;
}

} // namespace tarvu::testing
