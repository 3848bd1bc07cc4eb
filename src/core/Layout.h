#pragma once

#include <cstdint>

#include "UiState.h"

namespace tarvu {

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const Rect&, const Rect&) = default;
};

// Where the panes go for a client area of w × h pixels. The buttons and ScratchEdit never move.
struct PaneLayout {
    Rect menuList;
    Rect terminalView; // EditorView shares this rectangle
    Rect editorView;
    Rect commandLine;
};

// Heights that would come out below zero (a minimised window) are zero.
PaneLayout layoutPanes(std::uint16_t w, std::uint16_t h, const ViewState& view);

// The top-left corner of the background picture; it moves up with the working area.
struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};
Point pictureOrigin(const ViewState& view);

// The separator line under the buttons runs from (0, 47) to (639, 47) whatever the window's width.
constexpr int separatorY = 47;
constexpr int separatorLastX = 639;

constexpr int bufferedLayoutOffset = 30;

} // namespace tarvu
