/*
 * Tests loadSettings, which fills a SettingsRecord from one user's section of a ProfileFile, and
 * the configuration helpers that show a record as field texts and turn typed control texts into
 * ordered key writes. Each settings file lives in its own temporary folder made by writeFile. The
 * derived values of the record (device name, CRLF-ended modem lines, menu labels, timeout record)
 * are checked alongside the raw fields. The last test covers the SettingLimits helpers, which hold
 * extreme stored numbers to usable ranges where they are used.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "TempConfig.h"
#include "settings/SettingLimits.h"
#include "settings/Settings.h"

namespace fs = std::filesystem;
using namespace tarvu;

namespace {

// The ofstream temporary is flushed and closed at the end of its statement, so the text is on disk
// before the path is returned and read.
fs::path writeFile(const std::string& text) {
    fs::path path = fs::path(tarvu::testing::makeTempDir("tarvu-settings")) / "Ombrisk.ini";
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// With no file every field takes its built-in default. deviceName wraps the default port 1 as
// "Com1:", and initialisationLine and expectedConnectLine are the stored strings followed by CRLF.
TEST(LoadSettings, DefaultsWithoutAFile) {
    ProfileFile file(fs::path(tarvu::testing::makeTempDir("tarvu-settings")) / "Ombrisk.ini");
    SettingsRecord r = loadSettings(file, "ann");
    EXPECT_EQ(r.deviceName(), "Com1:");
    EXPECT_EQ(r.baudRate, "2400");
    EXPECT_EQ(r.initialisationLine(), "ATE1\r\n");
    EXPECT_EQ(r.expectedConnectLine(), "CONNECT 2400\r\n");
    EXPECT_EQ(r.termType, "o");
    EXPECT_EQ(r.phoneNumber + r.delphiName + r.passWord, "");
    EXPECT_EQ(r.taWindowX, 0);
    EXPECT_EQ(r.taWindowY, 0);
    EXPECT_EQ(r.taWindowW, 639);
    EXPECT_EQ(r.taWindowH, 450);
    EXPECT_EQ(r.mainFontName, "Courier New");
    EXPECT_EQ(r.mainFontSize, 14);
    EXPECT_EQ(r.editFontName, "Times New Roman");
    EXPECT_EQ(r.editFontSize, 20);
    EXPECT_EQ(r.menuFontName, "MS Serif");
    EXPECT_EQ(r.menuFontSize, 16);
    EXPECT_EQ(r.bufferText, 0);
    EXPECT_EQ(r.showMenus, 1);
    // Custom menu entries left unset give a label of only a tab and the key name, F1 to F9.
    for (int n = 1; n <= 9; ++n)
        EXPECT_EQ(r.personalMenuLabel(n), "\tF" + std::to_string(n));
    // The default read and write timeouts of 100 become the multipliers, and both constants are
    // zero.
    TimeoutRecord t = r.timeoutRecord();
    EXPECT_EQ(t.readMultiplier, 100u);
    EXPECT_EQ(t.readConstant, 0u);
    EXPECT_EQ(t.writeMultiplier, 100u);
    EXPECT_EQ(t.writeConstant, 0u);
}

// Texts longer than their field are cut to capacity less one. For example 35 characters become 31
// for the fields in the loop below, 40 become 39 for InitString, and BaudRate keeps 7 of 9 digits.
// [Ann] matches "ann" without case, and bob's ComPort is never read.
TEST(LoadSettings, ReadsTheUsersSectionAndCutsEachText) {
    const std::string s40(40, 'i'), s35(35, 'x');
    ProfileFile file(writeFile("[bob]\nComPort=7\n[Ann]\n"
                               "ComPort=" +
                               std::string(30, '9') +
                               "\n"
                               "InitString=" +
                               s40 +
                               "\n"
                               "ConnectString=CONNECT 9600 " +
                               s35 +
                               "\n"
                               "BaudRate=115200000\n"
                               "PhoneNumber=" +
                               s35 +
                               "\n"
                               "TermType=" +
                               s35 +
                               "\n"
                               "DelphiName=" +
                               s35 +
                               "\n"
                               "PassWord=" +
                               s35 +
                               "\n"
                               "TaWindowX=-8\nTaWindowY=12\nTaWindowH=300\nTaWindowW=500\n"
                               "MainFontName=" +
                               s35 +
                               "\nMainFontSize=9\n"
                               "EditFontName=Arial\nEditFontSize=11\n"
                               "MenuFontName=Helvetica\nMenuFontSize=13\n"
                               "Custom3=Read mail\nCustom9=" +
                               s35 +
                               "\n"
                               "ReadTimeout=5\nWriteTimeout=-3\nBufferText=1\nShowMenus=2\n"));
    SettingsRecord r = loadSettings(file, "ann");
    // ComPort keeps 27 nines, so deviceName's "Com" prefix and ':' make 31 characters.
    EXPECT_EQ(r.comPort, std::string(27, '9'));
    EXPECT_EQ(r.deviceName().size(), 31u);
    EXPECT_EQ(r.initString, std::string(39, 'i'));
    EXPECT_EQ(r.connectString, "CONNECT 9600 " + s35);
    EXPECT_EQ(r.baudRate, "1152000");
    // custom is zero-based, so custom[8] holds Custom9.
    for (const std::string* text : {&r.termType, &r.delphiName, &r.passWord, &r.mainFontName, &r.custom[8]})
        EXPECT_EQ(*text, std::string(31, 'x'));
    EXPECT_EQ(r.phoneNumber, s35) << "a host name and port are kept whole, up to the dialog's 79";
    EXPECT_EQ(r.taWindowX, -8);
    EXPECT_EQ(r.taWindowY, 12);
    EXPECT_EQ(r.taWindowH, 300);
    EXPECT_EQ(r.taWindowW, 500);
    EXPECT_EQ(r.mainFontSize, 9);
    EXPECT_EQ(r.editFontName, "Arial");
    EXPECT_EQ(r.editFontSize, 11);
    EXPECT_EQ(r.menuFontName, "Helvetica");
    EXPECT_EQ(r.menuFontSize, 13);
    EXPECT_EQ(r.personalMenuLabel(3), "Read mail\tF3");
    // Index 0 lies outside entries 1 to 9 and gives an empty label.
    EXPECT_EQ(r.personalMenuLabel(0), "");
    EXPECT_EQ(r.bufferText, 1);
    EXPECT_EQ(r.showMenus, 2);
    EXPECT_EQ(r.timeoutRecord().readMultiplier, 5u);
    EXPECT_EQ(r.timeoutRecord().writeMultiplier, 0u) << "a negative multiplier must not become a huge wait";
}

// Only the word tcp, in any letter case, selects the built-in modem. A number, a path that ends in
// tcp, a longer word and an empty port do not.
TEST(LoadSettings, ComPortTcpChoosesTheBuiltInModem) {
    for (const char* value : {"tcp", "TCP", "Tcp"})
        EXPECT_TRUE(loadSettings(ProfileFile(writeFile(std::string("[ann]\nComPort=") + value + "\n")), "ann")
                        .usesBuiltInModem());
    SettingsRecord r;
    for (const char* value : {"1", "/dev/tcp", "tcp0", ""}) {
        r.comPort = value;
        EXPECT_FALSE(r.usesBuiltInModem()) << value;
    }
}

// The empty ComPort is found first, so the later ComPort=2 is never read and deviceName has no
// number. In the second file, BufferText and ShowMenus set to 0 stay 0 rather than taking their
// defaults.
TEST(LoadSettings, PresentButEmptyComPortGivesComColon) {
    ProfileFile file(writeFile("[ann]\nComPort=\nComPort=2\n"));
    EXPECT_EQ(loadSettings(file, "ann").deviceName(), "Com:");
    ProfileFile two(writeFile("[ann]\nComPort=2\nBufferText=0\nShowMenus=0\n"));
    SettingsRecord r = loadSettings(two, "ann");
    EXPECT_EQ(r.deviceName(), "Com2:");
    EXPECT_EQ(r.bufferText, 0);
    EXPECT_EQ(r.showMenus, 0);
}

// Real devices and modems: a stable device path or a modem's full connect line must not be cut, or the
// port never opens and the login never starts. A port number and "tcp" keep the old bound.
TEST(LoadSettings, DevicePathsAndModemConnectLinesAreKeptWhole) {
    // This path is far longer than the 27 characters an ordinary ComPort keeps, and it must come
    // back whole.
    const std::string byId = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    const std::string deep = "/dev/" + std::string(5000, 'd');
    const std::string connect = "CONNECT 115200/V42BIS/LAPM/ARQ";
    ProfileFile file(writeFile("[ann]\nComPort=" + byId + "\nConnectString=" + connect + "\n[bob]\nComPort=" + deep +
                               "\nConnectString=" + std::string(100, 'c') + "\n[cy]\nComPort=tcp\n"));
    const SettingsRecord ann = loadSettings(file, "ann");
    EXPECT_EQ(ann.comPort, byId);
    EXPECT_EQ(ann.expectedConnectLine(), connect + "\r\n");
    const SettingsRecord bob = loadSettings(file, "bob");
    // A path beyond devicePathKept characters is cut to that length, while the connect line is cut
    // to 79 as other texts are.
    EXPECT_EQ(bob.comPort, deep.substr(0, devicePathKept));
    EXPECT_EQ(bob.connectString, std::string(79, 'c'));
    EXPECT_EQ(loadSettings(file, "cy").comPort, "tcp");

    // The dialog writes a path back whole, where any other field stops at 79 characters.
    auto writes =
        configurationWrites([&](int id) { return id == 1000 ? byId + byId : std::string(90, 'x'); }, false, false);
    EXPECT_EQ(writes[0].second, byId + byId);
    EXPECT_EQ(writes[1].second, std::string(79, 'x'));
}

// configFieldText gives a record field by its key name: numbers as signed decimal, texts as
// stored. Custom8 reads custom[7], and Custom9 has no field in the dialog.
TEST(Configuration, FieldTextsShowTheRecord) {
    SettingsRecord r;
    r.taWindowX = -15;
    r.passWord = "secret";
    r.custom[7] = "eight";
    r.custom[8] = "nine";
    EXPECT_EQ(configFieldText(r, "TaWindowX"), "-15");
    EXPECT_EQ(configFieldText(r, "TaWindowW"), "639");
    EXPECT_EQ(configFieldText(r, "PassWord"), "secret");
    EXPECT_EQ(configFieldText(r, "Custom8"), "eight");
    EXPECT_EQ(configFieldText(r, "Custom9"), "") << "no field for Custom9";
}

TEST(Configuration, WritesThirtyKeysInOrderAsTyped) {
    std::map<int, std::string> typed;
    for (const ConfigField& field : configFields())
        typed[field.controlId] = std::string("v") + std::to_string(field.controlId);
    typed[1011] = "12abc";
    typed[1017] = std::string(100, 'c');
    auto writes = configurationWrites([&](int id) { return typed.at(id); }, true, false);
    ASSERT_EQ(writes.size(), 30u);
    const char* order[] = {"ComPort",      "InitString",   "ConnectString", "BaudRate",     "PhoneNumber",
                           "TermType",     "DelphiName",   "PassWord",      "ReadTimeout",  "WriteTimeout",
                           "TaWindowX",    "TaWindowY",    "TaWindowW",     "TaWindowH",    "Custom1",
                           "Custom2",      "Custom3",      "Custom4",       "Custom5",      "Custom6",
                           "Custom7",      "Custom8",      "MainFontName",  "EditFontName", "MenuFontName",
                           "MainFontSize", "EditFontSize", "MenuFontSize",  "BufferText",   "ShowMenus"};
    for (std::size_t i = 0; i < writes.size(); ++i)
        EXPECT_EQ(writes[i].first, order[i]) << i;
    EXPECT_EQ(writes[0].second, "v1000");
    EXPECT_EQ(writes[2].second, "v1003");
    EXPECT_EQ(writes[8].second, "12abc");
    EXPECT_EQ(writes[14].second, std::string(79, 'c'));
    EXPECT_EQ(writes[28].second, "1");
    EXPECT_EQ(writes[29].second, "0");
}

// configSavedText picks one of two fixed notices by its flag.
TEST(Configuration, ClosingNoticeDependsOnRefusedLogOn) {
    EXPECT_EQ(configSavedText(true), "You must now restart the program\r\nFor these changes to take effect.");
    EXPECT_EQ(configSavedText(false), "These changes will not take effect\r\nUntil you restart the program.");
}

} // namespace

// Numbers from a hand-edited file: the record keeps them, their use is held to what it can take.
TEST(SettingLimits, ExtremeNumbersAreHeldWhereTheyAreUsed) {
    // The record keeps stored numbers as parsed. ReadTimeout 2147483648 parses to INT32_MAX,
    // TaWindowX stays INT32_MAX and MainFontSize is INT32_MIN.
    ProfileFile file(writeFile("[ann]\nReadTimeout=2147483648\nTaWindowX=2147483647\nMainFontSize=-2147483648\n"));
    const SettingsRecord r = loadSettings(file, "ann");
    EXPECT_EQ(r.taWindowX, 2147483647);

    // A read that does not wait would spin the worker, one of days would silence it; the user is told.
    for (std::int32_t bad : {0, -5, -2147483647 - 1})
        EXPECT_EQ(heldReadTimeout(bad), 100u) << bad;
    EXPECT_EQ(r.timeoutRecord().readMultiplier, 10000u);
    EXPECT_EQ(readTimeoutNotice(0), "The ReadTimeout setting (0) cannot be used;\r\nit must be 1 to 10000 "
                                    "milliseconds.\r\nThis run uses 100.");
    // Values inside the range give no notice, as both ends, 1 and 10000, show.
    EXPECT_EQ(readTimeoutNotice(1) + readTimeoutNotice(10000), "");
    // heldFontSize holds INT32_MIN at -1000 and leaves an ordinary size as it is.
    EXPECT_EQ(heldFontSize(r.mainFontSize), -1000);
    EXPECT_EQ(heldFontSize(14), 14);

    const Rect desktop{-1280, 0, 3200, 1200}; // a second screen left of the first
    // A rectangle already on the desktop is kept, even at a negative x on the left screen.
    EXPECT_EQ(heldWindowRect(-40, 8, 639, 450, desktop), (Rect{-40, 8, 639, 450}));
    // The desktop spans x -1280 to 1920. The width rises to 1 and x is pulled back to 1920 - 1 =
    // 1919. The height is cut to the desktop's 1200, and y rises to its top, 0.
    EXPECT_EQ(heldWindowRect(r.taWindowX, -2147483647 - 1, -2147483647 - 1, 99999, desktop), (Rect{1919, 0, 1, 1200}));
    // Here x plus width would overflow 32 bits, and the result is the whole desktop rectangle.
    EXPECT_EQ(heldWindowRect(2147483647, 0, 2147483647, 600, Rect{2147483000, 0, 600, 600}),
              (Rect{2147483000, 0, 600, 600}));
    EXPECT_EQ(heldWindowRect(10, 20, 639, 450, Rect{}), (Rect{10, 20, 639, 450})) << "no desktop known";
}
