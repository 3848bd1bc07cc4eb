/*
 * Checks where the settings live and several settings helpers. The settings folder is under the
 * configuration home, or under ~/.config when that is relative or unset. An existing file is found
 * whatever the case of its name. The user section comes from the effective user, serial devices
 * come from port numbers, and pane fonts are sized by cell height. The fixture points
 * XDG_CONFIG_HOME at a fresh temporary folder before each test, so settingsFolder resolves inside
 * it, and puts the saved value back afterwards.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>

#include <filesystem>
#include <fstream>

#include <pwd.h>
#include <unistd.h>

#include "TempConfig.h"
#include "settings/Settings.h"
#include "settings/SettingsLocation.h"

namespace fs = std::filesystem;
using namespace tarvu;

namespace {

// Each test gets its own configuration folder and puts the shared one back afterwards.
class SettingsLocationTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = qgetenv("XDG_CONFIG_HOME");
        home = tarvu::testing::makeTempDir("tarvu-xdg");
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(home));
    }
    void TearDown() override {
        qputenv("XDG_CONFIG_HOME", saved);
        // Removes the folder along with any settings file a test wrote into it.
        fs::remove_all(home);
    }
    QByteArray saved;
    std::string home;
};

TEST_F(SettingsLocationTest, FileLivesInTheConfigFolderAndIsFoundWhateverItsCase) {
    const QString folder = QString::fromStdString(home) + "/tarvu";
    EXPECT_EQ(settingsFolder(), folder);
    // With no file there yet, the path is spelled Ombrisk.ini.
    EXPECT_EQ(settingsFilePath(), folder + "/Ombrisk.ini");

    // The first save makes the folder, private to the user.
    ProfileFile file = openSettingsFile();
    ASSERT_TRUE(file.writeString("ann", "ComPort", "2"));
    EXPECT_TRUE(QFile::exists(folder + "/Ombrisk.ini"));
    // The mask drops the special bits, so only owner read, write and search may remain.
    EXPECT_EQ(fs::status(folder.toStdString()).permissions() & fs::perms::mask, fs::perms(0700));

    // Renamed to lower case: the path, the load and the next write all follow the existing file
    // instead of making a second one.
    fs::rename(home + "/tarvu/Ombrisk.ini", home + "/tarvu/ombrisk.ini");
    EXPECT_EQ(settingsFilePath(), folder + "/ombrisk.ini");
    EXPECT_EQ(loadSettings(openSettingsFile(), "ann").comPort, "2");
    ASSERT_TRUE(openSettingsFile().writeString("ann", "BaudRate", "9600"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"ombrisk.ini"}) << "one file, whatever its case";
}

TEST_F(SettingsLocationTest, RelativeOrMissingConfigHomeMeansHomeConfig) {
    // A relative value is passed over just as an unset one is.
    qputenv("XDG_CONFIG_HOME", "relative/path");
    EXPECT_EQ(settingsFolder(), QDir::homePath() + "/.config/tarvu");
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(settingsFolder(), QDir::homePath() + "/.config/tarvu");
}

TEST(CurrentUserSection, NamesTheEffectiveUserNotTheEnvironment) {
    // The expected name comes from the password entry of the effective user, so changing USER must
    // not alter it.
    const passwd* entry = getpwuid(geteuid());
    ASSERT_NE(entry, nullptr);
    const QByteArray saved = qgetenv("USER");
    qputenv("USER", "somebody-else");
    // The section is cut to at most 79 characters; a shorter name is kept whole.
    EXPECT_EQ(currentUserSection(), std::string(entry->pw_name).substr(0, 79));
    qputenv("USER", saved);
}

TEST(DeviceForComPort, NumbersNameSerialPortsAndPathsStand) {
    // A decimal number n names /dev/ttyS(n-1), so 1 gives ttyS0 and 4 gives ttyS3. Paths, bare
    // names, empty text, zero and a number too large all come back as given.
    EXPECT_EQ(deviceForComPort("1"), "/dev/ttyS0");
    EXPECT_EQ(deviceForComPort("4"), "/dev/ttyS3");
    EXPECT_EQ(deviceForComPort("/dev/pts/7"), "/dev/pts/7");
    EXPECT_EQ(deviceForComPort("ttyUSB0"), "ttyUSB0");
    EXPECT_EQ(deviceForComPort(""), "");
    EXPECT_EQ(deviceForComPort("0"), "0");
    EXPECT_EQ(deviceForComPort("99999999999"), "99999999999");
}

// The size is the cell height: the line pitch, as the default terminal's 14 gives about 25 lines.
TEST(MakePaneFont, AsksForFaceAndCellHeightOnly) {
    for (const char* face : {"Courier New", "DejaVu Serif", "DejaVu Sans"})
        for (int height : {14, 16, 20})
            EXPECT_EQ(QFontMetrics(makePaneFont(face, height)).height(), height) << face << " " << height;
    // Where no size gives the height exactly, the nearest one below it.
    EXPECT_NEAR(QFontMetrics(makePaneFont("DejaVu Sans", 37)).height(), 36.5, 0.5);
    QFont font = makePaneFont("Courier New", 14);
    EXPECT_EQ(font.family(), "Courier New");
    // The pixel size ends up smaller than the 14-pixel cell it must fill.
    EXPECT_LT(font.pixelSize(), 14);
    EXPECT_EQ(font.weight(), QFont().weight());
    EXPECT_FALSE(font.italic());
    // A face that is missing still gives a usable font, for the terminal one of fixed pitch.
    EXPECT_FALSE(QFontInfo(makePaneFont("No Such Face Anywhere", 16)).family().isEmpty());
    EXPECT_TRUE(QFontInfo(makePaneFont("No Such Face Anywhere", 16, FontPitch::Fixed)).fixedPitch());
    // A height of zero leaves the default font size as it is.
    EXPECT_EQ(makePaneFont("Courier New", 0).pixelSize(), QFont().pixelSize());
    // A huge height still yields a font whose cell is at most 1000 pixels.
    EXPECT_LE(QFontMetrics(makePaneFont("Courier New", 100000)).height(), 1000);
}

} // namespace
