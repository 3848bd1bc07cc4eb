#include "SerialWorker.h"

#include <cstdint>

#include "LinkState.h"
#include "Port.h"
#include "Timing.h"
#include "TransferSteps.h"

namespace tarvu {

SerialWorker::SerialWorker(Port& port, LinkState& link, PaneText& pane, LineHandOff& handOff, TransferSteps* transfers,
                           std::string initialisationLine, Sleeper sleep)
    : port_(port), link_(link), transfers_(transfers), initialisationLine_(std::move(initialisationLine)),
      sleep_(std::move(sleep)), builder_(link, pane, handOff), typist_(port, link, pane, handOff) {}

void SerialWorker::start() {
    // A closed port would only lose it, and a LogOn queued meanwhile must not be replaced by it: the
    // port's reopening greets the modem itself.
    if (port_.isOpen())
        link_.outgoing.queue(initialisationLine_);
}

void SerialWorker::runPass() {
    // The steps clear their pending flag themselves, before their result box: a Dload or Uload given
    // while the box is up sets it again for a later pass, and must find it set.
    if (transfers_ && link_.downloadPending.load()) {
        transfers_->runDownload(port_);
        builder_.cutToFirstCharacter();
    }
    if (transfers_ && link_.uploadPending.load())
        transfers_->runUpload(port_);

    std::uint8_t byte = 0;
    const bool open = port_.isOpen();
    const bool got = open && port_.read(&byte, 1) == 1;
    if (got) {
        builder_.feed(byte);
    } else {
        // Without a port a read fails at once; pause instead so that the loop does not spin.
        if (!open && sleep_)
            sleep_(timing().failedPortPauseMs);
        // LogOn set the request before it queued its text, so seeing the text means seeing the request.
        if (!link_.outgoing.empty() && link_.reopenRequest.exchange(false) && !port_.isOpen() && reopen_ && reopen_()) {
            port_.write(reinterpret_cast<const std::uint8_t*>(initialisationLine_.data()), initialisationLine_.size());
        } else if (!link_.outgoing.empty()) {
            if (link_.typingMode.load()) {
                typist_.type();
                builder_.restartCount(); // the typist's column is LineLength, and typing ends at column 0
            } else
                sendPending();
        }
    }
    link_.takeCancelRequest(); // a request lives for one pass
}

void SerialWorker::sendPending() {
    const OutgoingSlot::Pending pending = link_.outgoing.takePending();
    port_.write(reinterpret_cast<const std::uint8_t*>(pending.text.data()), pending.text.size());
    if (!pending.followUp.empty()) {
        if (sleep_)
            sleep_(pending.followUpDelayMs);
        port_.write(reinterpret_cast<const std::uint8_t*>(pending.followUp.data()), pending.followUp.size());
    }
}

void SerialWorker::run() {
    while (link_.keepRunning.load())
        runPass();
}

} // namespace tarvu
