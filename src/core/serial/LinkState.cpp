/*
 * Each method holds the slot's mutex for its whole effect, so a reader sees either the old text
 * and follow-up or the new pair, never a mix. Texts are cut to capacity before the lock is taken,
 * which keeps the lock short.
 */
#include "LinkState.h"

namespace tarvu {

void OutgoingSlot::queue(std::string text) {
    if (text.size() > capacity)
        text.resize(capacity);
    std::lock_guard lock(mutex_);
    text_ = std::move(text);
    // Dropping the follow-up keeps one left by an earlier queueWithFollowUp from going out after
    // this new text.
    followUp_.clear();
    followUpDelayMs_ = 0;
}

void OutgoingSlot::queueWithFollowUp(std::string first, int delayMs, std::string second) {
    if (first.size() > capacity)
        first.resize(capacity);
    if (second.size() > capacity)
        second.resize(capacity);
    std::lock_guard lock(mutex_);
    text_ = std::move(first);
    followUpDelayMs_ = delayMs;
    followUp_ = std::move(second);
}

OutgoingSlot::Pending OutgoingSlot::takePending() {
    std::lock_guard lock(mutex_);
    Pending p{std::move(text_), followUpDelayMs_, std::move(followUp_)};
    // The moved-from strings are valid but in an unspecified state, so they are cleared explicitly
    // to leave the slot empty.
    text_.clear();
    followUp_.clear();
    followUpDelayMs_ = 0;
    return p;
}

std::string OutgoingSlot::peek() const {
    std::lock_guard lock(mutex_);
    return text_;
}

bool OutgoingSlot::empty() const {
    std::lock_guard lock(mutex_);
    return text_.empty();
}

void OutgoingSlot::clear() {
    std::lock_guard lock(mutex_);
    text_.clear();
    followUp_.clear();
    followUpDelayMs_ = 0;
}

} // namespace tarvu
