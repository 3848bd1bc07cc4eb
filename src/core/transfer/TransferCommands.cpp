#include "TransferCommands.h"

#include <cstdint>
#include <filesystem>
#include <system_error>

#include "Prompter.h"
#include "Views.h"
#include "commands/FileDialogs.h"
#include "serial/LinkState.h"
#include "transfer/TransferText.h"
#include "transfer/XmodemTransferSteps.h"

namespace tarvu {

namespace {
constexpr int allFilesFilter = 4;
} // namespace

TransferCommands::TransferCommands(Prompter& prompter, FileDialogRecord& record, LinkState& link, Views& views,
                                   XmodemTransferSteps& steps)
    : prompter_(prompter), record_(record), link_(link), views_(views), steps_(steps) {}

void TransferCommands::dload() {
    if (link_.downloadPending.load()) {
        prompter_.message("I am already trying to download a file!", "Hey, Wait a Minute!", Icon::Error);
        return;
    }
    record_.title = "Download File";
    record_.filterIndex = allFilesFilter;
    if (!runSaveDialog(prompter_, record_))
        return;
    // Only a regular file (new or old) takes a download: a FIFO or a device could hold the worker.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(record_.currentFileName, error);
    FileHandle file(std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)
                        ? nullptr
                        : std::fopen(record_.currentFileName.c_str(), "w+b"));
    if (!file) {
        prompter_.message("I cannot create that file.", "ERROR", Icon::Error);
        return;
    }
    steps_.setDownloadHandle(std::move(file), record_.currentFileName);
    link_.downloadPending.store(true);
}

void TransferCommands::uload() {
    if (link_.uploadPending.load()) {
        prompter_.message("I am already trying to upload a file!", "Hey, Wait a Minute!", Icon::Error);
        return;
    }
    record_.filterIndex = allFilesFilter;
    if (!runOpenDialog(prompter_, record_))
        return;

    // A FIFO would hold the window in the open below until someone wrote to it, and a device might
    // never end: only a regular file is sent.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(record_.currentFileName, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        prompter_.message("I cannot open that file.", "ERROR", Icon::Error);
        return;
    }

    // A name without a directory entry has no size to announce; the open below then reports it.
    const std::uintmax_t size = std::filesystem::file_size(record_.currentFileName, error);
    if (!error) {
        const auto bytes = static_cast<unsigned long long>(size);
        views_.insertTerminalLocalText(transfer_text::format("Sending File %s  %llu Bytes  %llu Blocks\r\n",
                                                             record_.currentFileName.c_str(), bytes,
                                                             bytes / TransferBlock::dataSize + 1));
    }

    FileHandle file(std::fopen(record_.currentFileName.c_str(), "rb"));
    TransferBlock first;
    bool readable = false;
    if (file) {
        std::uint8_t data[TransferBlock::dataSize];
        const std::size_t got = std::fread(data, 1, sizeof data, file.get());
        // A folder opens on some systems but cannot be read: it is no file to send either.
        readable = !std::ferror(file.get());
        first.setHeader(1);
        first.setData(data, got);
        first.seal();
    }
    if (!readable) {
        prompter_.message("I cannot open that file.", "ERROR", Icon::Error);
        return;
    }
    steps_.setUpload(std::move(file), first);
    link_.uploadPending.store(true);
}

} // namespace tarvu
