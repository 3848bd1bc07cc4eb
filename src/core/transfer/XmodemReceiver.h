#pragma once

#include <cstdio>

#include "transfer/TransferBlock.h"

namespace tarvu {

class PaneText;
class Port;
struct LinkState;

// Receives one file with XMODEM (checksum form) and writes each accepted block's 128 data bytes to
// the file. Runs on the worker thread and has the port to itself until it returns. Sets the
// download read constant on the port; the caller restores the ordinary time-outs afterwards.
// Progress is rewritten in TerminalView from the selection start found when the run begins.
class XmodemReceiver {
public:
    XmodemReceiver(Port& port, std::FILE* file, LinkState& link, PaneText& pane);

    // Complete when the sender's EOT came (and no block we refused is still owed); TooManyRetries on the tenth error
    // over the whole transfer; Cancelled when CancelRequest was seen (the sender is told with 03 03 03); UnknownError
    // when the file would not take a block (the sender is told to stop the same way).
    TransferResult run();

    unsigned retryCount() const { return retryCount_; }
    unsigned blocksAccepted() const { return expected_ - 1; }

private:
    std::size_t drain(); // returns how many bytes it threw away

    Port& port_;
    std::FILE* file_;
    LinkState& link_;
    PaneText& pane_;
    unsigned expected_ = 1;
    unsigned retryCount_ = 0;
    TransferBlock lastAccepted_{};
};

} // namespace tarvu
