/*
 * Loads the settings record from one section of the profile file and supplies what the
 * configuration dialog needs: its fields' control ids and keys in write order, each key's starting
 * text taken from the record, and how long a typed value may be. loadSettings reads the section
 * once and looks every key up in that copy. configFields and configFieldText serve the dialog, and
 * configSavedText picks the notice shown after a save.
 */
#include "Settings.h"

namespace tarvu {

bool isDevicePath(const std::string& comPort) {
    return comPort.find_first_of("/\\") != std::string::npos;
}

// Only a ComPort value that holds a path separator gets the path limit; every other key, and a
// plain port name, is cut to 79 characters.
std::size_t configFieldKept(const std::string& key, const std::string& text) {
    return key == "ComPort" && isDevicePath(text) ? devicePathKept : fieldKept;
}

SettingsRecord loadSettings(const ProfileFile& file, const std::string& section) {
    const SettingsRecord defaults;
    SettingsRecord r;
    // One pass over the file for all keys: a large file must not be read again for each of them.
    const ProfileSection values = file.readSection(section);
    auto text = [&](const char* key, const std::string& def, std::size_t kept) {
        // readString keeps capacity - 1 characters, so kept + 1 lets exactly kept characters
        // through: a 45-character InitString with kept 39 comes back as its first 39.
        return values.readString(key, def, kept + 1);
    };
    auto number = [&](const char* key, std::int32_t def) { return values.readInt(key, def); };

    // ComPort is first read up to the path limit, because only its text shows whether it is a
    // path; a value without a separator is then cut to 27, so a 40-character port name keeps its
    // first 27.
    r.comPort = text("ComPort", defaults.comPort, devicePathKept);
    if (!isDevicePath(r.comPort) && r.comPort.size() > comPortKept)
        r.comPort.resize(comPortKept);
    r.initString = text("InitString", defaults.initString, initStringKept);
    r.connectString = text("ConnectString", defaults.connectString, connectStringKept);
    r.baudRate = text("BaudRate", defaults.baudRate, baudRateKept);
    r.phoneNumber = text("PhoneNumber", defaults.phoneNumber, phoneNumberKept);
    r.termType = text("TermType", defaults.termType, textKept);
    r.delphiName = text("DelphiName", defaults.delphiName, textKept);
    r.passWord = text("PassWord", defaults.passWord, textKept);
    r.taWindowX = number("TaWindowX", defaults.taWindowX);
    r.taWindowY = number("TaWindowY", defaults.taWindowY);
    r.taWindowH = number("TaWindowH", defaults.taWindowH);
    r.taWindowW = number("TaWindowW", defaults.taWindowW);
    r.mainFontName = text("MainFontName", defaults.mainFontName, textKept);
    r.mainFontSize = number("MainFontSize", defaults.mainFontSize);
    r.editFontName = text("EditFontName", defaults.editFontName, textKept);
    r.editFontSize = number("EditFontSize", defaults.editFontSize);
    r.menuFontName = text("MenuFontName", defaults.menuFontName, textKept);
    r.menuFontSize = number("MenuFontSize", defaults.menuFontSize);
    // Each Custom key is numbered from 1 and has the empty text as its default, not a value from
    // SettingsRecord.
    for (std::size_t n = 0; n < r.custom.size(); ++n)
        r.custom[n] = text(("Custom" + std::to_string(n + 1)).c_str(), "", textKept);
    // Numbers are stored as read, with no limits applied here, so the dialog can show and save
    // back what the file says.
    r.readTimeout = number("ReadTimeout", defaults.readTimeout);
    r.writeTimeout = number("WriteTimeout", defaults.writeTimeout);
    r.bufferText = number("BufferText", defaults.bufferText);
    r.showMenus = number("ShowMenus", defaults.showMenus);
    return r;
}

const std::array<ConfigField, configFieldCount>& configFields() {
    // The order is the order OK writes the fields, not control-id order: BaudRate's 1002 follows
    // ConnectString's 1003, and Custom6 to Custom8 take 1029 to 1031 after Custom5's 1021.
    static const std::array<ConfigField, configFieldCount> fields = {{
        {1000, "ComPort"},      {1001, "InitString"},   {1003, "ConnectString"}, {1002, "BaudRate"},
        {1007, "PhoneNumber"},  {1008, "TermType"},     {1009, "DelphiName"},    {1010, "PassWord"},
        {1011, "ReadTimeout"},  {1012, "WriteTimeout"}, {1013, "TaWindowX"},     {1014, "TaWindowY"},
        {1015, "TaWindowW"},    {1016, "TaWindowH"},    {1017, "Custom1"},       {1018, "Custom2"},
        {1019, "Custom3"},      {1020, "Custom4"},      {1021, "Custom5"},       {1029, "Custom6"},
        {1030, "Custom7"},      {1031, "Custom8"},      {1022, "MainFontName"},  {1023, "EditFontName"},
        {1024, "MenuFontName"}, {1026, "MainFontSize"}, {1027, "EditFontSize"},  {1028, "MenuFontSize"},
    }};
    return fields;
}

std::string configFieldText(const SettingsRecord& r, const std::string& key) {
    struct TextKey {
        const char* key;
        std::string SettingsRecord::*field;
    };
    struct IntKey {
        const char* key;
        std::int32_t SettingsRecord::*field;
    };
    static const TextKey texts[] = {
        {"ComPort", &SettingsRecord::comPort},
        {"InitString", &SettingsRecord::initString},
        {"ConnectString", &SettingsRecord::connectString},
        {"BaudRate", &SettingsRecord::baudRate},
        {"PhoneNumber", &SettingsRecord::phoneNumber},
        {"TermType", &SettingsRecord::termType},
        {"DelphiName", &SettingsRecord::delphiName},
        {"PassWord", &SettingsRecord::passWord},
        {"MainFontName", &SettingsRecord::mainFontName},
        {"EditFontName", &SettingsRecord::editFontName},
        {"MenuFontName", &SettingsRecord::menuFontName},
    };
    static const IntKey ints[] = {
        {"ReadTimeout", &SettingsRecord::readTimeout},   {"WriteTimeout", &SettingsRecord::writeTimeout},
        {"TaWindowX", &SettingsRecord::taWindowX},       {"TaWindowY", &SettingsRecord::taWindowY},
        {"TaWindowW", &SettingsRecord::taWindowW},       {"TaWindowH", &SettingsRecord::taWindowH},
        {"MainFontSize", &SettingsRecord::mainFontSize}, {"EditFontSize", &SettingsRecord::editFontSize},
        {"MenuFontSize", &SettingsRecord::menuFontSize},
    };
    // Texts are returned as stored; integers are formatted with std::to_string, so a window
    // position of -8 reads back as "-8".
    for (const TextKey& t : texts)
        if (key == t.key)
            return r.*(t.field);
    for (const IntKey& i : ints)
        if (key == i.key)
            return std::to_string(r.*(i.field));
    // Custom1 to Custom8 map to custom entries 0 to 7; any other key, such as BufferText or
    // ShowMenus, falls through to the empty text.
    for (int n = 1; n <= 8; ++n)
        if (key == "Custom" + std::to_string(n))
            return r.custom[static_cast<std::size_t>(n - 1)];
    return {};
}

std::string configSavedText(bool noPhoneWarned) {
    return noPhoneWarned ? "You must now restart the program\r\nFor these changes to take effect."
                         : "These changes will not take effect\r\nUntil you restart the program.";
}

} // namespace tarvu
