#include "LinkState.h"

namespace tarvu {

void OutgoingSlot::queue(std::string text) {
    if (text.size() > capacity)
        text.resize(capacity);
    std::lock_guard lock(mutex_);
    text_ = std::move(text);
}

std::string OutgoingSlot::take() {
    std::lock_guard lock(mutex_);
    std::string out;
    out.swap(text_);
    return out;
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
}

} // namespace tarvu
