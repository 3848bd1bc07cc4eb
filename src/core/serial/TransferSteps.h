#pragma once

namespace tarvu {

class Port;

// The download and upload steps that the worker runs at the top of a pass when DownloadPending or
// UploadPending is set. Each runs its protocol, clears its pending flag, restores the port and reports
// the result (waiting for the box to be closed) before it returns. The flag is cleared there and only
// there, before the box, so that a transfer asked for while the box is up is kept for a later pass.
class TransferSteps {
public:
    virtual ~TransferSteps() = default;
    virtual void runDownload(Port& port) = 0;
    virtual void runUpload(Port& port) = 0;
};

} // namespace tarvu
