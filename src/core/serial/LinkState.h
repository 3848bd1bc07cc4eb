#pragma once

#include <atomic>
#include <mutex>
#include <string>

namespace tarvu {

// OutgoingText: one slot of pending text. Queuing replaces whatever has not been sent yet. The slot
// is guarded, so the worker always takes a whole text: never half of an old one and half of a new one.
class OutgoingSlot {
public:
    static constexpr std::size_t capacity = 8127; // characters, as the fixed buffer held

    // Replaces the pending text (cut to capacity).
    void queue(std::string text);
    // Replaces the pending text with two pieces: `second` goes out `delayMs` after `first` has been
    // written, with nothing read meanwhile (the packet network's TERMINAL= answer needs this).
    void queueWithFollowUp(std::string first, int delayMs, std::string second);

    struct Pending {
        std::string text;
        int followUpDelayMs = 0;
        std::string followUp; // empty: none
    };
    // Takes the pending text (and its follow-up) and leaves the slot empty.
    Pending takePending();
    // A copy of the pending text, the slot unchanged.
    std::string peek() const;
    bool empty() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::string text_;
    int followUpDelayMs_ = 0;
    std::string followUp_;
};

// Everything the user-interface thread and the serial worker share, all atomics or guarded. Each flag has
// one side that raises it and one place that clears it:
//
//   flag             raised by (user-interface thread unless said)     cleared by
//   typingMode       Send, Send All, NextMessage                       the worker: MessageTypist::type, at
//                                                                      the end of the message
//   sendAllMode      Send All                                          the user-interface thread: Send, or
//                                                                      Send All finding no next message;
//                                                                      the worker only reads it
//   downloadPending  Dload, after DownloadHandle is set                the worker: XmodemTransferSteps::
//                                                                      runDownload, after closing the file
//                                                                      and before the result box
//   uploadPending    Uload, after UploadHandle and UploadBlock         the worker: XmodemTransferSteps::
//                                                                      runUpload, likewise
//   cancelRequest    Cancel, and closing the program                   the worker, only through
//                                                                      takeCancelRequest(): a transfer that
//                                                                      acts on it, and the end of every pass
//   menuCapture,     the line interpreter (while the worker waits      the same two; the worker only reads
//   tailTrim,        for LineReceived) and the host commands           them (the line builder, and
//   hangUpPending                                                      LineInterpreter::mayActOn)
//   reopenRequest    LogOn, before it queues the dial command          the worker: SerialWorker::runPass,
//                                                                      when it sends the queued text
//   keepRunning      starts set                                        closing the program
//
// The pending flags are set last, after what they hand over, and cleared only when the worker is done with
// it, so the handed-over state is never touched by both threads at once.
struct LinkState {
    OutgoingSlot outgoing;

    std::atomic<bool> typingMode{false};
    std::atomic<bool> sendAllMode{false};
    std::atomic<bool> downloadPending{false};
    std::atomic<bool> uploadPending{false};
    std::atomic<bool> cancelRequest{false};

    std::atomic<bool> menuCapture{false};
    std::atomic<int> tailTrim{0};
    std::atomic<int> hangUpPending{0};

    // Set by LogOn before it queues the dial command: the worker opens the port again first if it
    // was lost or never opened (the adapter is plugged in again).
    std::atomic<bool> reopenRequest{false};

    std::atomic<bool> keepRunning{true};

    // Worker thread only: clears CancelRequest and tells whether it was set. Called once a pass, that is
    // once a byte at full speed: a plain load first, the exchange (a locked instruction) only when it is set.
    bool takeCancelRequest() { return cancelRequest.load(std::memory_order_relaxed) && cancelRequest.exchange(false); }
};

} // namespace tarvu
