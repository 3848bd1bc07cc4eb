/*
 * Stands in for the pane, the line hand-off and the message boxes, keeping the pane as a string
 * with a selection and logging every call under one mutex. append() and lineReceived() record
 * first and call their hooks only after the lock is released; the mutex is not recursive, so a
 * hook that called back into this object while it was held would deadlock. showMessage() wakes
 * waitForBoxes() through the condition variable. The getters return copies taken under the lock.
 */
#include "RecordingWorkerHost.h"

#include <algorithm>

namespace tarvu::testing {

void RecordingWorkerHost::append(const std::string& text) {
    {
        std::lock_guard lock(mutex_);
        text_ += text;
        // Appended text puts the caret at the end, so a later insert lands after it.
        selStart_ = selEnd_ = text_.size();
        pieces_.push_back(text);
    }
    if (onAppend)
        onAppend(text);
}

void RecordingWorkerHost::lineReceived(const std::string& lastLine, const std::string& lineTail) {
    {
        std::lock_guard lock(mutex_);
        lines_.emplace_back(lastLine, lineTail);
    }
    if (onLine)
        onLine(lastLine, lineTail);
}

void RecordingWorkerHost::quietLine(const std::string&) {}

void RecordingWorkerHost::nextMessage() {
    std::lock_guard lock(mutex_);
    ++nextMessages_;
}

void RecordingWorkerHost::clearCommandLine() {
    std::lock_guard lock(mutex_);
    ++commandLineClears_;
}

std::size_t RecordingWorkerHost::selectionStart() {
    std::lock_guard lock(mutex_);
    return selStart_;
}

void RecordingWorkerHost::moveSelectionToEnd() {
    std::lock_guard lock(mutex_);
    selStart_ = selEnd_ = text_.size();
}

void RecordingWorkerHost::insert(const std::string& text) {
    std::lock_guard lock(mutex_);
    // Replaces the selection, or inserts at the caret when it is empty: "abcd" with selection 1..3
    // and "X" gives "aXd" with the caret at 2.
    text_.replace(selStart_, selEnd_ - selStart_, text);
    selStart_ = selEnd_ = selStart_ + text.size();
    pieces_.push_back(text);
    written_.push_back(text);
}

void RecordingWorkerHost::rewriteFromAnchor(std::size_t anchor, const std::string& text) {
    std::lock_guard lock(mutex_);
    // Like the pane: the selection runs from the anchor to the end of the current selection.
    std::size_t start = std::min(anchor, text_.size());
    // A selection ending before the anchor removes nothing. For example, "Got 10%" with anchor 4
    // and selection end 7 becomes "Got 20%" when given "20%".
    std::size_t end = std::max(start, selEnd_);
    text_.replace(start, end - start, text);
    selStart_ = selEnd_ = start + text.size();
    pieces_.push_back(text);
    written_.push_back(text);
}

void RecordingWorkerHost::showMessage(const std::string& text, const std::string& title, Icon icon) {
    std::lock_guard lock(mutex_);
    boxes_.push_back({text, title, icon});
    changed_.notify_all();
}

std::string RecordingWorkerHost::terminal() const {
    std::lock_guard lock(mutex_);
    return text_;
}

void RecordingWorkerHost::setTerminal(const std::string& text) {
    std::lock_guard lock(mutex_);
    text_ = text;
    selStart_ = selEnd_ = text_.size();
}

void RecordingWorkerHost::select(std::size_t start, std::size_t end) {
    std::lock_guard lock(mutex_);
    selStart_ = std::min(start, text_.size());
    // A reversed pair becomes an empty selection at start, and both ends stay within the text.
    selEnd_ = std::clamp(end, selStart_, text_.size());
}

std::vector<RecordingWorkerHost::Box> RecordingWorkerHost::boxes() const {
    std::lock_guard lock(mutex_);
    return boxes_;
}

std::vector<std::pair<std::string, std::string>> RecordingWorkerHost::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

std::vector<std::string> RecordingWorkerHost::pieces() const {
    std::lock_guard lock(mutex_);
    return pieces_;
}

int RecordingWorkerHost::nextMessages() const {
    std::lock_guard lock(mutex_);
    return nextMessages_;
}

int RecordingWorkerHost::commandLineClears() const {
    std::lock_guard lock(mutex_);
    return commandLineClears_;
}

std::vector<std::string> RecordingWorkerHost::written() const {
    std::lock_guard lock(mutex_);
    return written_;
}

bool RecordingWorkerHost::waitForBoxes(std::size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    // The predicate is checked before any wait, so boxes already shown return true at once; only
    // showMessage() notifies.
    return changed_.wait_for(lock, limit, [&] { return boxes_.size() >= count; });
}

} // namespace tarvu::testing
