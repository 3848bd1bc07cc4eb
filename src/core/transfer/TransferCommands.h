#pragma once

namespace tarvu {

class Prompter;
class Views;
class XmodemTransferSteps;
struct FileDialogRecord;
struct LinkState;

// The Dload and Uload commands, on the user-interface thread. Each picks a file through the shared
// dialog record, hands it to the worker's transfer steps and sets the pending flag last.
class TransferCommands {
public:
    TransferCommands(Prompter& prompter, FileDialogRecord& record, LinkState& link, Views& views,
                     XmodemTransferSteps& steps);

    // Dload: refuses while a download is pending; otherwise asks for a file name ("Download File",
    // all files), creates the file anew and sets DownloadPending. A file that cannot be created is
    // reported and nothing starts.
    void dload();

    // Uload: refuses while an upload is pending; otherwise asks for a file (all files), announces its
    // size in TerminalView, opens it, prepares block 1 and sets UploadPending. Allowed while a
    // download is pending: the worker runs the upload right after it.
    void uload();

private:
    Prompter& prompter_;
    FileDialogRecord& record_;
    LinkState& link_;
    Views& views_;
    XmodemTransferSteps& steps_;
};

} // namespace tarvu
