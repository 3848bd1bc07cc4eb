#include "XmodemReceiver.h"

#include "Timing.h"
#include "serial/LinkState.h"
#include "serial/PaneText.h"
#include "serial/Port.h"
#include "transfer/BlockCheck.h"
#include "transfer/TransferText.h"
#include "transfer/XmodemLine.h"

namespace tarvu {

using transfer_text::asText;
using transfer_text::format;

XmodemReceiver::XmodemReceiver(Port& port, std::FILE* file, LinkState& link, PaneText& pane)
    : port_(port), file_(file), link_(link), pane_(pane) {}

std::size_t XmodemReceiver::drain() {
    std::uint8_t byte = 0;
    std::size_t thrown = 0;
    while (port_.read(&byte, 1) == 1)
        ++thrown;
    return thrown;
}

TransferResult XmodemReceiver::run() {
    const std::size_t anchor = pane_.selectionStart();

    TimeoutRecord timeouts = port_.timeouts();
    timeouts.readConstant = timing().downloadReadConstantMs;
    port_.setTimeouts(timeouts);

    xmodem::send(port_, xmodem::NAK);
    expected_ = 1;
    retryCount_ = 0;
    unsigned shownChecksum = 0;

    // Bytes refused or drained since our last ACK. When they come to more than half a block, the sender has
    // been sending a block we did not take, and owes it to us: an EOT before our next ACK means it took some
    // other answer (the ACK of a block the line repeated, a damaged NAK) for that block's ACK. Ending then
    // would report success with the block missing, so the EOT is refused like any short read.
    std::size_t refusedSinceAck = 0;
    auto blockOwed = [&] { return refusedSinceAck > TransferBlock::size / 2; };

    TransferBlock block;
    while (true) {
        const std::size_t got = port_.read(block.bytes.data(), TransferBlock::size);
        BlockVerdict verdict = checkBlock(block.bytes.data(), got, expected_, expected_ > 1 ? &lastAccepted_ : nullptr);
        if (verdict == BlockVerdict::EndOfTransfer) {
            if (!blockOwed()) {
                xmodem::send(port_, xmodem::ACK);
                return TransferResult::Complete;
            }
            verdict = BlockVerdict::ImproperSize;
        }
        if (verdict == BlockVerdict::Good || verdict == BlockVerdict::ImproperChecksum)
            shownChecksum = block.checksumByte();
        if (verdict != BlockVerdict::Good) {
            ++retryCount_;
            // A wrong size or number shows what came, up to its first zero byte; a bad checksum does not.
            if (verdict != BlockVerdict::ImproperChecksum) {
                if (std::string echo = asText(block.bytes.data(), got); !echo.empty())
                    pane_.insert(echo);
            }
            const int retry = static_cast<int>(retryCount_);
            if (verdict == BlockVerdict::ImproperSize)
                pane_.insert(format("Retry because of improper block size = %d  Number read = %d\r\n", retry,
                                    static_cast<int>(got)));
            else if (verdict == BlockVerdict::ImproperChecksum)
                pane_.insert(format("Retry because of improper checksum = %d\r\n", retry));
            else
                pane_.insert(format("Retry because of improper block number = %d\r\n", retry));
            if (retryCount_ > xmodem::maxRetries)
                return TransferResult::TooManyRetries;
            if (verdict == BlockVerdict::RepeatOfLast) {
                // Already written: acknowledge it again so that the sender moves on.
                xmodem::send(port_, xmodem::ACK);
                refusedSinceAck = 0;
            } else {
                refusedSinceAck += got + drain();
                xmodem::send(port_, xmodem::NAK);
            }
        } else {
            const bool written =
                std::fwrite(block.data(), 1, TransferBlock::dataSize, file_) == TransferBlock::dataSize &&
                std::fflush(file_) == 0;
            if (!written) {
                // The block cannot be kept, so going on would only lose more of the file.
                xmodem::sendCancel(port_, xmodem::CtrlC);
                drain();
                return TransferResult::UnknownError;
            }
            xmodem::send(port_, xmodem::ACK);
            refusedSinceAck = 0;
            lastAccepted_ = block;
            ++expected_;
        }

        if (link_.takeCancelRequest()) {
            xmodem::sendCancel(port_, xmodem::CtrlC);
            drain();
            return TransferResult::Cancelled;
        }

        pane_.rewriteFromAnchor(anchor, format(" Have Received Block Number %d,  Checksum %d,  Retries %d\r\n",
                                               static_cast<int>(expected_ - 1), static_cast<int>(shownChecksum),
                                               static_cast<int>(retryCount_)));
    }
}

} // namespace tarvu
