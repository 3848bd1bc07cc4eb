#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "serial/LineHandOff.h"
#include "serial/MessageBoxes.h"
#include "serial/PaneText.h"

namespace tarvu::testing {

// The worker's pane, hand-off and boxes in one: keeps TerminalView as a text with a selection, so that
// inserts and progress rewrites land where they would in the pane, and records every piece written, box and
// hand-off. Calls come from whichever thread runs the worker; the hooks run there, outside the lock.
class RecordingWorkerHost : public PaneText, public LineHandOff, public MessageBoxes {
public:
    struct Box {
        std::string text;
        std::string title;
        Icon icon;
    };

    // Called with each line handed over to wait for the interpreter, after it is recorded, on the worker's
    // thread (a fuzz target puts the line interpreter here).
    std::function<void(const std::string& lastLine, const std::string& lineTail)> onLine;
    std::function<void(const std::string& text)> onAppend; // after each append() is recorded

    void append(const std::string& text) override;
    void lineReceived(const std::string& lastLine, const std::string& lineTail) override;
    void quietLine(const std::string& lineTail) override;
    void nextMessage() override;
    void clearCommandLine() override;
    std::size_t selectionStart() override;
    void moveSelectionToEnd() override;
    void insert(const std::string& text) override;
    void rewriteFromAnchor(std::size_t anchor, const std::string& text) override;
    void showMessage(const std::string& text, const std::string& title, Icon icon) override;

    // The pane as the user would see it, and its selection.
    std::string terminal() const;
    void setTerminal(const std::string& text); // caret at the end
    void select(std::size_t start, std::size_t end);
    std::vector<Box> boxes() const;
    // The lines handed over to wait for the interpreter: (LastLine, LineTail).
    std::vector<std::pair<std::string, std::string>> lines() const;
    // Every text appended, inserted or rewritten, in order, one piece a call.
    std::vector<std::string> pieces() const;
    // Every text inserted or rewritten, in order (progress rewrites sweep inserts out of the pane).
    std::vector<std::string> written() const;
    int nextMessages() const;
    int commandLineClears() const;

    // Waits until `count` boxes have been shown; false when the limit passed first.
    bool waitForBoxes(std::size_t count, std::chrono::milliseconds limit) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::string text_;
    std::size_t selStart_ = 0;
    std::size_t selEnd_ = 0;
    std::vector<Box> boxes_;
    std::vector<std::pair<std::string, std::string>> lines_;
    std::vector<std::string> pieces_;
    std::vector<std::string> written_;
    int nextMessages_ = 0;
    int commandLineClears_ = 0;
};

} // namespace tarvu::testing
