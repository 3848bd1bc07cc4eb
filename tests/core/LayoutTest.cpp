/*
 * Checks pane rectangles from layoutPanes and the picture origin. Without buffered text the
 * command line sits at y 48 and the terminal starts below it at 78. With buffered text the
 * terminal starts at 48 and the command line takes the bottom 30 pixels: 409 - 30 = 379.
 */
#include <gtest/gtest.h>

#include "Layout.h"

namespace tarvu {
namespace {

TEST(Layout, PanesFollowTheClientSizeAndBufferText) {
    ViewState off;
    PaneLayout layout = layoutPanes(639, 410, off);
    EXPECT_EQ(layout.menuList, (Rect{20, 86, 300, 317}));
    EXPECT_EQ(layout.terminalView, (Rect{0, 78, 639, 332}));
    EXPECT_EQ(layout.editorView, layout.terminalView);
    EXPECT_EQ(layout.commandLine, (Rect{0, 48, 639, 30}));
    EXPECT_EQ(pictureOrigin(off), (Point{375, 120}));

    ViewState on;
    on.bufferText = true;
    on.layoutOffset = bufferedLayoutOffset;
    layout = layoutPanes(500, 409, on);
    EXPECT_EQ(layout.menuList, (Rect{20, 56, 300, 316}));
    EXPECT_EQ(layout.terminalView, (Rect{0, 48, 500, 331}));
    EXPECT_EQ(layout.commandLine, (Rect{0, 379, 500, 30}));
    EXPECT_EQ(pictureOrigin(on), (Point{375, 90}));
}

TEST(Layout, AMinimisedWindowGetsNoNegativeHeights) {
    ViewState on;
    on.bufferText = true;
    on.layoutOffset = bufferedLayoutOffset;
    const PaneLayout layout = layoutPanes(0, 0, on);
    EXPECT_EQ(layout.menuList.height, 0);
    EXPECT_EQ(layout.terminalView.height, 0);
    // The command line is placed from the bottom edge, so at zero height its y is 0 - 30.
    EXPECT_EQ(layout.commandLine, (Rect{0, -30, 0, 30}));
    // Sizes up to the 16-bit limit are taken as they are.
    EXPECT_EQ(layoutPanes(65535, 65535, ViewState{}).terminalView, (Rect{0, 78, 65535, 65457}));
}

} // namespace
} // namespace tarvu
