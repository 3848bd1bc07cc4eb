#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <atomic>
#include <string>
#include <thread>

#include "ScriptedPrompter.h"
#include "serial/HostText.h"
#include "serial/TerminalPane.h"
#include "serial/WorkerBridges.h"

namespace tarvu {
namespace {

using testing::ScriptedPrompter;

constexpr int waitLimitMs = 20000;

TEST(TerminalPane, ConvertsHostTextToWidgetLines) {
    struct Case {
        std::string first, second;
        QString expected;
    };
    const Case cases[] = {
        {"a\r\nb", "", "a\nb"}, {"a\rb", "", "ab"},                       // a lone carriage return shows nothing
        {"a\r", "\nb", "a\nb"},                                           // a line end split between two pieces
        {"a\r", "b", "ab"},     {"\xe9t\xe9\r\n", "", "\u00e9t\u00e9\n"}, // 8-bit text
    };
    for (const auto& c : cases) {
        bool pendingCr = false;
        QString got = HostText::toWidget(c.first, pendingCr);
        got += HostText::toWidget(c.second, pendingCr);
        EXPECT_EQ(got, c.expected) << c.first;
    }
}

struct BridgeRig {
    QPlainTextEdit terminal;
    QLineEdit commandLine;
    ScriptedPrompter prompter;
    int nextMessages = 0;
    TerminalPane pane{&terminal, &commandLine};
    LineBridge bridge{pane, {}, [this] { ++nextMessages; }};
    BoxBridge boxes{pane, prompter};
    BridgeRig() { terminal.show(); }

    // Runs f as the worker would, on a thread of its own, serving the user-interface side meanwhile.
    template <class F> void fromWorker(F f) {
        std::atomic<bool> done{false};
        std::thread worker([&] {
            f();
            done = true;
        });
        const bool finished = QTest::qWaitFor([&] { return done.load(); }, waitLimitMs);
        worker.join();
        ASSERT_TRUE(finished);
    }
};

TEST(TerminalPane, HostTextMovesTheSelectionToTheEndWhereTheProgressThenStarts) {
    // A selection the user left in a buffered pane: later host text moves it to the end, as every append
    // does, so a transfer's progress starts after the text and sweeps none of it away.
    BridgeRig rig;
    rig.terminal.setPlainText("one\ntwo\n");
    QTextCursor selection = rig.terminal.textCursor();
    selection.setPosition(4);
    selection.setPosition(7, QTextCursor::KeepAnchor);
    rig.terminal.setTextCursor(selection);
    rig.fromWorker([&] {
        for (int i = 0; i < 100; ++i)
            rig.pane.append("line " + std::to_string(i) + "\r\n");
        const std::size_t anchor = rig.pane.selectionStart();
        rig.pane.rewriteFromAnchor(anchor, " Have Received Block Number 1\r\n");
        rig.pane.rewriteFromAnchor(anchor, " Have Received Block Number 2\r\n");
        rig.bridge.nextMessage(); // a waiting call: everything before it is shown first
    });
    const QStringList lines = rig.terminal.toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 104);
    EXPECT_EQ(lines[1].toStdString(), "two");
    EXPECT_EQ(lines[101].toStdString(), "line 99");
    EXPECT_EQ(lines[102].toStdString(), " Have Received Block Number 2");
    EXPECT_FALSE(rig.terminal.textCursor().hasSelection());
    EXPECT_EQ(rig.nextMessages, 1);
}

TEST(TerminalPane, ProgressLineRewritesItselfFromItsAnchor) {
    BridgeRig rig;
    rig.commandLine.setText("3");
    rig.fromWorker([&] {
        rig.pane.append("Ready\r\n");
        rig.pane.moveSelectionToEnd();
        const std::size_t anchor = rig.pane.selectionStart();
        rig.pane.insert(" Block 1\r\n");
        rig.pane.insert("retry\r\n");
        rig.pane.rewriteFromAnchor(anchor, " Block 2\r\n");
        rig.pane.clearCommandLine();
        rig.boxes.showMessage("Download Complete", "Download", Icon::Warning);
    });
    EXPECT_EQ(rig.terminal.toPlainText(), "Ready\n Block 2\n");
    EXPECT_TRUE(rig.commandLine.text().isEmpty());
    ASSERT_EQ(rig.prompter.boxes.size(), 1u);
    EXPECT_EQ(rig.prompter.boxes[0].title, std::optional<std::string>("Download"));
}

} // namespace
} // namespace tarvu
