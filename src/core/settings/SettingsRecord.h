#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "serial/Port.h"

namespace tarvu {

// The settings as read at start, one field per key, each text cut to the length the program keeps,
// plus the values derived from them. Read-only after start.
struct SettingsRecord {
    std::string comPort = "1";                  // kept 27, or a device path up to the path limit
    std::string initString = "ATE1";            // kept 39
    std::string connectString = "CONNECT 2400"; // kept 79: a modem's full connect line
    std::string baudRate = "2400";              // kept 7
    std::string phoneNumber;                    // kept 79: a host name and port must not be cut
    std::string termType = "o";                 // kept 31
    std::string delphiName;                     // kept 31
    std::string passWord;                       // kept 31
    std::int32_t taWindowX = 0;
    std::int32_t taWindowY = 0;
    std::int32_t taWindowH = 450;
    std::int32_t taWindowW = 639;
    std::string mainFontName = "Courier New"; // kept 31
    std::int32_t mainFontSize = 14;
    std::string editFontName = "Times New Roman";
    std::int32_t editFontSize = 20;
    std::string menuFontName = "MS Serif";
    std::int32_t menuFontSize = 16;
    std::array<std::string, 9> custom; // Custom1..Custom9, kept 31 each
    std::int32_t readTimeout = 100;
    std::int32_t writeTimeout = 100;

    // The two option keys only decide two start-up toggles; they are read after the window exists.
    std::int32_t bufferText = 0;
    std::int32_t showMenus = 1;

    // Derived at start.
    std::string deviceName() const;             // "Com%s:" with comPort, as shown in boxes
    bool usesBuiltInModem() const;              // ComPort "tcp": the built-in modem that dials over TCP
    std::string initialisationLine() const;     // initString + "\r\n"
    std::string expectedConnectLine() const;    // connectString + "\r\n"
    TimeoutRecord timeoutRecord() const;        // MAXDWORD, readTimeout (held), 0, writeTimeout, 0
    std::string personalMenuLabel(int n) const; // "%s\tF<n>" with Custom<n>, n = 1..9
};

} // namespace tarvu
