/*
 * Isolates the settings folder before Google Test parses flags and runs every test.
 */
#include "TempConfig.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    tarvu::testing::isolateConfigHome();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
