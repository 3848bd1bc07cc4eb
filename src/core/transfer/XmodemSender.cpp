#include "XmodemSender.h"

#include "Timing.h"
#include "serial/LinkState.h"
#include "serial/PaneText.h"
#include "serial/Port.h"
#include "transfer/BlockCheck.h"
#include "transfer/TransferText.h"
#include "transfer/XmodemLine.h"

namespace tarvu {

using transfer_text::format;

XmodemSender::XmodemSender(Port& port, std::FILE* file, TransferBlock& block, LinkState& link, PaneText& pane)
    : port_(port), file_(file), block_(block), link_(link), pane_(pane) {}

TransferResult XmodemSender::cancelWith(TransferResult result) {
    xmodem::sendCancel(port_, 0x00);
    return result;
}

bool XmodemSender::sendBlock() {
    // Only a block that the receiving side's check takes for the one due goes on the line; block 1 comes
    // from the Uload command, on the other thread.
    if (checkBlock(block_.bytes.data(), TransferBlock::size, current_, nullptr) != BlockVerdict::Good)
        return false;
    port_.write(block_.bytes.data(), TransferBlock::size);
    return true;
}

TransferResult XmodemSender::run() {
    const std::size_t anchor = pane_.selectionStart();

    TimeoutRecord timeouts = port_.timeouts();
    timeouts.readConstant = timing().uploadReadConstantMs;
    timeouts.writeConstant = timing().uploadWriteConstantMs;
    port_.setTimeouts(timeouts);

    current_ = 1;
    retryCount_ = 0;
    bool firstNak = true;

    while (true) {
        std::uint8_t reply = 0;
        if (port_.read(&reply, 1) == 0) {
            ++retryCount_;
            pane_.insert(format("Retry number %d.  Timed out waiting for ACK for block %d\r\n",
                                static_cast<int>(retryCount_), static_cast<int>(current_)));
            if (retryCount_ > xmodem::maxRetries)
                return TransferResult::TooManyRetries;
        } else if (reply == xmodem::NAK) {
            if (firstNak) {
                if (!sendBlock())
                    return cancelWith(TransferResult::UnknownError);
                firstNak = false;
                pane_.insert("Recieved NAK.  Sending block 1.\r\n");
            } else {
                ++retryCount_;
                if (retryCount_ > xmodem::maxRetries)
                    return TransferResult::TooManyRetries;
                if (!sendBlock())
                    return cancelWith(TransferResult::UnknownError);
                pane_.insert(format("Recieved NAK.  Resending block %d  Retry number %d.\r\n",
                                    static_cast<int>(current_), static_cast<int>(retryCount_)));
            }
        } else if (reply == xmodem::ACK && !firstNak) {
            ++current_;
            block_.setHeader(current_);
            std::uint8_t data[TransferBlock::dataSize];
            const std::size_t got = std::fread(data, 1, TransferBlock::dataSize, file_);
            if (got < TransferBlock::dataSize && std::ferror(file_)) {
                // Sending what was read would pass a damaged file off as complete.
                return cancelWith(TransferResult::UnknownError);
            }
            if (got == 0)
                break;
            block_.setData(data, got);
            block_.seal();
            if (!sendBlock())
                return cancelWith(TransferResult::UnknownError);
            pane_.rewriteFromAnchor(anchor, format("Recieved ACK.  Sending block %d. Checksum %d, Retries %d.\r\n",
                                                   static_cast<int>(current_), static_cast<int>(block_.checksumByte()),
                                                   static_cast<int>(retryCount_)));
        }
        // Any other byte (a 'C' asking for the CRC form, line noise) is passed over, and so is an ACK before the
        // first NAK: no block has gone out, and taking it would skip block 1, so that a file of one block would
        // be reported sent when none of it was.

        if (link_.takeCancelRequest())
            return cancelWith(TransferResult::Cancelled);
    }

    xmodem::send(port_, xmodem::EOT);
    std::uint8_t reply = 0;
    if (port_.read(&reply, 1) == 1 && reply == xmodem::ACK)
        return TransferResult::Complete;
    xmodem::send(port_, xmodem::EOT);
    return TransferResult::EndNotAcknowledged;
}

} // namespace tarvu
