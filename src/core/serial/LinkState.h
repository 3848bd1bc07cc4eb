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
    // Takes the pending text and leaves the slot empty (a follow-up is dropped).
    std::string take();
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

// Everything the user-interface thread and the serial worker share. Each flag is written by one side
// and read by the other; all are atomics.
struct LinkState {
    OutgoingSlot outgoing;

    // user-interface thread -> worker
    std::atomic<bool> typingMode{false};
    std::atomic<bool> sendAllMode{false};
    std::atomic<bool> downloadPending{false};
    std::atomic<bool> uploadPending{false};
    std::atomic<bool> cancelRequest{false};

    // Written by the line interpreter and host commands, read by the line builder.
    std::atomic<bool> menuCapture{false};
    std::atomic<int> tailTrim{0};
    std::atomic<int> hangUpPending{0};

    // Set by LogOn before it queues the dial command: the worker opens the port again first if it
    // was lost or never opened (the adapter is plugged in again).
    std::atomic<bool> reopenRequest{false};

    // Cleared when the program closes so that the worker ends before the port is closed.
    std::atomic<bool> keepRunning{true};
};

} // namespace tarvu
