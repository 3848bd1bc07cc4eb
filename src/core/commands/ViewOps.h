#pragma once

#include "UiState.h"
#include "Views.h"

namespace tarvu {

// Puts the welcome lines at the top of MenuList, as the program starts and when the line is lost.
void showWelcomeLines(Views& views);

// Hides MenuList and shows TerminalView. Changes neither the view mode nor the focus.
void showTerminal(Views& views);

// Empties TerminalView unless Buffer Text is on (then the pane keeps everything it received).
void clearTerminalUnlessBuffered(Views& views, const ViewState& viewState);

// Copies the TerminalView selection to the clipboard (with nothing selected the clipboard keeps its
// text), then puts ">>", the clipboard and "<<\r\n" in place of the EditorView selection.
void quoteToEditor(Views& views);

} // namespace tarvu
