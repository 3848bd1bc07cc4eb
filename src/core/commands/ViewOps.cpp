/*
 * View steps shared by the commands and the line interpreter; none of them keeps state of its own.
 */
#include "ViewOps.h"

namespace tarvu {

void showWelcomeLines(Views& views) {
    // Each insert goes to index 0, so MenuList reads: the welcome line, a blank line, then the
    // LogOn hint.
    views.menuListInsert(0, "Click the LogOn button to log on.");
    views.menuListInsert(0, "");
    views.menuListInsert(0, "Welcome to Tarvu...");
}

void showTerminal(Views& views) {
    views.setMenuListVisible(false);
    views.setTerminalVisible(true);
}

void clearTerminalUnlessBuffered(Views& views, const ViewState& viewState) {
    if (!viewState.bufferText)
        views.setTerminalText("");
}

void quoteToEditor(Views& views) {
    views.copyTerminalSelection();
    views.editorReplaceSelection(">>");
    views.editorPaste();
    views.editorReplaceSelection("<<\r\n");
}

} // namespace tarvu
