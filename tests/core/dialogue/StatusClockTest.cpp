/*
 * Checks StatusClock, whose tick takes the dialogue state and the current hour and minute and
 * returns the status text: while offline the time of day on a twelve-hour dial with A or P, while
 * logged in a connect counter that advances one second per tick. A login in progress shows the
 * time and zeroes the counters, while logging off keeps them. description turns the shown text
 * into words that change at most once a minute.
 */
#include <gtest/gtest.h>

#include <set>

#include "dialogue/StatusClock.h"

namespace tarvu {
namespace {

TEST(StatusClock, TimeOfDayOnATwelveHourDial) {
    struct Case {
        int hour, minute;
        const char* shown;
    };
    // Hour 0 shows as 12 with A and hour 12 as 12 with P; hours 13 to 23 lose 12, so 13:30 gives
    // 1:30P, and minutes always take two digits.
    const Case cases[] = {
        {0, 0, "12:00A"},   {0, 30, "12:30A"}, {0, 59, "12:59A"},  {1, 5, "1:05A"},   {9, 5, "9:05A"},
        {11, 59, "11:59A"}, {12, 0, "12:00P"}, {12, 30, "12:30P"}, {13, 30, "1:30P"}, {23, 59, "11:59P"},
    };
    StatusClock clock;
    DialogueState offline;
    for (const Case& c : cases)
        EXPECT_EQ(clock.tick(offline, c.hour, c.minute), c.shown) << c.hour << ":" << c.minute;
}

TEST(StatusClock, ConnectTimeRollsSecondsIntoMinutes) {
    StatusClock clock;
    DialogueState state;
    state.loggedIn = true;
    std::vector<std::string> shown;
    // Each logged-in tick adds one second; the sixtieth tick rolls 59 seconds over into 1:00.
    for (int i = 0; i < 61; ++i)
        shown.push_back(clock.tick(state, 13, 0));
    EXPECT_EQ(shown[0], ">0:01");
    EXPECT_EQ(shown[8], ">0:09");
    EXPECT_EQ(shown[9], ">0:10");
    EXPECT_EQ(shown[58], ">0:59");
    EXPECT_EQ(shown[59], ">1:00");
    EXPECT_EQ(shown[60], ">1:01");

    // Minutes are not folded into hours.
    for (int i = 0; i < 60 * 60; ++i)
        clock.tick(state, 13, 0);
    // 61 ticks, then 3600, then this one make 3662 seconds: 61 minutes and 2 seconds.
    EXPECT_EQ(clock.tick(state, 13, 0), ">61:02");
}

TEST(StatusClock, LoginInProgressHoldsCountersAtZeroAndLogoffKeepsThem) {
    StatusClock clock;
    DialogueState state;
    state.loggedIn = true;
    // 75 ticks leave 1 minute 15 seconds, which the offline tick below keeps.
    for (int i = 0; i < 75; ++i)
        clock.tick(state, 10, 0);
    state.loggedIn = false;
    EXPECT_EQ(clock.tick(state, 10, 7), "10:07A");
    EXPECT_EQ(clock.minutes(), 1);
    EXPECT_EQ(clock.seconds(), 15);

    // A login completed by hand goes on counting.
    state.loggedIn = true;
    EXPECT_EQ(clock.tick(state, 10, 8), ">1:16");

    state.loggedIn = false;
    // A login in progress zeroes both counters, so the next logged-in tick starts at 0:01.
    state.loginInProgress = true;
    EXPECT_EQ(clock.tick(state, 0, 3), "12:03A"); // while dialing: the time of day
    EXPECT_EQ(clock.minutes(), 0);
    EXPECT_EQ(clock.seconds(), 0);
    state.loginInProgress = false;
    state.loggedIn = true;
    EXPECT_EQ(clock.tick(state, 0, 3), ">0:01");
}

TEST(StatusClock, DescriptionChangesAtMostOnceAMinute) {
    StatusClock clock;
    DialogueState state;
    state.loggedIn = true;
    std::set<std::string> told;
    // 119 ticks span 0:01 to 1:59, giving just two distinct descriptions.
    for (int i = 0; i < 119; ++i)
        told.insert(clock.description(state, clock.tick(state, 13, 0)));
    EXPECT_EQ(told, (std::set<std::string>{"connected 0 minutes", "connected 1 minute"}));
    state.loggedIn = false;
    EXPECT_EQ(clock.description(state, clock.tick(state, 13, 5)), "time of day 1:05P");
}

} // namespace
} // namespace tarvu
