#include <gtest/gtest.h>

#include "print/PrintLayout.h"

using tarvu::PrintDateTime;
using tarvu::PrintLayout;

TEST(PrintHeader, DateAndTwelveHourClock) {
    struct Case {
        PrintDateTime time;
        const char* tail;
    };
    const Case cases[] = {
        {{1993, 12, 7, 0, 5}, "12/7/93   12:05  A.M."},  {{2026, 12, 8, 12, 30}, "12/8/26   12:30  P.M."},
        {{2026, 12, 8, 13, 5}, "12/8/26   1:05  P.M."},  {{2000, 1, 1, 11, 59}, "1/1/00   11:59  A.M."},
        {{2005, 6, 30, 23, 0}, "6/30/05   11:00  P.M."}, {{1999, 10, 31, 1, 0}, "10/31/99   1:00  A.M."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tarvu::printHeader("C:\\MSG\\temp.msg", 3, c.time),
                  std::string("Tarvu   File Name  C:\\MSG\\temp.msg   Page  3   ") + c.tail);
    // Before any file dialog the name is empty; the spacing around it stays.
    EXPECT_EQ(tarvu::printHeader("", 12, {2026, 1, 2, 9, 7}), "Tarvu   File Name     Page  12   1/2/26   9:07  A.M.");
}

TEST(PrintLayout, SlotsPerPageAndPlacement) {
    PrintLayout layout(1000, 45); // 22 slots, whole part
    EXPECT_EQ(layout.linesPerPage(), 20);
    EXPECT_EQ(layout.textLinesPerPage(), 18u);
    EXPECT_EQ(layout.slotTop(1), 45);
    EXPECT_EQ(layout.slotTop(3), 135);
    // A page too short for its font still carries one line per page instead of stalling.
    EXPECT_EQ(PrintLayout(100, 45).textLinesPerPage(), 1u);
    EXPECT_EQ(PrintLayout(100, 0).lineHeight(), 1);
}

TEST(PrintLayout, PaginationBreaksAfterTheLastSlot) {
    const PrintLayout layout(1000, 100); // 8 slots, 6 text lines a page
    auto plan = [&](std::size_t lines) {
        std::vector<std::pair<std::size_t, std::size_t>> out;
        unsigned long n = 1;
        for (const auto& p : layout.paginate(lines)) {
            EXPECT_EQ(p.number, n++);
            out.emplace_back(p.firstLine, p.lineCount);
        }
        return out;
    };
    using P = std::vector<std::pair<std::size_t, std::size_t>>;
    EXPECT_EQ(plan(0), (P{{0, 0}}));
    EXPECT_EQ(plan(1), (P{{0, 1}}));
    EXPECT_EQ(plan(5), (P{{0, 5}}));
    EXPECT_EQ(plan(6), (P{{0, 6}, {6, 0}}));
    EXPECT_EQ(plan(7), (P{{0, 6}, {6, 1}}));
    EXPECT_EQ(plan(18), (P{{0, 6}, {6, 6}, {12, 6}, {18, 0}}));
    // More lines than a 16-bit count holds are all printed.
    const auto big = layout.paginate(70001);
    EXPECT_EQ(big.size(), 70001u / 6 + 1);
    EXPECT_EQ(big.back().firstLine + big.back().lineCount, 70001u);
}

TEST(PrintLine, CutAt127AndTabStops) {
    const std::string longLine(300, 'x');
    EXPECT_EQ(tarvu::cutPrintLine(longLine).size(), 127u);
    EXPECT_EQ(tarvu::cutPrintLine("short"), "short");

    // Every character 10 units wide, average width 10: stops every 80 units from the origin 96.
    auto width = [](std::string_view s) { return static_cast<int>(s.size()) * 10; };
    auto runs = tarvu::expandTabs("ab\tc\t\tdefghijkl\tz", 96, 10, width);
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0].x, 96);
    EXPECT_EQ(runs[0].text, "ab");
    EXPECT_EQ(runs[1].x, 176);
    EXPECT_EQ(runs[1].text, "c");
    EXPECT_EQ(runs[2].x, 336); // two tabs: 176+10 -> 256 -> 336
    EXPECT_EQ(runs[2].text, "defghijkl");
    EXPECT_EQ(runs[3].x, 496); // 336+90 = 426 -> 496
    // A tab exactly on a stop still moves on to the next one; a leading tab moves off the origin.
    runs = tarvu::expandTabs("\tabcdefgh\tx", 0, 10, width);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].x, 80);
    EXPECT_EQ(runs[1].x, 240);
    EXPECT_TRUE(tarvu::expandTabs("", 96, 10, width).empty());
}
