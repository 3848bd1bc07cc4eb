/*
 * Writes single XMODEM control bytes and the three-byte cancel sequence to the port, one write
 * each.
 */
#include "XmodemLine.h"

#include "serial/Port.h"
#include "transfer/TransferBlock.h"

namespace tarvu::xmodem {

void send(Port& port, std::uint8_t byte) {
    port.write(&byte, 1);
}

void sendCancel(Port& port, std::uint8_t last) {
    const std::uint8_t cancel[3] = {CtrlC, CtrlC, last};
    port.write(cancel, sizeof cancel);
}

} // namespace tarvu::xmodem
