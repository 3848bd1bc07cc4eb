#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "UiState.h"
#include "Views.h"

namespace tarvu::testing {

// A Views that keeps real state instead of widgets: the panes' texts, visibility, the editor's caret and
// selection, MenuList's items (sorted add, indexed insert), a clipboard, and a record of captions,
// commands raised, focus moves and pauses taken. Pauses do not sleep.
//
// With attach(viewState) it also plays the main window's Switch command on that state, as the window
// does when a command raises it.
class FakeViews : public Views {
public:
    // TerminalView
    std::string terminal;
    bool terminalShown = false;
    std::size_t terminalSelStart = 0, terminalSelEnd = 0;
    // EditorView
    std::string editor;
    bool editorShown = false;
    std::size_t editorSelStart = 0, editorSelEnd = 0;
    // CommandLine
    std::string commandLine;
    // MenuList
    std::vector<std::string> menu;
    int menuSelection = -1;
    bool menuShown = true;
    // The main window
    std::string caption;
    std::string enterCaption;
    std::string clipboard;
    int focusCount = 0;
    bool closed = false;
    std::vector<Command> commands;
    std::vector<int> pauses;
    std::function<void(int)> onPause; // runs during each pause

    void attach(ViewState& viewState) { viewState_ = &viewState; }

    // Test conveniences
    void selectTerminal(std::size_t start, std::size_t end);
    void selectEditor(std::size_t start, std::size_t end);
    bool selectMenuItem(const std::string& text); // false if no such item

    std::string terminalText() override { return terminal; }
    void setTerminalText(const std::string& text) override;
    void setTerminalVisible(bool visible) override { terminalShown = visible; }
    bool terminalVisible() override { return terminalShown; }
    void insertTerminalAtSelection(const std::string& text) override;
    std::string terminalSelectedText() override;
    void copyTerminalSelection() override;

    std::string editorText() override { return editor; }
    void setEditorText(const std::string& text) override;
    void setEditorVisible(bool visible) override { editorShown = visible; }
    void editorSetCaret(int position) override;
    void editorReplaceSelection(const std::string& text) override;
    void editorPaste() override { editorReplaceSelection(clipboard); }

    std::string commandLineText() override { return commandLine; }
    void setCommandLineText(const std::string& text) override { commandLine = text; }

    void menuListClear() override;
    void menuListInsert(int index, const std::string& text) override;
    void menuListAdd(const std::string& text) override;
    std::string menuListSelectedText() override;
    void setMenuListVisible(bool visible) override { menuShown = visible; }

    void setCaption(const std::string& text) override { caption = text; }
    void setEnterCaption(const std::string& text) override { enterCaption = text; }
    void focusMain() override { ++focusCount; }
    void runCommand(Command command) override;
    void closeProgram() override { closed = true; }
    void pause(int ms) override {
        pauses.push_back(ms);
        if (onPause)
            onPause(ms);
    }

private:
    ViewState* viewState_ = nullptr;
};

} // namespace tarvu::testing
