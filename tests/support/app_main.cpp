#include "TempConfig.h"

#include <QApplication>
#include <gtest/gtest.h>

// Widget tests run on the offscreen platform with a private settings folder: no display, no user files.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    tarvu::testing::isolateConfigHome();
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
