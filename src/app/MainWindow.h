#pragma once

#include <QMainWindow>
#include <QTimer>
#include <array>
#include <functional>
#include <map>
#include <string>

#include "Command.h"
#include "UiState.h"
#include "Views.h"
#include "commands/CommandMap.h"
#include "settings/SettingsRecord.h"

class QAction;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tarvu {

class AcceleratorFilter;
class ClientArea;
class MenuListFrame;
class TerminalPane;

// The program's one window: two button rows, the separator line, CommandLine, the working area
// (TerminalView, EditorView, MenuList), the menu bar and the accelerators. Its command map holds the
// view commands it runs itself; the session adds every other command's handler.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Creates the window (hidden) with its children, fonts, picture and Personal menu texts, placed
    // by the settings' outer rectangle.
    explicit MainWindow(const SettingsRecord& settings, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The panes as the core sees them, made over this window by its owner; needed from startUp() on.
    void setViews(Views& views) { views_ = &views; }

    // The start-up steps after creation: the BufferText and ShowMenus toggles (each when its setting
    // is exactly 1), showing the window, and the welcome lines in MenuList.
    void startUp(const SettingsRecord& settings);

    // Runs a command through the command map; a command without a handler does nothing.
    void runCommand(Command command, int code = 0);
    CommandMap& commands() { return commands_; }

    // Hooks set by the application. Unset hooks do nothing.
    // A line pick on TerminalView: receives the picked text (at most 6, or 79 with a selection).
    void setPickHandler(std::function<void(const std::string&)> handler) { pickHandler_ = std::move(handler); }
    // Called before the window closes, by Exit, the close box or closeProgram: stop the worker, close the port.
    void setCloseHook(std::function<void()> hook) { closeHook_ = std::move(hook); }
    // Called every clock period once startClock() has run (the Enter caption shows the clock).
    void setTickHook(std::function<void()> hook) { tickHook_ = std::move(hook); }
    void startClock(int periodMs);

    // View operations shared with the host commands.
    void showTerminal();
    void quoteToEditor();
    void focusMain(); // CommandLine in Terminal mode, EditorView in Editor mode
    void closeProgram();
    // The right-button pick on TerminalView: the caret's line, or the selection.
    void pickLine();

    const ViewState& viewState() const { return view_; }

    // Moves the window so that its outer rectangle, frame included, is the given one.
    void setOuterGeometry(int x, int y, int width, int height);

    // The children.
    ClientArea* clientArea() const { return client_; }
    QPlainTextEdit* terminalView() const { return terminal_; }
    // The one writer of TerminalView's text: the worker's and the window's writes go through it.
    TerminalPane* terminalPane() const { return terminalPane_; }
    QPlainTextEdit* editorView() const { return editor_; }
    QLineEdit* commandLine() const { return commandLine_; }
    QLineEdit* scratchEdit() const { return scratch_; }
    MenuListFrame* menuList() const { return menuList_; }
    QPushButton* button(Command command) const;
    QPushButton* enterButton() const { return button(Command::Enter); }
    QAction* menuAction(Command command) const;

signals:
    // After the window has closed: the application ends its event loop.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void createButtons();
    void createPanes();
    void createMenus();
    void applyFonts(const SettingsRecord& settings);
    void setPersonalLabels(const SettingsRecord& settings);
    void layoutPanes();
    void correctForFrame();

    void addViewCommands();
    void toggleBufferText();
    void toggleShowMenus();
    void switchView();
    void cut();
    void copy();
    void paste();
    void clear();
    void rightButtonOverEditor();

    ViewState view_;
    Views* views_ = nullptr;
    ClientArea* client_ = nullptr;
    QPlainTextEdit* terminal_ = nullptr;
    TerminalPane* terminalPane_ = nullptr;
    QPlainTextEdit* editor_ = nullptr;
    QLineEdit* commandLine_ = nullptr;
    QLineEdit* scratch_ = nullptr;
    MenuListFrame* menuList_ = nullptr;
    std::map<Command, QPushButton*> buttons_;
    std::map<Command, QAction*> actions_;
    AcceleratorFilter* accelerators_ = nullptr;
    QTimer clock_;

    CommandMap commands_;
    std::function<void(const std::string&)> pickHandler_;
    std::function<void()> closeHook_;
    std::function<void()> tickHook_;

    QRect wantedOuter_;
    bool frameCorrected_ = false;
    bool closing_ = false;
};

} // namespace tarvu
