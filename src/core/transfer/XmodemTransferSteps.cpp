/*
 * Runs one download or upload on the worker thread with the file and block the Dload and Uload
 * commands handed over. It then clears the pending flag, restores the port's ordinary time-outs
 * and shows a result box unless the program is ending. Each run closes its own file and keeps its
 * result in the last-result field.
 */
#include "XmodemTransferSteps.h"

#include "serial/LinkState.h"
#include "serial/MessageBoxes.h"
#include "serial/PaneText.h"
#include "serial/Port.h"
#include "transfer/XmodemReceiver.h"
#include "transfer/XmodemSender.h"

namespace tarvu {

XmodemTransferSteps::XmodemTransferSteps(LinkState& link, PaneText& pane, MessageBoxes& boxes)
    : link_(link), pane_(pane), boxes_(boxes) {}

void XmodemTransferSteps::setUpload(FileHandle file, const TransferBlock& firstBlock) {
    uploadHandle_ = std::move(file);
    // Block 1 is copied here; the sender builds every later block in this same member.
    uploadBlock_ = firstBlock;
}

const char* XmodemTransferSteps::downloadResultText(TransferResult result) {
    switch (result) {
    case TransferResult::Complete:
        return "File successfully downloaded.";
    case TransferResult::TooManyRetries:
        return "Download failed, too many retries.";
    case TransferResult::Cancelled:
        return "Download failed, User Cancelled.";
    case TransferResult::UnknownError:
        return "Download failed, Unknown Error.";
    // EndNotAcknowledged, which only an upload ends with, gets no text, so no box is shown.
    default:
        return nullptr;
    }
}

const char* XmodemTransferSteps::uploadResultText(TransferResult result) {
    switch (result) {
    case TransferResult::Complete:
        return "File successfully uploaded.";
    case TransferResult::TooManyRetries:
        return "Upload failed, too many retries.";
    case TransferResult::Cancelled:
        return "Upload failed, User Cancelled.";
    case TransferResult::EndNotAcknowledged:
        return "Upload completed, but\r\nEnd Of Text not acknowledged.\r\nTransfer may be ok.";
    case TransferResult::UnknownError:
        return "Upload failed, Unknown Error.";
    }
    return nullptr;
}

Icon XmodemTransferSteps::resultIcon(TransferResult result) {
    // Only Complete shows the warning icon; every other result shows the error icon.
    return result == TransferResult::Complete ? Icon::Warning : Icon::Error;
}

void XmodemTransferSteps::runDownload(Port& port) {
    // Saved first because the receiver changes the read constant on the port.
    const TimeoutRecord ordinary = port.timeouts();
    TransferResult result = TransferResult::UnknownError;
    bool notWritten = false;
    if (downloadHandle_) {
        XmodemReceiver receiver(port, downloadHandle_.get(), link_, pane_);
        result = receiver.run();
        // The stream error flag is read before the close, since the handle is gone afterwards.
        notWritten = std::ferror(downloadHandle_.get()) != 0;
        // The data went out with each block; a failing close still means the file may be incomplete.
        notWritten = std::fclose(downloadHandle_.release()) != 0 || notWritten;
        if (notWritten)
            result = TransferResult::UnknownError;
    }
    // Cleared even without a handle, so a later Dload is not refused.
    link_.downloadPending.store(false);
    port.setTimeouts(ordinary);
    // Throws away whatever the other side still sent after the run ended.
    port.purgeReceive();
    lastDownloadResult_ = result;
    // A transfer cut short because the program is ending has nobody left to tell.
    if (!link_.keepRunning.load())
        return;
    if (const char* text = downloadResultText(result)) {
        std::string shown = text;
        // The extra lines appear only when writing failed and a file name is known.
        if (notWritten && !downloadName_.empty())
            shown += "\r\nCould not write to " + downloadName_ + ";\r\nit keeps only the blocks received before.";
        boxes_.showMessage(shown, "Download", resultIcon(result));
    }
}

void XmodemTransferSteps::runUpload(Port& port) {
    const TimeoutRecord ordinary = port.timeouts();
    TransferResult result = TransferResult::UnknownError;
    if (uploadHandle_) {
        XmodemSender sender(port, uploadHandle_.get(), uploadBlock_, link_, pane_);
        result = sender.run();
        // Closes the upload file.
        uploadHandle_.reset();
    }
    link_.uploadPending.store(false);
    port.setTimeouts(ordinary);
    lastUploadResult_ = result;
    if (!link_.keepRunning.load())
        return;
    if (const char* text = uploadResultText(result))
        boxes_.showMessage(text, "Upload", resultIcon(result));
}

} // namespace tarvu
