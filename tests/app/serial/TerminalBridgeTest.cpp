/*
 * Checks TerminalBridge, which carries text and widget changes from a worker thread to a
 * QPlainTextEdit terminal and a QLineEdit command line. toWidgetText converts host text piece by
 * piece, with pendingCr carrying a trailing carriage return into the next piece so a split CRLF
 * still becomes one line break. BridgeRig runs calls on a thread of their own while
 * QTest::qWaitFor keeps the user-interface side serving them; the tests then check ordering, the
 * kept selection, anchored progress rewriting and message boxes.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <atomic>
#include <string>
#include <thread>

#include "ScriptedPrompter.h"
#include "serial/TerminalBridge.h"

namespace tarvu {
namespace {

using testing::ScriptedPrompter;

// Upper bound for the worker to finish while the user-interface side serves its calls.
constexpr int waitLimitMs = 20000;

TEST(TerminalBridge, ConvertsPaneTextToWidgetLines) {
    struct Case {
        std::string first, second;
        QString expected;
    };
    // Each case goes through in two pieces sharing one pendingCr flag; for a\r then \nb, the first
    // call holds back the \r and the second sees the \n, giving a\nb.
    const Case cases[] = {
        {"a\r\nb", "", "a\nb"}, {"a\rb", "", "ab"},                       // a lone carriage return shows nothing
        {"a\r", "\nb", "a\nb"},                                           // a line end split between two pieces
        {"a\r", "b", "ab"},     {"\xe9t\xe9\r\n", "", "\u00e9t\u00e9\n"}, // 8-bit text
    };
    for (const auto& c : cases) {
        bool pendingCr = false;
        QString got = TerminalBridge::toWidgetText(c.first, pendingCr);
        got += TerminalBridge::toWidgetText(c.second, pendingCr);
        EXPECT_EQ(got, c.expected) << c.first;
    }
}

struct BridgeRig {
    QPlainTextEdit terminal;
    QLineEdit commandLine;
    ScriptedPrompter prompter;
    int nextMessages = 0;
    // The last handler counts nextMessage calls; no fourth handler is given.
    TerminalBridge bridge{&terminal, &commandLine, prompter, {}, [this] { ++nextMessages; }};
    BridgeRig() { terminal.show(); }

    // Runs f as the worker would, on a thread of its own, serving the user-interface side meanwhile.
    template <class F> void fromWorker(F f) {
        std::atomic<bool> done{false};
        std::thread worker([&] {
            f();
            done = true;
        });
        // Processes events until the worker is done; the join comes before the assert so the
        // thread object is never destroyed while still joinable.
        const bool finished = QTest::qWaitFor([&] { return done.load(); }, waitLimitMs);
        worker.join();
        ASSERT_TRUE(finished);
    }
};

TEST(TerminalBridge, AppendedTextArrivesInOrderAndKeepsTheUsersSelection) {
    BridgeRig rig;
    rig.terminal.setPlainText("first line");
    QTextCursor selection = rig.terminal.textCursor();
    selection.setPosition(0);
    selection.setPosition(5, QTextCursor::KeepAnchor);
    rig.terminal.setTextCursor(selection);
    rig.fromWorker([&] {
        rig.bridge.appendTerminal("\r\n");
        for (int i = 0; i < 100; ++i)
            rig.bridge.appendTerminal("line " + std::to_string(i) + "\r\n");
        rig.bridge.nextMessage(); // a waiting call: everything before it is shown first
    });
    // The first line, 100 appended lines and the empty part after the last \n make 102 parts.
    const QStringList lines = rig.terminal.toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 102);
    EXPECT_EQ(lines[0], "first line");
    EXPECT_EQ(lines[100], "line 99");
    // The user's selection of the first five characters survives all the appends.
    EXPECT_EQ(rig.terminal.textCursor().selectedText(), "first");
    // One nextMessage call reached the handler, after every append was shown.
    EXPECT_EQ(rig.nextMessages, 1);
}

TEST(TerminalBridge, ProgressLineRewritesItselfFromItsAnchor) {
    BridgeRig rig;
    rig.commandLine.setText("3");
    rig.fromWorker([&] {
        rig.bridge.appendTerminal("Ready\r\n");
        rig.bridge.moveTerminalCaretToEnd();
        // Anchor taken at the end, after Ready\n; everything inserted past it is replaced by
        // rewriteFromAnchor.
        const std::size_t anchor = rig.bridge.terminalSelectionStart();
        rig.bridge.insertTerminal(" Block 1\r\n");
        rig.bridge.insertTerminal("retry\r\n");
        rig.bridge.rewriteFromAnchor(anchor, " Block 2\r\n");
        rig.bridge.clearCommandLine();
        rig.bridge.showMessage("Download Complete", "Download", Icon::Warning);
    });
    // Both inserted lines are gone, replaced by the rewritten one.
    EXPECT_EQ(rig.terminal.toPlainText(), "Ready\n Block 2\n");
    EXPECT_TRUE(rig.commandLine.text().isEmpty());
    ASSERT_EQ(rig.prompter.boxes.size(), 1u);
    EXPECT_EQ(rig.prompter.boxes[0].title, std::optional<std::string>("Download"));
}

} // namespace
} // namespace tarvu
