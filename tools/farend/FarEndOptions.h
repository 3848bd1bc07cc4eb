#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace tarvu::farend {

// Which packet-network dialogue follows the modem's connect line.
enum class NetworkPrompt {
    PleaseLogIn, // "please log in:" then the host name
    Terminal,    // "TERMINAL=" then a carriage return, "@" then "C <host>"
};

// What the modem answers to a dial command.
enum class DialResult { Connect, Busy, NoDialtone, NoCarrier };

// Everything a test or the demo can choose about the far end. The defaults are a well-behaved line
// with no delays, so tests run quickly; the executable adds believable delays.
struct FarEndOptions {
    // Line. A TCP port makes the far end a host on the network instead of a modem on a pseudo-terminal: it
    // listens on 127.0.0.1 (0 picks a free port, FarEnd::tcpPort() tells which), takes one call at a time, and
    // each call starts where the modem's connect line would have left it. -1: the pseudo-terminal and the modem.
    int tcpPort = -1;
    bool telnet = true; // on TCP: speak telnet (echo, binary, suppress-go-ahead; 0xFF doubled); false: raw bytes

    // Modem.
    bool modemEcho = true;                    // command echo at power-on (E1); ATE0 / ATE1 change it
    std::string connectLine = "CONNECT 2400"; // without the line end
    DialResult dialResult = DialResult::Connect;
    std::chrono::milliseconds dialDelay{0};        // from the dial command to its result
    std::chrono::milliseconds guardTime{200};      // silence after "+++" before the modem takes it as an escape
    std::chrono::milliseconds dropCarrierAfter{0}; // after connecting; 0 keeps the carrier

    // Packet network.
    NetworkPrompt networkPrompt = NetworkPrompt::PleaseLogIn;
    std::string serviceHostName = "DELPHI";

    // Service.
    std::string account = "demo";
    std::string password = "demo";
    bool mailNotice = true;  // "You have N new mail messages." before the main menu
    bool commandEcho = true; // echo typed command lines (never the password)
    bool editorEcho = true;  // echo the bytes of a message being typed into the mail editor
    int pageLines = 18;      // lines of a message before "More?"

    // Every byte the far end writes waits this long first, so a test can keep bytes coming.
    std::chrono::milliseconds pace{0};

    // File area: downloads come from here and uploads go here. Empty: the file area is closed.
    std::filesystem::path filesDir;
    std::string sendProgram = "sx";                  // XMODEM sender, run in filesDir with the file name
    std::string receiveProgram = "rx";               // XMODEM receiver, run in filesDir with the file name
    std::chrono::milliseconds transferLimit{120000}; // a transfer still running after this is stopped
    // Quiet after a transfer before the host's own text, as a real host pauses there: a terminal empties its
    // input once a download ends, and text sent at once could go with it.
    std::chrono::milliseconds afterTransfer{300};
};

} // namespace tarvu::farend
