#pragma once

#include <atomic>
#include <string>

namespace tarvu {

enum class ViewMode { Terminal, Editor };

// View options of the main window. User-interface thread only.
struct ViewState {
    ViewMode mode = ViewMode::Terminal;
    bool bufferText = false; // Buffer Text: TerminalView keeps what it receives
    bool showMenus = false;  // Show Menus: a captured host menu is shown in MenuList
    int layoutOffset = 0;    // 30 while bufferText is on, else 0
};

// Connection flags of the line interpreter and command flags of the host commands.
// User-interface thread only, but for loggedIn: the worker reads it (LineInterpreter::mayActOn). Only the
// interpreter writes it: while the worker waits for LineReceived, or when the line is lost and the worker
// has nothing to read; so the worker never reads it in the middle of a change.
// The flags the line builder reads live in LinkState.
struct DialogueState {
    bool loginInProgress = false;
    std::atomic<bool> loggedIn{false};
    bool atMainMenu = false;
    bool mailWaiting = false;
    // LineTail of the last line handed over, kept for Enter and Reply. Set on the user-interface thread
    // when that line is shown in TerminalView, whether or not the interpreter acted on it, so that it is
    // always the tail of the last line the user can see.
    std::string lineTail;

    bool dirMode = false;
    bool readMode = false;
    bool noPhoneWarned = false;
    std::string lastCommand; // starts as the ConnectString setting
};

} // namespace tarvu
