#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "FakeViews.h"
#include "RecordingWorkerHost.h"
#include "ScriptedPrompter.h"
#include "Timing.h"
#include "serial/LinkState.h"
#include "serial/Port.h"
#include "transfer/TransferCommands.h"
#include "transfer/XmodemTransferSteps.h"

namespace tarvu::testing {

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

    // Whether a text inserted or rewritten into the pane (a progress line) contained `text`.
    bool wrote(const std::string& text) const;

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
    FakeViews views;
    TransferCommands commands{prompter, record, link, views, steps};
};

} // namespace tarvu::testing
