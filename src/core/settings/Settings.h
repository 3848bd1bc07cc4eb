#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "settings/ProfileFile.h"
#include "settings/SettingsRecord.h"

namespace tarvu {

// Longest texts kept from the file. A port number (or any ComPort that is no path) keeps the old
// bound of 27, so that "Com%s:" fits in 31 characters.
inline constexpr std::size_t comPortKept = 27;
inline constexpr std::size_t initStringKept = 39;
// A modem's connect line ("CONNECT 115200/V42BIS/LAPM/ARQ" and longer): as much as the dialog saves.
inline constexpr std::size_t connectStringKept = 79;
inline constexpr std::size_t baudRateKept = 7;
// As much as the configuration dialog writes: with the built-in modem the phone number is a host name and
// port, and a cut one would dial another host without a word.
inline constexpr std::size_t phoneNumberKept = 79;
inline constexpr std::size_t textKept = 31;
// The platform's path limit less the terminator. Stable device names such as
// /dev/serial/by-id/usb-... are far longer than 27 characters; cut, they name no device.
#ifdef _WIN32
inline constexpr std::size_t devicePathKept = 259;
#else
inline constexpr std::size_t devicePathKept = 4095;
#endif

// A ComPort value holding a path separator names a device by its path.
bool isDevicePath(const std::string& comPort);

// Every key of the section, in the order start-up reads them, with the defaults of SettingsRecord
// for missing keys, texts cut to their kept lengths; BufferText and ShowMenus last.
SettingsRecord loadSettings(const ProfileFile& file, const std::string& section);

// The configuration dialog's edit fields: control id and key, in the order OK writes them.
struct ConfigField {
    int controlId;
    const char* key;
};
inline constexpr std::size_t configFieldCount = 28;
const std::array<ConfigField, configFieldCount>& configFields();

inline constexpr int bufferTextBoxId = 1004;
inline constexpr int showMenusBoxId = 1005;
// The dialog reads at most this many characters from a field; a device path in ComPort, up to the
// path limit.
inline constexpr std::size_t fieldKept = 79;
std::size_t configFieldKept(const std::string& key, const std::string& text);

// The text a field starts with: the record's value for the key, integers as signed decimals.
// Empty for a key that is not one of the fields.
std::string configFieldText(const SettingsRecord& record, const std::string& key);

// The 30 writes of OK, in order: the 28 fields as typed (each cut to configFieldKept; fieldText
// gives the text of a control id), then BufferText and ShowMenus as "1" or "0".
template <typename FieldText>
std::vector<std::pair<std::string, std::string>> configurationWrites(FieldText&& fieldText, bool bufferText,
                                                                     bool showMenus) {
    std::vector<std::pair<std::string, std::string>> writes;
    writes.reserve(configFieldCount + 2);
    for (const ConfigField& field : configFields()) {
        std::string text = fieldText(field.controlId);
        text.resize(std::min(text.size(), configFieldKept(field.key, text)));
        writes.emplace_back(field.key, std::move(text));
    }
    writes.emplace_back("BufferText", bufferText ? "1" : "0");
    writes.emplace_back("ShowMenus", showMenus ? "1" : "0");
    return writes;
}

// The notice shown after a save; which one depends on whether LogOn was refused for want of a
// phone number during this run.
std::string configSavedText(bool noPhoneWarned);
inline constexpr const char* configBoxTitle = "CONFIG";

} // namespace tarvu
