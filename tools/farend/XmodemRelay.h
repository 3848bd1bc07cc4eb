#pragma once

#include "FarEndOptions.h"
#include "ServiceSession.h"

#include <functional>
#include <string>

namespace tarvu::farend {

struct RelayHooks {
    std::function<void(const std::string&)> received; // bytes that came from the terminal
    std::function<void(const std::string&)> sent;     // bytes that went to the terminal
    std::function<bool()> stopRequested;
    // A line with its own coding (telnet): wire bytes to data and back; empty functions pass bytes unchanged.
    std::function<std::string(const std::string&)> fromLine;
    std::function<std::string(const std::string&)> toLine;
    std::function<void()> closed; // the terminal hung up (a TCP call ended)
};

// Runs one XMODEM transfer with lrzsz (sx to send, rx to receive) in the files folder. The child talks
// through pipes that this function relays to and from the line, so the far end still records every
// byte, can stop the child, and can honour the terminal's cancel: Ctrl-C where a block or an answer
// would start (the terminal never sends the protocol's own cancel byte, which lrzsz waits for).
// A file half received is removed.
TransferOutcome runXmodem(int lineFd, const TransferRequest& request, const FarEndOptions& options,
                          const RelayHooks& hooks);

} // namespace tarvu::farend
