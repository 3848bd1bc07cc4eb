#pragma once

#include <functional>
#include <string>

#include "serial/LineHandOff.h"
#include "serial/MessageBoxes.h"

namespace tarvu {

class Prompter;
class TerminalPane;

// LineReceived and NextMessage, carried from the worker to the user-interface thread, each after the pane
// shows everything the worker wrote before it. Both wait, as the worker's loop expects.
class LineBridge : public LineHandOff {
public:
    using LineHandler = std::function<void(const std::string& lastLine, const std::string& lineTail)>;

    // The handlers run on the user-interface thread; onTail keeps the tail of a quiet line once the pane
    // shows it. Must outlive the worker thread.
    LineBridge(TerminalPane& pane, LineHandler onLine, std::function<void()> onNextMessage,
               std::function<void(const std::string&)> onTail = {});

    void lineReceived(const std::string& lastLine, const std::string& lineTail) override;
    void quietLine(const std::string& lineTail) override;
    void nextMessage() override;

private:
    TerminalPane& pane_;
    LineHandler onLine_;
    std::function<void()> onNextMessage_;
};

// The worker's message boxes, shown through the user-interface thread's prompter after the pane shows
// everything the worker wrote before. Waits until the box is closed.
class BoxBridge : public MessageBoxes {
public:
    BoxBridge(TerminalPane& pane, Prompter& prompter) : pane_(pane), prompter_(prompter) {}

    void showMessage(const std::string& text, const std::string& title, Icon icon) override;

private:
    TerminalPane& pane_;
    Prompter& prompter_;
};

} // namespace tarvu
