#pragma once

#include <cstdio>

#include "transfer/TransferBlock.h"

namespace tarvu {

class PaneText;
class Port;
struct LinkState;

// Sends one file with XMODEM (checksum form). `block` holds block 1, prepared by the Uload command;
// every later block is built in it from the file, so a NAK resends it unchanged. Runs on the worker
// thread; sets the upload read and write constants on the port, which the caller restores afterwards.
class XmodemSender {
public:
    XmodemSender(Port& port, std::FILE* file, TransferBlock& block, LinkState& link, PaneText& pane);

    // Complete when the EOT was acknowledged; TooManyRetries on the tenth time-out or NAK (the first
    // NAK is free); Cancelled when CancelRequest was seen (the receiver is told with 03 03 00);
    // EndNotAcknowledged when the EOT got no ACK; UnknownError when the file could not be read
    // part-way or block 1 was handed over damaged (the receiver is told with the same cancel bytes).
    TransferResult run();

    unsigned retryCount() const { return retryCount_; }

private:
    // Tells the receiver to stop (03 03 00) and gives back `result`.
    TransferResult cancelWith(TransferResult result);
    // Writes the block in `block`; false, with nothing written, when it is not a proper block `current_`.
    bool sendBlock();

    Port& port_;
    std::FILE* file_;
    TransferBlock& block_;
    LinkState& link_;
    PaneText& pane_;
    unsigned current_ = 1;
    unsigned retryCount_ = 0;
};

} // namespace tarvu
