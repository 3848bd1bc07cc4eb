#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "RecordingWorkerHost.h"
#include "ScriptedPrompter.h"
#include "Timing.h"
#include "Views.h"
#include "serial/LinkState.h"
#include "serial/Port.h"
#include "transfer/TransferCommands.h"
#include "transfer/XmodemTransferSteps.h"

namespace tarvu::testing {

// The Views the transfer commands touch: only the terminal's insert at the selection matters here.
class TerminalOnlyViews : public Views {
public:
    std::string terminal;

    std::string terminalText() override { return terminal; }
    void setTerminalText(const std::string& text) override { terminal = text; }
    void setTerminalVisible(bool) override {}
    bool terminalVisible() override { return true; }
    void insertTerminalAtSelection(const std::string& text) override { terminal += text; }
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
    void menuListAdd(const std::string&) override {}
    std::string menuListSelectedText() override { return {}; }
    void setMenuListVisible(bool) override {}
    void setCaption(const std::string&) override {}
    void setEnterCaption(const std::string&) override {}
    void focusMain() override {}
    void runCommand(Command) override {}
    void closeProgram() override {}
    void pause(int) override {}
};

// Both ends of the transfer state, real files in a fresh folder, short transfer constants. The line is
// the test's own: a pseudo-terminal to a real peer, or a scripted port.
class TransferFixture : public ::testing::Test {
protected:
    TransferFixture();
    ~TransferFixture() override;

    // A file of `size` bytes of seeded noise in the work folder.
    std::string makeFile(const std::string& name, std::size_t size, std::uint32_t seed = 1);
    static std::string readFile(const std::string& path);
    std::string path(const std::string& name) const { return (dir / name).string(); }

    // The ordinary record used by the tests: short per-byte multipliers.
    static TimeoutRecord ordinaryTimeouts();

    // Dload / Uload through the commands with the dialog answered with `file`.
    void chooseDownload(const std::string& file);
    void chooseUpload(const std::string& file);

    std::filesystem::path dir;
    std::filesystem::path startFolder;
    LinkState link;
    RecordingWorkerHost host;
    XmodemTransferSteps steps{link, host, host};
    ScriptedPrompter prompter;
    FileDialogRecord record;
    TerminalOnlyViews views;
    TransferCommands commands{prompter, record, link, views, steps};
};

} // namespace tarvu::testing
