/*
 * Turns the stored settings into what the rest of the program uses: the device name, modem lines
 * ending in CR LF, the port time-outs and the labels of the personal menu entries.
 */
#include "SettingsRecord.h"

#include "SettingLimits.h"

namespace tarvu {

namespace {

// A negative multiplier would turn into a wait of about 50 days per byte; none is the nearest sane value.
std::uint32_t multiplier(std::int32_t value) {
    return value < 0 ? 0u : static_cast<std::uint32_t>(value);
}

} // namespace

std::string SettingsRecord::deviceName() const {
    return "Com" + comPort + ":";
}

bool SettingsRecord::usesBuiltInModem() const {
    // Only ASCII A to Z are lowered, so "TCP" and "Tcp" match, but "tcp " with a trailing space
    // does not.
    std::string word = comPort;
    for (char& c : word)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return word == "tcp";
}

std::string SettingsRecord::initialisationLine() const {
    return initString + "\r\n";
}

std::string SettingsRecord::expectedConnectLine() const {
    return connectString + "\r\n";
}

TimeoutRecord SettingsRecord::timeoutRecord() const {
    TimeoutRecord record;
    record.readMultiplier = heldReadTimeout(readTimeout);
    record.readConstant = 0;
    // A negative writeTimeout such as -5 becomes 0; the constants stay 0.
    record.writeMultiplier = multiplier(writeTimeout);
    record.writeConstant = 0;
    return record;
}

std::string SettingsRecord::personalMenuLabel(int n) const {
    // Out-of-range n gives an empty label; n = 3 reads custom[2], for example "Dial\tF3".
    if (n < 1 || n > 9)
        return {};
    return custom[static_cast<std::size_t>(n - 1)] + "\tF" + std::to_string(n);
}

} // namespace tarvu
