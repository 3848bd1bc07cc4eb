#pragma once

#include <atomic>
#include <string>

#include "Prompter.h"
#include "serial/TransferSteps.h"
#include "transfer/TransferBlock.h"

namespace tarvu {

class MessageBoxes;
class PaneText;
struct LinkState;

// The worker's download and upload steps, and the transfer state that the Dload and Uload commands
// hand over: DownloadHandle, UploadHandle and UploadBlock. The commands (user-interface thread) fill
// that state only while the matching pending flag is clear and set the flag last; the steps (worker
// thread) use it only after seeing the flag and clear the flag only when they are done with it.
class XmodemTransferSteps : public TransferSteps {
public:
    XmodemTransferSteps(LinkState& link, PaneText& pane, MessageBoxes& boxes);

    // Runs the receiver into DownloadHandle, closes the file, clears DownloadPending, restores the
    // time-outs, purges the receive queue and shows the "Download" box (waiting for it). When the
    // file could not be written (a full disk), the box also names the file, which keeps the blocks
    // written before.
    void runDownload(Port& port) override;
    // Runs the sender from UploadHandle and UploadBlock, closes the file, clears UploadPending,
    // restores the time-outs and shows the "Upload" box (waiting for it). Nothing is purged.
    void runUpload(Port& port) override;

    // User-interface thread, before setting DownloadPending / UploadPending.
    // `name` is the file's path as chosen, for the box when the disk will not take the data.
    void setDownloadHandle(FileHandle file, std::string name = {}) {
        downloadHandle_ = std::move(file);
        downloadName_ = std::move(name);
    }
    void setUpload(FileHandle file, const TransferBlock& firstBlock);

    // The texts and icons of the result boxes; nullptr for a result that shows no box.
    static const char* downloadResultText(TransferResult result);
    static const char* uploadResultText(TransferResult result);
    static Icon resultIcon(TransferResult result);

    // The result of the last download and of the last upload, kept after their boxes have closed.
    TransferResult lastDownloadResult() const { return lastDownloadResult_.load(); }
    TransferResult lastUploadResult() const { return lastUploadResult_.load(); }

private:
    LinkState& link_;
    PaneText& pane_;
    MessageBoxes& boxes_;
    FileHandle downloadHandle_;
    std::string downloadName_;
    FileHandle uploadHandle_;
    TransferBlock uploadBlock_{};
    std::atomic<TransferResult> lastDownloadResult_{TransferResult::Complete};
    std::atomic<TransferResult> lastUploadResult_{TransferResult::Complete};
};

} // namespace tarvu
