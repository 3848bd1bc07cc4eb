#pragma once

// Do-nothing counterparts of the window side, for running the core's classes alone. Everything the
// benchmarks need from the worker-to-window seam is here, so that a change of that seam is mended
// in this one file.

#include <optional>
#include <string>

#include "Prompter.h"
#include "Views.h"
#include "serial/LineHandOff.h"
#include "serial/MessageBoxes.h"
#include "serial/PaneText.h"

namespace tarvu::bench {

// The window side of the worker: every request is answered at once and forgotten.
class NullHost : public PaneText, public LineHandOff, public MessageBoxes {
public:
    void append(const std::string& text) override { appended += text.size(); }
    void lineReceived(const std::string&, const std::string&) override { ++lines; }
    void quietLine(const std::string&) override { ++lines; }
    void nextMessage() override {}
    void clearCommandLine() override {}
    std::size_t selectionStart() override { return 0; }
    void moveSelectionToEnd() override {}
    void insert(const std::string&) override {}
    void rewriteFromAnchor(std::size_t, const std::string&) override {}
    void showMessage(const std::string&, const std::string&, Icon) override {}

    std::size_t appended = 0;
    std::size_t lines = 0;
};

// Boxes are answered with their first button; file dialogs are refused.
class NullPrompter : public Prompter {
public:
    Answer message(const std::string&, const std::optional<std::string>&, Icon, Buttons buttons) override {
        return buttons == Buttons::Ok ? Answer::Ok : Answer::Yes;
    }
    bool openFileDialog(FileDialogRecord&) override { return false; }
    bool saveFileDialog(FileDialogRecord&) override { return false; }
};

// Panes that keep nothing.
class NullViews : public Views {
public:
    std::string terminalText() override { return {}; }
    void setTerminalText(const std::string&) override {}
    void setTerminalVisible(bool) override {}
    bool terminalVisible() override { return true; }
    void insertTerminalAtSelection(const std::string&) override {}
    std::string terminalSelectedText() override { return {}; }
    void copyTerminalSelection() override {}
    std::string editorText() override { return {}; }
    void setEditorText(const std::string&) override {}
    void setEditorVisible(bool) override {}
    void editorSetCaret(int) override {}
    void editorReplaceSelection(const std::string&) override {}
    void editorPaste() override {}
    std::string commandLineText() override { return {}; }
    void setCommandLineText(const std::string&) override {}
    void menuListClear() override {}
    void menuListInsert(int, const std::string&) override {}
    void menuListAdd(const std::string&) override { ++menuItems; }
    std::string menuListSelectedText() override { return {}; }
    void setMenuListVisible(bool) override {}
    void setCaption(const std::string&) override {}
    void setEnterCaption(const std::string&) override {}
    void focusMain() override {}
    void runCommand(Command) override {}
    void closeProgram() override {}
    void pause(int) override {}

    std::size_t menuItems = 0;
};

} // namespace tarvu::bench
