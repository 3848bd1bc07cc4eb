#pragma once

#include <gtest/gtest.h>

#include "FakeViews.h"
#include "ScopedTempDir.h"
#include "ScriptedPrompter.h"
#include "commands/FileCommands.h"
#include "commands/HostCommands.h"
#include "dialogue/LineInterpreter.h"

namespace tarvu {

// Host and file commands over the recording panes, a scripted prompter and a temporary current
// directory (left again at the end of each test).
class CommandsFixture : public ::testing::Test {
protected:
    CommandsFixture() {
        views.attach(viewState);
        host.addTo(commands);
        files.addTo(commands);
        views.terminalShown = true;
        views.menuShown = false;
        folder.enter();
    }

    void run(Command c, int notify = 0) { ASSERT_TRUE(commands.run(c, notify)); }
    std::string sent() { return link.outgoing.takePending().text; }
    // The worker typing the slot: it takes the text and clears TypingMode, then asks for the next one.
    std::string typeMessage() {
        EXPECT_TRUE(link.typingMode);
        std::string text = link.outgoing.takePending().text;
        link.typingMode = false;
        return text;
    }
    void switchToEditor() {
        views.runCommand(Command::Switch);
        views.commands.clear();
    }

    testing::ScopedTempDir folder{"tarvu-commands"};
    testing::FakeViews views;
    testing::ScriptedPrompter prompter;
    LinkState link;
    DialogueState dialogue;
    ViewState viewState;
    SettingsRecord settings;
    SharedFileDialog fileDialog;
    FileCommands files{views, prompter, link, dialogue, viewState, fileDialog};
    HostCommands host{views, prompter, link, dialogue, viewState, settings, files};
    CommandMap commands;
};

} // namespace tarvu
