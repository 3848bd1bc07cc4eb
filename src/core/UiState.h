#pragma once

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
// User-interface thread only; the flags the worker reads live in LinkState.
struct DialogueState {
    bool loginInProgress = false;
    bool loggedIn = false;
    bool atMainMenu = false;
    bool mailWaiting = false;
    std::string lineTail; // LineTail of the last line handed to the interpreter

    bool dirMode = false;
    bool readMode = false;
    bool noPhoneWarned = false;
    std::string lastCommand; // starts as the ConnectString setting
};

} // namespace tarvu
