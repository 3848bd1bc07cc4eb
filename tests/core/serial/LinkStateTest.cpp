#include <gtest/gtest.h>

#include "serial/LinkState.h"

TEST(OutgoingSlot, QueueReplacesAndTakeEmpties) {
    tarvu::OutgoingSlot slot;
    slot.queue("first");
    slot.queue("second");
    EXPECT_EQ(slot.take(), "second");
    EXPECT_TRUE(slot.empty());
}
