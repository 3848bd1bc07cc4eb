/*
 * Test double for the worker's output side: it records every pane append, line hand-over,
 * next-message call, command-line clear and message box in public fields that tests read directly.
 * Optional hooks let a test act in the middle of a call.
 */
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "serial/LineHandOff.h"
#include "serial/MessageBoxes.h"
#include "serial/PaneText.h"

namespace tarvu::testing {

// Records what the worker shows and hands over. Calls come from whichever thread runs the worker.
class RecordingHost : public PaneText, public LineHandOff, public MessageBoxes {
public:
    std::vector<std::string> appended;                      // each append() piece
    std::vector<std::pair<std::string, std::string>> lines; // (LastLine, LineTail)
    // Holds only the tail of each quiet line.
    std::vector<std::string> quietTails;                    // lines handed over without waiting
    int nextMessages = 0;
    int commandLineClears = 0;
    // Only the text of each box is kept; title and icon are dropped.
    std::vector<std::string> boxes;
    std::function<void(const std::string&)> onAppend; // optional hook
    std::function<void()> onNextMessage;              // optional hook

    // Joins the pieces in arrival order, including those from insert() and rewriteFromAnchor().
    std::string shown() const {
        std::string all;
        for (const auto& piece : appended)
            all += piece;
        return all;
    }

    void append(const std::string& text) override {
        appended.push_back(text);
        // The hook runs after the piece is stored, so it already sees the piece in appended.
        if (onAppend)
            onAppend(text);
    }
    void lineReceived(const std::string& lastLine, const std::string& lineTail) override {
        lines.emplace_back(lastLine, lineTail);
    }
    void quietLine(const std::string& lineTail) override { quietTails.push_back(lineTail); }
    void nextMessage() override {
        ++nextMessages;
        if (onNextMessage)
            onNextMessage();
    }
    void clearCommandLine() override { ++commandLineClears; }
    // The selection always reports 0, and moving it does nothing.
    std::size_t selectionStart() override { return 0; }
    void moveSelectionToEnd() override {}
    void insert(const std::string& text) override { appended.push_back(text); }
    // The anchor is ignored; the rewritten text is simply recorded as one more piece.
    void rewriteFromAnchor(std::size_t, const std::string& text) override { appended.push_back(text); }
    void showMessage(const std::string& text, const std::string&, Icon) override { boxes.push_back(text); }
};

} // namespace tarvu::testing
