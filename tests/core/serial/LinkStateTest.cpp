/*
 * Checks that OutgoingSlot keeps only the latest queued text and empties when taken.
 */
#include <gtest/gtest.h>

#include "serial/LinkState.h"

TEST(OutgoingSlot, QueueReplacesAndTakeEmpties) {
    tarvu::OutgoingSlot slot;
    slot.queue("first");
    slot.queue("second");
    EXPECT_EQ(slot.takePending().text, "second");
    EXPECT_TRUE(slot.empty());
}
