#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "TerminalSpeech.h"
#include "Timing.h"
#include "serial/LinkState.h"

namespace tarvu::testing {
namespace {

class TerminalSpeechTest : public ::testing::Test {
protected:
    void TearDown() override { resetTiming(); }
    // As the worker's hand-over appends host text, and as a transfer rewrites its progress line from its anchor.
    void append(const QString& text) {
        QTextCursor end(pane.document());
        end.movePosition(QTextCursor::End);
        end.insertText(text);
    }
    void rewrite(int anchor, const QString& line) {
        QTextCursor cursor(pane.document());
        cursor.setPosition(anchor);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.insertText(line);
    }

    QPlainTextEdit pane;
    LinkState link;
    bool wanted = true;
    QStringList said;
    TerminalSpeech speech{&pane, link, [this] { return wanted; }, [this](const QString& text) { said << text; }};
};

TEST_F(TerminalSpeechTest, HostTextIsSaidInBatchesOnceQuietAndOnlyWhileWanted) {
    timing().hostTextQuietMs = 50;
    append("MAIN Menu:\n");
    append("MAIL    FORUM\n");
    pane.setPlainText("an opened capture\n"); // not the host's, nor the user's typing below
    pane.textCursor().insertText("typed");
    QTest::qWait(200);
    wanted = false; // reading elsewhere: kept for the repeat key only
    append("More?");
    QTest::qWait(200);
    speech.repeat();
    EXPECT_EQ(said, (QStringList{"MAIN Menu:\nMAIL    FORUM", "More?"}));
}

TEST_F(TerminalSpeechTest, TransferProgressIsSaidAtAPaceNotEveryBlock) {
    append("Sending File /tmp/f  12800 Bytes  101 Blocks\n");
    link.uploadPending = true;
    const int anchor = pane.document()->characterCount() - 1;
    for (int block = 2; block <= 100; ++block)
        rewrite(anchor, QStringLiteral("Recieved ACK.  Sending block %1. Checksum 0, Retries 0.\n").arg(block));
    ASSERT_EQ(said.size(), 10); // every tenth, from the start
    EXPECT_EQ(said.first(), "Uploaded 0 percent");
    EXPECT_EQ(said.last(), "Uploaded 90 percent");

    link.uploadPending = false;
    link.downloadPending = true;
    said.clear();
    timing().downloadSpeechMs = 60000; // the size is unknown: by time only
    for (int block = 1; block <= 100; ++block)
        rewrite(anchor, QStringLiteral(" Have Received Block Number %1,  Checksum 0,  Retries 0\n").arg(block));
    append("Retry because of improper checksum = 1\n");
    timing().downloadSpeechMs = 0;
    rewrite(anchor, " Have Received Block Number 101,  Checksum 0,  Retries 1\n");
    EXPECT_EQ(said, (QStringList{"Received 1 block", "Received 101 blocks"}));
}

} // namespace
} // namespace tarvu::testing
