/*
 * Computes the pane rectangles and the picture's corner from the client size and view options.
 * layoutOffset shifts the menu list, terminal and picture up, and with Buffer Text the command
 * line moves to the bottom 30 pixels.
 */
#include "Layout.h"

#include <algorithm>

namespace tarvu {

PaneLayout layoutPanes(std::uint16_t w, std::uint16_t h, const ViewState& view) {
    const int width = w;
    const int height = h;
    const int offset = view.layoutOffset;
    PaneLayout layout;
    layout.menuList = {20, 86 - offset, 300, std::max(0, height - 93)};
    layout.terminalView = {0, 78 - offset, width, std::max(0, height - 78)};
    layout.editorView = layout.terminalView;
    layout.commandLine = view.bufferText ? Rect{0, height - 30, width, 30} : Rect{0, 48, width, 30};
    return layout;
}

Point pictureOrigin(const ViewState& view) {
    return {375, 120 - view.layoutOffset};
}

} // namespace tarvu
