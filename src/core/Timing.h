#pragma once

#include <cstdint>

namespace tarvu {

// Every fixed delay of the program lives here. Tests may shorten them through timing(); the serial
// read and write multipliers are settings (ReadTimeout, WriteTimeout), not constants.
struct Timing {
    int connectPauseMs = 4000;                   // after the modem's connect line, before the terminal identifier
    int terminalFirstPauseMs = 2000;             // "TERMINAL=": before the carriage return
    int terminalSecondPauseMs = 3000;            // "TERMINAL=": between the carriage return and the connect command
    std::uint32_t downloadReadConstantMs = 3300; // read total constant during a download
    std::uint32_t uploadReadConstantMs = 10000;  // read total constant during an upload
    std::uint32_t uploadWriteConstantMs = 3300;  // write total constant during an upload
    int clockTickMs = 1000;                      // the status clock's period
    int failedPortPauseMs = 100;                 // how long a pass waits when the port could not be opened
    int modemGuardMs = 1000;                     // built-in modem: silence after "+++" before it is the escape
    int modemConnectTimeoutMs = 30000;           // built-in modem: a host that has not answered by then is BUSY
    int deviceCheckMs = 1000;                    // how often a quiet line looks whether its device node is still there
    int hostTextQuietMs = 400;                   // host text is spoken once the line has been quiet this long
    int downloadSpeechMs = 5000;                 // a download of unknown size is spoken at most this often
};

// The process-wide timing values.
Timing& timing();

// Restores the real values (for tests that shortened them).
void resetTiming();

} // namespace tarvu
