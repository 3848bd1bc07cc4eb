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

    // As the worker's hand-over appends host text, and as a transfer rewrites its progress line.
    void append(const QString& text) {
        QTextCursor end(pane.document());
        end.movePosition(QTextCursor::End);
        end.insertText(text);
    }
    void rewrite(const QString& line) {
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
    int anchor = 0;
};

TEST_F(TerminalSpeechTest, HostTextIsSaidInBatchesOnceQuietAndOnlyWhileWanted) {
    timing().hostTextQuietMs = 50;
    append("MAIN Menu:\n");
    append("MAIL    FORUM\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !said.isEmpty(); }));
    QTest::qWait(150);
    EXPECT_EQ(said, QStringList{"MAIN Menu:\nMAIL    FORUM"});

    // A file opened into the pane and the user's own typing in it are not the host's.
    pane.setPlainText("an opened capture\n");
    pane.textCursor().insertText("typed");
    wanted = false; // the user is reading elsewhere: kept for the repeat key, not said
    append("More?");
    QTest::qWait(200);
    EXPECT_EQ(said.size(), 1);
    speech.repeat();
    EXPECT_EQ(said.last(), "More?");
}

TEST_F(TerminalSpeechTest, TransferProgressIsSaidAtAPaceNotEveryBlock) {
    timing().hostTextQuietMs = 10000; // host text stays out of the way
    append("Sending File /tmp/f  12800 Bytes  101 Blocks\n");
    link.uploadPending = true;
    anchor = pane.document()->characterCount() - 1;
    append("Recieved NAK.  Sending block 1.\n");
    for (int block = 2; block <= 100; ++block)
        rewrite(QStringLiteral("Recieved ACK.  Sending block %1. Checksum 0, Retries 0.\n").arg(block));
    ASSERT_EQ(said.size(), 10); // every tenth, from the start
    EXPECT_EQ(said.first(), "Uploaded 0 percent");
    EXPECT_EQ(said.last(), "Uploaded 90 percent");

    link.uploadPending = false;
    link.downloadPending = true;
    said.clear();
    timing().downloadSpeechMs = 60000;
    anchor = pane.document()->characterCount() - 1;
    for (int block = 1; block <= 100; ++block)
        rewrite(QStringLiteral(" Have Received Block Number %1,  Checksum 0,  Retries 0\n").arg(block));
    append("Retry because of improper checksum = 1\n");
    timing().downloadSpeechMs = 0; // the size is unknown: by time only
    rewrite(" Have Received Block Number 101,  Checksum 0,  Retries 1\n");
    EXPECT_EQ(said, (QStringList{"Received 1 block", "Received 101 blocks"}));
}

} // namespace
} // namespace tarvu::testing
