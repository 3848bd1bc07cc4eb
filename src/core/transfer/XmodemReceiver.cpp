#include "XmodemReceiver.h"

#include <algorithm>

#include "Timing.h"
#include "serial/LinkState.h"
#include "serial/PaneText.h"
#include "serial/Port.h"
#include "transfer/TransferText.h"

namespace tarvu {

using transfer_text::asText;
using transfer_text::format;

namespace {
constexpr unsigned maxRetries = 9; // the tenth error ends the transfer
} // namespace

XmodemReceiver::XmodemReceiver(Port& port, std::FILE* file, LinkState& link, PaneText& pane)
    : port_(port), file_(file), link_(link), pane_(pane) {}

void XmodemReceiver::send(std::uint8_t byte) {
    port_.write(&byte, 1);
}

void XmodemReceiver::sendCancel() {
    const std::uint8_t cancel[3] = {xmodem::CtrlC, xmodem::CtrlC, xmodem::CtrlC};
    port_.write(cancel, sizeof cancel);
}

void XmodemReceiver::drain() {
    std::uint8_t byte = 0;
    while (port_.read(&byte, 1) == 1) {
    }
}

// The sender repeats a block when our ACK for it was lost. Only an intact copy of the block just
// written counts as a repeat: a block whose number byte alone was damaged must be asked for again.
bool XmodemReceiver::isRepeatOfLastBlock(const TransferBlock& block) const {
    if (expected_ < 2)
        return false;
    if (block.numberByte() != lastAccepted_.numberByte() || block.complementByte() != lastAccepted_.complementByte())
        return false;
    if (block.checksumByte() != block.dataChecksum())
        return false;
    return std::equal(block.data(), block.data() + TransferBlock::dataSize, lastAccepted_.data());
}

TransferResult XmodemReceiver::run() {
    const std::size_t anchor = pane_.selectionStart();

    TimeoutRecord timeouts = port_.timeouts();
    timeouts.readConstant = timing().downloadReadConstantMs;
    port_.setTimeouts(timeouts);

    send(xmodem::NAK);
    expected_ = 1;
    retryCount_ = 0;
    unsigned shownChecksum = 0;

    TransferBlock block;
    while (true) {
        const std::size_t got = port_.read(block.bytes.data(), TransferBlock::size);
        if (got < TransferBlock::size) {
            if (got >= 1 && block.bytes[0] == xmodem::EOT) {
                send(xmodem::ACK);
                return TransferResult::Complete;
            }
            ++retryCount_;
            if (std::string echo = asText(block.bytes.data(), got); !echo.empty())
                pane_.insert(echo);
            pane_.insert(format("Retry because of improper block size = %d  Number read = %d\r\n",
                                static_cast<int>(retryCount_), static_cast<int>(got)));
            if (retryCount_ > maxRetries)
                return TransferResult::TooManyRetries;
            drain();
            send(xmodem::NAK);
        } else if (block.numberByte() != static_cast<std::uint8_t>(expected_ % 256u)) {
            ++retryCount_;
            if (std::string echo = asText(block.bytes.data(), got); !echo.empty())
                pane_.insert(echo);
            pane_.insert(format("Retry because of improper block number = %d\r\n", static_cast<int>(retryCount_)));
            if (retryCount_ > maxRetries)
                return TransferResult::TooManyRetries;
            if (isRepeatOfLastBlock(block)) {
                // Already written: acknowledge it again so that the sender moves on.
                send(xmodem::ACK);
            } else {
                drain();
                send(xmodem::NAK);
            }
        } else {
            shownChecksum = block.checksumByte();
            if (block.dataChecksum() != block.checksumByte()) {
                ++retryCount_;
                pane_.insert(format("Retry because of improper checksum = %d\r\n", static_cast<int>(retryCount_)));
                if (retryCount_ > maxRetries)
                    return TransferResult::TooManyRetries;
                drain();
                send(xmodem::NAK);
            } else {
                const bool written =
                    std::fwrite(block.data(), 1, TransferBlock::dataSize, file_) == TransferBlock::dataSize &&
                    std::fflush(file_) == 0;
                if (!written) {
                    // The block cannot be kept, so going on would only lose more of the file.
                    sendCancel();
                    drain();
                    return TransferResult::UnknownError;
                }
                send(xmodem::ACK);
                lastAccepted_ = block;
                ++expected_;
            }
        }

        if (link_.takeCancelRequest()) {
            sendCancel();
            drain();
            return TransferResult::Cancelled;
        }

        pane_.rewriteFromAnchor(anchor, format(" Have Received Block Number %d,  Checksum %d,  Retries %d\r\n",
                                               static_cast<int>(expected_ - 1), static_cast<int>(shownChecksum),
                                               static_cast<int>(retryCount_)));
    }
}

} // namespace tarvu
