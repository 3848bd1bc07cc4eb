#pragma once

#include <memory>
#include <string>

#include "Prompter.h"
#include "UiState.h"
#include "commands/FileCommands.h"
#include "commands/HostCommands.h"
#include "commands/SharedFileDialog.h"
#include "dialogue/LineInterpreter.h"
#include "dialogue/StatusClock.h"
#include "serial/LinkState.h"
#include "settings/ProfileFile.h"
#include "settings/SettingsRecord.h"
#include "transfer/TransferCommands.h"
#include "transfer/XmodemTransferSteps.h"

namespace tarvu {

class KeyboardAccess;
class MainWindow;
class PrinterChooser;
class QtViews;
class BoxBridge;
class LineBridge;
class SerialThread;
class TerminalSpeech;

// The modal seams a session uses; tests script them.
struct SessionSeams {
    Prompter* prompter = nullptr;      // null: the real message boxes and file dialogs
    PrinterChooser* printer = nullptr; // null: the real print dialog
};

// One run of the program: the settings read at start, the main window, the core's line interpreter
// and commands, the serial worker and the clock, wired together. Tests make one with their own
// prompter and printer seams; the program makes one with the real dialogs.
class Session {
public:
    using Seams = SessionSeams;

    Session(SettingsRecord settings, ProfileFile profile, std::string section, Seams seams = {});
    ~Session(); // stops the worker before anything it uses goes away
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The start-up steps after the window exists: the option toggles, showing the window and the
    // welcome lines, then the serial worker and the clock.
    void start();

    // Ends the program as closing the window does, for a signal from outside (logout): nobody is there
    // to answer, so whatever box or dialog is open is closed as its escape key would, no box is shown
    // from now on, and the window closes once no box's own loop is running beneath.
    void end();

    MainWindow& window() { return *window_; }
    LinkState& link() { return link_; }
    DialogueState& dialogue() { return dialogue_; }
    SharedFileDialog& fileDialog() { return fileDialog_; }
    const SettingsRecord& settings() const { return settings_; }
    XmodemTransferSteps& transferSteps() { return *steps_; }

private:
    void addCommands(); // every command the window does not run itself
    void tick();
    void print();
    void stopWorker();

    SettingsRecord settings_;
    ProfileFile profile_;
    std::string section_;
    LinkState link_;
    DialogueState dialogue_;
    SharedFileDialog fileDialog_;
    StatusClock clock_;

    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<Prompter> ownPrompter_;
    std::unique_ptr<PrinterChooser> ownPrinter_;
    std::unique_ptr<Prompter> gate_; // the prompter everything uses: silent once the program is ending
    bool ending_ = false;
    Prompter* prompter_ = nullptr;
    PrinterChooser* printer_ = nullptr;
    std::unique_ptr<QtViews> views_;
    std::unique_ptr<LineInterpreter> interpreter_;
    std::unique_ptr<FileCommands> files_;
    std::unique_ptr<HostCommands> host_;
    std::unique_ptr<LineBridge> lineBridge_;
    std::unique_ptr<BoxBridge> boxBridge_;
    std::unique_ptr<XmodemTransferSteps> steps_;
    std::unique_ptr<TransferCommands> transfers_;
    std::unique_ptr<SerialThread> serial_;
    std::unique_ptr<TerminalSpeech> speech_;
    std::unique_ptr<KeyboardAccess> keys_;
};

} // namespace tarvu
