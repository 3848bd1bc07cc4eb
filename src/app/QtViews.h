#pragma once

#include "Views.h"

class QEventLoop;

namespace tarvu {

class MainWindow;

// The panes as the core sees them, over the main window's widgets. Text crosses as Latin-1, with
// CR LF in the core and one line break in the widgets.
class QtViews : public Views {
public:
    explicit QtViews(MainWindow& window) : window_(window) {}

    std::string terminalText() override;
    void setTerminalText(const std::string& text) override;
    void setTerminalVisible(bool visible) override;
    bool terminalVisible() override;
    void insertTerminalAtSelection(const std::string& text) override;
    void insertTerminalLocalText(const std::string& text) override;
    std::string terminalSelectedText() override;
    void copyTerminalSelection() override;

    std::string terminalFileText() override;
    void setTerminalFileText(const std::string& text) override;
    std::string editorFileText() override;
    void setEditorFileText(const std::string& text) override;

    std::string editorText() override;
    void setEditorText(const std::string& text) override;
    void setEditorVisible(bool visible) override;
    void editorSetCaret(int position) override; // position counts CR LF as two, like the core's text
    void editorReplaceSelection(const std::string& text) override;
    void editorPaste() override;

    std::string commandLineText() override;
    void setCommandLineText(const std::string& text) override;

    void menuListClear() override;
    void menuListInsert(int index, const std::string& text) override;
    void menuListAdd(const std::string& text) override;
    std::string menuListSelectedText() override;
    void setMenuListVisible(bool visible) override;

    void setCaption(const std::string& caption) override;
    void setEnterCaption(const std::string& caption) override;
    void focusMain() override;
    void runCommand(Command command) override;
    void closeProgram() override;
    // Runs a local event loop that paints and serves queued calls but takes no user input.
    void pause(int ms) override;

    // The program is ending: a pause going on ends now, and later ones return at once.
    void endPauses();

private:
    QEventLoop* pausing_ = nullptr;
    bool pausesEnded_ = false;
    MainWindow& window_;
};

} // namespace tarvu
