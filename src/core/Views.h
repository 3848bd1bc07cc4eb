#pragma once

#include <string>

#include "Command.h"

namespace tarvu {

// The main window's panes as the core logic sees them. Implemented by the Qt main window and by the
// recording fake in tests/support. User-interface thread only. Text is 8-bit, CR LF between lines.
//
// Methods added later must come with a default body here, so that every implementer keeps building.
class Views {
public:
    virtual ~Views() = default;

    // TerminalView
    virtual std::string terminalText() = 0;
    virtual void setTerminalText(const std::string& text) = 0;
    virtual void setTerminalVisible(bool visible) = 0;
    virtual bool terminalVisible() = 0;
    virtual void insertTerminalAtSelection(const std::string& text) = 0; // replaces the selection
    // Like insertTerminalAtSelection, for text of the user's own (a file name) in the system's encoding
    // rather than the host's 8-bit text.
    virtual void insertTerminalLocalText(const std::string& text) { insertTerminalAtSelection(text); }
    virtual std::string terminalSelectedText() = 0;
    virtual void copyTerminalSelection() = 0; // to the clipboard; with nothing selected it keeps its text

    // A file's text in a pane, for Open and Save: each line keeps the line end it had in the file (CR LF,
    // a lone LF or a lone CR), so that a file opened and saved again is the same bytes. Lines made in the
    // pane end in CR LF. terminalText() and editorText() give the same lines with CR LF throughout.
    virtual std::string terminalFileText() { return terminalText(); }
    virtual void setTerminalFileText(const std::string& text) { setTerminalText(text); }
    virtual std::string editorFileText() { return editorText(); }
    virtual void setEditorFileText(const std::string& text) { setEditorText(text); }

    // EditorView
    virtual std::string editorText() = 0;
    virtual void setEditorText(const std::string& text) = 0;
    virtual void setEditorVisible(bool visible) = 0;
    virtual void editorSetCaret(int position) = 0;
    virtual void editorReplaceSelection(const std::string& text) = 0; // at the caret when nothing is selected
    virtual void editorPaste() = 0;

    // CommandLine
    virtual std::string commandLineText() = 0;
    virtual void setCommandLineText(const std::string& text) = 0;

    // MenuList
    virtual void menuListClear() = 0;
    virtual void menuListInsert(int index, const std::string& text) = 0; // stays at index
    virtual void menuListAdd(const std::string& text) = 0;               // goes to its sorted place
    virtual std::string menuListSelectedText() = 0;
    virtual void setMenuListVisible(bool visible) = 0;

    // The main window
    virtual void setCaption(const std::string& caption) = 0;
    virtual void setEnterCaption(const std::string& caption) = 0; // the status clock
    virtual void focusMain() = 0;                 // the focus goes on to CommandLine or EditorView by ViewMode
    virtual void runCommand(Command command) = 0; // raise another command (Switch, LogOff)
    virtual void closeProgram() = 0;              // stop the worker, close the port, end the program
    // Holds the caller (and so the waiting worker) for ms milliseconds; the window keeps painting.
    virtual void pause(int ms) = 0;
};

} // namespace tarvu
