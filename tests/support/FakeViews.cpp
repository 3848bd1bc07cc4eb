/*
 * Keeps the terminal and editor as plain strings, each with a selection held as start and end
 * offsets, alongside a menu list, a menu selection, a clipboard and a log of every command run.
 * The select calls clamp both ends into the text, so the later replace and substring calls stay in
 * range. Setting text or replacing a selection collapses the selection to a caret. Running Switch
 * with an attached view state flips the mode between terminal and editor and changes which view is
 * shown.
 */
#include "FakeViews.h"

#include <algorithm>
#include <cctype>

namespace tarvu::testing {

namespace {

// The list box's sort: case-insensitive.
bool lessNoCase(const std::string& a, const std::string& b) {
    // Characters go through unsigned char before tolower, because a negative char there is
    // undefined; so "apple" sorts before "Banana".
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace

void FakeViews::selectTerminal(std::size_t start, std::size_t end) {
    terminalSelStart = std::min(start, terminal.size());
    // End is first raised to start and then clamped; with a 5-character terminal, selecting (7, 2)
    // gives start 5 and end 5.
    terminalSelEnd = std::min(std::max(end, terminalSelStart), terminal.size());
}

void FakeViews::selectEditor(std::size_t start, std::size_t end) {
    editorSelStart = std::min(start, editor.size());
    editorSelEnd = std::min(std::max(end, editorSelStart), editor.size());
}

bool FakeViews::selectMenuItem(const std::string& text) {
    auto it = std::find(menu.begin(), menu.end(), text);
    if (it == menu.end())
        return false;
    menuSelection = static_cast<int>(it - menu.begin());
    return true;
}

void FakeViews::setTerminalText(const std::string& text) {
    terminal = text;
    terminalSelStart = terminalSelEnd = 0;
}

void FakeViews::insertTerminalAtSelection(const std::string& text) {
    // Relies on start <= end <= size, which the selection setters keep.
    terminal.replace(terminalSelStart, terminalSelEnd - terminalSelStart, text);
    terminalSelStart = terminalSelEnd = terminalSelStart + text.size();
}

std::string FakeViews::terminalSelectedText() {
    return terminal.substr(terminalSelStart, terminalSelEnd - terminalSelStart);
}

void FakeViews::copyTerminalSelection() {
    if (terminalSelEnd > terminalSelStart)
        clipboard = terminalSelectedText();
}

void FakeViews::setEditorText(const std::string& text) {
    editor = text;
    editorSelStart = editorSelEnd = 0;
}

void FakeViews::editorSetCaret(int position) {
    // A negative position becomes 0 and one past the end becomes the text's size.
    editorSelStart = editorSelEnd = std::min(static_cast<std::size_t>(std::max(position, 0)), editor.size());
}

void FakeViews::editorReplaceSelection(const std::string& text) {
    editor.replace(editorSelStart, editorSelEnd - editorSelStart, text);
    editorSelStart = editorSelEnd = editorSelStart + text.size();
}

void FakeViews::menuListClear() {
    menu.clear();
    menuSelection = -1;
}

void FakeViews::menuListInsert(int index, const std::string& text) {
    // An out-of-range index, such as -1 or size+1, appends instead.
    if (index < 0 || static_cast<std::size_t>(index) > menu.size())
        menu.push_back(text);
    else
        menu.insert(menu.begin() + index, text);
}

void FakeViews::menuListAdd(const std::string& text) {
    // upper_bound places the item after any case-insensitive equals, which keeps the list sorted
    // only if it already was.
    menu.insert(std::upper_bound(menu.begin(), menu.end(), text, lessNoCase), text);
}

std::string FakeViews::menuListSelectedText() {
    if (menuSelection < 0 || static_cast<std::size_t>(menuSelection) >= menu.size())
        return {};
    return menu[static_cast<std::size_t>(menuSelection)];
}

void FakeViews::runCommand(Command command) {
    commands.push_back(command);
    // Every command is logged, but only Switch with a view state attached changes the views.
    if (command != Command::Switch || !viewState_)
        return;
    if (viewState_->mode == ViewMode::Terminal) {
        viewState_->mode = ViewMode::Editor;
        terminalShown = false;
        commandLine = "You are now in the EDIT window.";
        editorShown = true;
    } else {
        viewState_->mode = ViewMode::Terminal;
        editorShown = false;
        commandLine.clear();
        terminalShown = true;
    }
    ++focusCount;
}

} // namespace tarvu::testing
