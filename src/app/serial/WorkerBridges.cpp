/*
 * LineBridge and BoxBridge carry the worker's line hand-offs and message boxes to the
 * user-interface thread through TerminalPane::runWaiting, which shows all queued text first and
 * blocks the worker until the handler returns. quietLine is the one call that does not wait: it
 * only hands the tail to the pane, whose tail handler runs when the batch holding it is shown.
 */
#include "WorkerBridges.h"

#include <optional>

#include "Prompter.h"
#include "TerminalPane.h"

namespace tarvu {

LineBridge::LineBridge(TerminalPane& pane, LineHandler onLine, std::function<void()> onNextMessage,
                       std::function<void(const std::string&)> onTail)
    : pane_(pane), onLine_(std::move(onLine)), onNextMessage_(std::move(onNextMessage)) {
    pane_.setTailHandler(std::move(onTail));
}

void LineBridge::quietLine(const std::string& lineTail) {
    pane_.keepTail(lineTail);
}

void LineBridge::lineReceived(const std::string& lastLine, const std::string& lineTail) {
    // Capturing by reference is sound because runWaiting returns only after the lambda has run.
    pane_.runWaiting([&] {
        if (onLine_)
            onLine_(lastLine, lineTail);
    });
}

void LineBridge::nextMessage() {
    pane_.runWaiting([&] {
        if (onNextMessage_)
            onNextMessage_();
    });
}

void BoxBridge::showMessage(const std::string& text, const std::string& title, Icon icon) {
    pane_.runWaiting([&] {
        std::optional<std::string> caption;
        if (!title.empty())
            caption = title;
        prompter_.message(text, caption, icon, Buttons::Ok);
    });
}

} // namespace tarvu
