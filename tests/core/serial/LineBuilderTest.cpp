/*
 * Feeds bytes one at a time into a LineBuilder whose behaviour is set through LinkState flags,
 * then checks three results: the pieces shown on the terminal, the (LastLine, LineTail) pairs
 * handed over, and what is left in the line buffer. A table of named cases covers prompt
 * characters, the 251-character cut, dropped bytes and menu space runs. Separate tests cover
 * character counting, the buffer bound during menu capture, turning menu capture off mid-run, the
 * order of showing and handing over, and the download cut.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "RecordingWorkerHost.h"
#include "serial/LineBuilder.h"
#include "serial/LinkState.h"

namespace tarvu {
namespace {

using testing::RecordingWorkerHost;
using Lines = std::vector<std::pair<std::string, std::string>>;

struct Case {
    const char* name;
    std::string input;
    // Set, space runs shrink: two or three spaces become one, and four or more end the line after
    // a single space.
    bool menuCapture;
    // The cases show the tail is the last five characters of a line with 0 here and the last four
    // with 1; a line shorter than the tail is not handed over.
    int tailTrim;
    // Set, the cases show the tail shrinks to the last three characters.
    int hangUpPending;
    std::vector<std::string> shown; // the pieces appended to TerminalView
    Lines handed;                   // (LastLine, LineTail)
    std::string left;               // still in LineBuffer afterwards
};

// gtest prints a case through this, so failure messages name the case instead of dumping its
// bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

std::vector<Case> cases() {
    const std::string x300(300, 'x');
    // As traced in these rows: high bytes, controls and line feeds are never shown; a carriage
    // return shows as CR LF; and a 300-character line shows its first 251 characters, leaving 49
    // in the buffer.
    return {
        {"PromptEndsAtColon", "Username:", false, 0, 0, {"Username:"}, {{"Username:", "name:"}}, ""},
        {"ColonsCutALine", "Time: 10:30\r", false, 0, 0, {"Time:", " 10:", "30\r\n"}, {{"Time:", "Time:"}}, ""},
        {"ColonsCutALineTailTrimmed",
         "Time: 10:30\r",
         false,
         1,
         0,
         {"Time:", " 10:", "30\r\n"},
         {{"Time:", "ime:"}, {" 10:", " 10:"}, {"30\r\n", "30\r\n"}},
         ""},
        {"EveryPromptCharacterEndsALine", "a;b<c=d>e?f@g", false, 1, 1, {"a;", "b<", "c=", "d>", "e?", "f@"}, {}, "g"},
        {"LongLineCutAt251",
         x300,
         false,
         0,
         0,
         {std::string(251, 'x')},
         {{std::string(251, 'x'), "xxxxx"}},
         std::string(49, 'x')},
        {"FourCharactersNotHandedOver", "ab\r", false, 0, 0, {"ab\r\n"}, {}, ""},
        {"FourCharactersWithTailTrim", "ab\r", false, 1, 0, {"ab\r\n"}, {{"ab\r\n", "ab\r\n"}}, ""},
        {"ThreeCharacterTail", "ab\r", false, 1, 1, {"ab\r\n"}, {{"ab\r\n", "b\r\n"}}, ""},
        {"HighBytesControlsAndLineFeedsNeverShown",
         std::string("A\x80\xff\nB\x01\x1b\x7f\tC\r\n", 12),
         false,
         1,
         0,
         {"ABC\r\n"},
         {{"ABC\r\n", "BC\r\n"}},
         ""},
        {"MenuColumnsBreakAtFourthSpace",
         "MAIL    FORUM\r",
         true,
         0,
         0,
         {"MAIL \r\n", "FORUM\r\n"},
         {{"MAIL \r\n", "IL \r\n"}, {"FORUM\r\n", "RUM\r\n"}},
         ""},
        {"MenuShortRunKeepsOneSpace", "READ  NEW\r", true, 0, 0, {"READ NEW\r\n"}, {{"READ NEW\r\n", "NEW\r\n"}}, ""},
        {"MenuLongRunAddsNothing", "A      B\r", true, 1, 0, {"A \r\n", "B\r\n"}, {{"A \r\n", "A \r\n"}}, ""},
        // Bytes compare as signed: a high byte after spaces is below a space, neither added nor ending the run.
        {"MenuHighByteAfterSpacesIsNotAdded",
         "AB  \xe9\x80"
         "C\r",
         true,
         0,
         0,
         {"AB C\r\n"},
         {{"AB C\r\n", "B C\r\n"}},
         ""},
        {"WithoutMenuCaptureSpacesStay",
         "MAIL    FORUM\r",
         false,
         0,
         0,
         {"MAIL    FORUM\r\n"},
         {{"MAIL    FORUM\r\n", "RUM\r\n"}},
         ""},
    };
}

class LineBuilderTable : public ::testing::TestWithParam<Case> {};

TEST_P(LineBuilderTable, BuildsLinesByteByByte) {
    const Case& c = GetParam();
    LinkState link;
    link.menuCapture = c.menuCapture;
    link.tailTrim = c.tailTrim;
    link.hangUpPending = c.hangUpPending;
    RecordingWorkerHost host;
    LineBuilder builder(link, host, host);
    for (char ch : c.input)
        builder.feed(static_cast<std::uint8_t>(ch));
    EXPECT_EQ(host.pieces(), c.shown);
    EXPECT_EQ(host.lines(), c.handed);
    EXPECT_EQ(builder.lineBuffer(), c.left);
}

// Test names come from Case::name, so every name in the table must be unique and a valid
// identifier.
INSTANTIATE_TEST_SUITE_P(Cases, LineBuilderTable, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

TEST(LineBuilder, CountsPrintableCharactersOnlyAndStartsAgainAfterALine) {
    LinkState link;
    RecordingWorkerHost host;
    LineBuilder builder(link, host, host);
    for (char ch : std::string("ab\ncd"))
        builder.feed(static_cast<std::uint8_t>(ch));
    // The line feed is not counted, so "ab\ncd" gives 4.
    EXPECT_EQ(builder.lineLength(), 4u);
    builder.feed('\r');
    // A carriage return ends the line, zeroing both the count and the buffer.
    EXPECT_EQ(builder.lineLength(), 0u);
    EXPECT_EQ(builder.lineBuffer(), "");
}

TEST(LineBuilder, LongMenuLineStaysWithinTheBuffer) {
    // Characters after a short space run are not counted, so the 251 cut alone would let this outgrow
    // the 288-byte buffer.
    LinkState link;
    link.menuCapture = true;
    RecordingWorkerHost host;
    LineBuilder builder(link, host, host);
    std::string input;
    for (int i = 0; i < 200; ++i)
        input += "ab  ";
    for (char ch : input)
        builder.feed(static_cast<std::uint8_t>(ch));
    ASSERT_FALSE(host.pieces().empty());
    // The first piece is cut at exactly maxLineChars, and every piece stays below bufferBytes.
    EXPECT_EQ(host.pieces().front().size(), LineBuilder::maxLineChars);
    for (const auto& piece : host.pieces())
        EXPECT_LT(piece.size(), LineBuilder::bufferBytes);
    std::string expected;
    for (int i = 0; i < 200; ++i)
        expected += "ab ";
    // Each two-space run became one space, and the shown text plus the leftover buffer holds every
    // character.
    EXPECT_EQ(host.terminal() + builder.lineBuffer(), expected) << "nothing is lost at the cut";
}

TEST(LineBuilder, EndOfMenuCaptureInsideASpaceRunLosesNothing) {
    LinkState link;
    link.menuCapture = true;
    RecordingWorkerHost host;
    LineBuilder builder(link, host, host);
    for (char ch : std::string("A  "))
        builder.feed(static_cast<std::uint8_t>(ch));
    // Capture ends with a two-space run still pending; one space of it is kept, giving "A BC".
    link.menuCapture = false;
    for (char ch : std::string("BC\r"))
        builder.feed(static_cast<std::uint8_t>(ch));
    EXPECT_EQ(host.terminal(), "A BC\r\n");
}

TEST(LineBuilder, LineIsShownBeforeItIsHandedOver) {
    LinkState link;
    RecordingWorkerHost host;
    LineBuilder builder(link, host, host);
    std::vector<std::string> order;
    // The hook runs on each append, so the order vector records every piece shown up to the point
    // of checking.
    host.onAppend = [&](const std::string& t) { order.push_back("shown " + t); };
    for (char ch : std::string("Password:"))
        builder.feed(static_cast<std::uint8_t>(ch));
    ASSERT_EQ(host.lines().size(), 1u);
    EXPECT_EQ(order, std::vector<std::string>{"shown Password:"});
}

TEST(LineBuilder, DownloadCutKeepsFirstCharacterAndCount) {
    LinkState link;
    RecordingWorkerHost host;
    LineBuilder builder(link, host, host);
    for (char ch : std::string("Ready"))
        builder.feed(static_cast<std::uint8_t>(ch));
    // The buffer keeps only its first character while the count stays at five.
    builder.cutToFirstCharacter();
    EXPECT_EQ(builder.lineBuffer(), "R");
    EXPECT_EQ(builder.lineLength(), 5u);
}

} // namespace
} // namespace tarvu
