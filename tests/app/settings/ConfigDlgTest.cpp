/*
 * Tests ConfigDlg against a real settings file in a fresh temp directory. open() builds the dialog
 * from a SettingsRecord, the live buffer and menu options and a warned callback, and the OK button
 * saves through ProfileFile into the ann section. WitnessPrompter snapshots the file and the
 * dialog's visibility when a box appears, proving the save comes before the closing box. The tests
 * cover the values shown, the exact keys written, how other sections and unknown keys are kept,
 * cancelling, failed and refused saves, geometry in dialog units and the tab order.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "ScriptedPrompter.h"
#include "TempConfig.h"
#include "settings/ConfigDlg.h"
#include "settings/Settings.h"

namespace fs = std::filesystem;
using namespace tarvu;

namespace {

// A missing path or a folder reads as empty text.
std::string readText(const fs::path& path) {
    if (!fs::is_regular_file(path))
        return {};
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Notes what the file and the dialog looked like when the closing box came up.
class WitnessPrompter : public tarvu::testing::ScriptedPrompter {
public:
    fs::path file;
    QWidget* dialog = nullptr;
    std::string fileAtBox;
    bool dialogOpenAtBox = false;

    Answer message(const std::string& text, const std::optional<std::string>& title, Icon icon,
                   Buttons buttons) override {
        // Taken before the base class records the box, so it shows the file as it stood when the
        // box came up.
        fileAtBox = readText(file);
        dialogOpenAtBox = dialog && dialog->isVisible();
        return ScriptedPrompter::message(text, title, icon, buttons);
    }
};

class ConfigDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A tarvu subfolder under a fresh temp directory, so a test can check the permissions the
        // folder gets when the save creates it.
        path = fs::path(tarvu::testing::makeTempDir("tarvu-config-dlg")) / "tarvu" / "Ombrisk.ini";
        prompter.file = path;
    }
    // Removes the whole temp directory, two levels above the file.
    void TearDown() override { fs::remove_all(path.parent_path().parent_path()); }

    std::unique_ptr<ConfigDlg> open(const SettingsRecord& record, bool bufferOn = false, bool menusOn = true,
                                    bool warned = false) {
        auto dlg = std::make_unique<ConfigDlg>(
            nullptr, record, bufferOn, menusOn, [warned] { return warned; }, prompter, file, "ann");
        prompter.dialog = dlg.get();
        dlg->show();
        return dlg;
    }
    // Control id 1 is the OK button.
    static void clickOk(ConfigDlg& dlg) { qobject_cast<QPushButton*>(dlg.control(1))->click(); }

    fs::path path;
    // Starts on an empty path; useFile points it at the test path once each test has made the file
    // exist or not.
    ProfileFile file{fs::path()};
    WitnessPrompter prompter;

    void useFile() { file = ProfileFile(path); }
};

TEST_F(ConfigDlgTest, OpensWithTheRecordAndTheLiveOptions) {
    useFile();
    SettingsRecord record;
    record.taWindowX = -40;
    record.passWord = "hunter2";
    record.connectString = "CONNECT 9600";
    record.custom[7] = "Custom eight";
    record.custom[8] = "never shown";
    record.bufferText = 0; // the stored options do not decide the boxes
    record.showMenus = 1;
    auto dlg = open(record, true, false);

    EXPECT_EQ(dlg->windowTitle(), "Tarvu Configuration");
    EXPECT_EQ(dlg->field(1013)->text(), "-40");
    // Fields the record leaves unset show its defaults, such as a window width of 639.
    EXPECT_EQ(dlg->field(1015)->text(), "639");
    EXPECT_EQ(dlg->field(1003)->text(), "CONNECT 9600");
    EXPECT_EQ(dlg->field(1010)->text(), "hunter2");
    EXPECT_EQ(dlg->field(1010)->echoMode(), QLineEdit::Normal);
    // custom[7] fills field 1031, while custom[8] has no field at all, as the loop below checks.
    EXPECT_EQ(dlg->field(1031)->text(), "Custom eight");
    EXPECT_EQ(dlg->field(1026)->text(), "14");
    EXPECT_EQ(dlg->field(1024)->text(), "MS Serif");
    // The boxes follow the live bufferOn true and menusOn false, not the record's stored 0 and 1.
    EXPECT_TRUE(qobject_cast<QCheckBox*>(dlg->control(1004))->isChecked());
    EXPECT_FALSE(qobject_cast<QCheckBox*>(dlg->control(1005))->isChecked());
    for (int missing : {1006, 1025, 1032})
        EXPECT_EQ(dlg->control(missing), nullptr);
    // 28 edit fields in all.
    EXPECT_EQ(dlg->findChildren<QLineEdit*>().size(), 28);
    for (QLineEdit* edit : dlg->findChildren<QLineEdit*>())
        EXPECT_NE(edit->text(), "never shown");
    EXPECT_EQ(dlg->findChild<QWidget*>("edit1000")->property("controlId").toInt(), 1000);
    EXPECT_TRUE(qobject_cast<QPushButton*>(dlg->control(1))->isDefault());
}

TEST_F(ConfigDlgTest, OkWithoutChangesWritesThirtyKeysInOrderIntoANewFile) {
    useFile();
    auto dlg = open(SettingsRecord{}, false, true);
    clickOk(*dlg);
    // Thirty keys in a fixed order under a new [ann] section, with defaults and \n line ends in a
    // file that did not exist.
    const std::string expected = "[ann]\nComPort=1\nInitString=ATE1\nConnectString=CONNECT 2400\nBaudRate=2400\n"
                                 "PhoneNumber=\nTermType=o\nDelphiName=\nPassWord=\nReadTimeout=100\n"
                                 "WriteTimeout=100\nTaWindowX=0\nTaWindowY=0\nTaWindowW=639\nTaWindowH=450\n"
                                 "Custom1=\nCustom2=\nCustom3=\nCustom4=\nCustom5=\nCustom6=\nCustom7=\n"
                                 "Custom8=\nMainFontName=Courier New\nEditFontName=Times New Roman\n"
                                 "MenuFontName=MS Serif\nMainFontSize=14\nEditFontSize=20\nMenuFontSize=16\n"
                                 "BufferText=0\nShowMenus=1\n";
    EXPECT_EQ(readText(path), expected);
    // A created file is owner-only 0600 and its created folder 0700.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::mask, fs::perms(0600));
    EXPECT_EQ(fs::status(path.parent_path()).permissions() & fs::perms::mask, fs::perms(0700));

    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].title, std::optional<std::string>("CONFIG"));
    EXPECT_EQ(prompter.boxes[0].text, "These changes will not take effect\r\nUntil you restart the program.");
    EXPECT_EQ(prompter.boxes[0].icon, Icon::Error);
    EXPECT_EQ(prompter.boxes[0].buttons, Buttons::Ok);
    EXPECT_EQ(prompter.fileAtBox, expected) << "the box comes after the save";
    EXPECT_TRUE(prompter.dialogOpenAtBox) << "and while the dialog is still open";
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
}

TEST_F(ConfigDlgTest, SavingKeepsOtherUsersAndCustom9AndStoresTypedText) {
    fs::create_directories(path.parent_path());
    // An existing file with CRLF line ends, another user's section, and an ann section holding an
    // unknown key and a comment.
    std::ofstream(path, std::ios::binary) << "[bob]\r\nPassWord=bobs\r\n\r\n[ann]\r\nCustom9=ninth\r\n; note\r\n";
    useFile();
    SettingsRecord record = loadSettings(file, "ann");
    EXPECT_EQ(record.custom[8], "ninth");
    auto dlg = open(record, false, false, true);
    // Non-numeric text is stored exactly as typed.
    dlg->field(1011)->setText("12abc");
    // A 100-character password is written as 79 characters and loaded back as 31.
    dlg->field(1010)->setText(QString(100, QLatin1Char('p')));
    qobject_cast<QCheckBox*>(dlg->control(1004))->click();
    // Enter in a field presses the default button.
    QTest::keyClick(dlg->field(1000), Qt::Key_Return);

    const std::string text = readText(path);
    // New keys follow the section's last key; the comment after it stays at the end of the section.
    EXPECT_EQ(text.rfind("[bob]\r\nPassWord=bobs\r\n\r\n[ann]\r\nCustom9=ninth\r\nComPort=1\r\n", 0), 0u) << text;
    // The last 35 bytes are the final two keys followed by the comment.
    EXPECT_EQ(text.substr(text.size() - 35), "BufferText=1\r\nShowMenus=0\r\n; note\r\n");
    EXPECT_NE(text.find("\r\nReadTimeout=12abc\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nPassWord=" + std::string(79, 'p') + "\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nBufferText=1\r\nShowMenus=0\r\n"), std::string::npos);
    // The other user's section and the unknown Custom9 key are kept.
    EXPECT_EQ(file.readString("bob", "PassWord", "", 32), "bobs");
    EXPECT_EQ(file.readString("ann", "Custom9", "", 32), "ninth");
    EXPECT_EQ(loadSettings(file, "ann").passWord, std::string(31, 'p'));
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "You must now restart the program\r\nFor these changes to take effect.");
}

TEST_F(ConfigDlgTest, OkKeepsALongDevicePathWhole) {
    // A long device path that must not be cut on load or save.
    const std::string byId = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0-" + std::string(40, 'p');
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << "[ann]\nComPort=" << byId << "\n";
    useFile();
    auto dlg = open(loadSettings(file, "ann"));
    EXPECT_EQ(dlg->field(1000)->text().toStdString(), byId);
    clickOk(*dlg);
    // Read back with a 4096-byte limit, so any shortening by the dialog would show.
    EXPECT_EQ(file.readString("ann", "ComPort", "", 4096), byId);
}

TEST_F(ConfigDlgTest, CancelEscapeAndCloseWriteNothing) {
    fs::create_directories(path.parent_path());
    const std::string before = "[ann]\nComPort=3\n";
    std::ofstream(path, std::ios::binary) << before;
    useFile();

    // Each way out opens a fresh dialog and changes ComPort first, so a write would be visible.
    auto byButton = open(loadSettings(file, "ann"));
    byButton->field(1000)->setText("4");
    qobject_cast<QPushButton*>(byButton->control(2))->click();
    EXPECT_FALSE(byButton->isVisible());

    auto byEscape = open(loadSettings(file, "ann"));
    byEscape->field(1000)->setText("4");
    QTest::keyClick(byEscape->field(1000), Qt::Key_Escape);
    EXPECT_FALSE(byEscape->isVisible());

    auto byClose = open(loadSettings(file, "ann"));
    byClose->field(1000)->setText("4");
    byClose->close();
    EXPECT_FALSE(byClose->isVisible());

    // The file is byte-for-byte unchanged and no box appeared.
    EXPECT_EQ(readText(path), before);
    EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(ConfigDlgTest, FailedSaveIsReportedAndTheDialogStaysOpen) {
    // The settings path is taken by a folder: nothing can be saved there.
    fs::create_directories(path / "x");
    useFile();
    auto dlg = open(SettingsRecord{});
    clickOk(*dlg);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].title, std::optional<std::string>("CONFIG"));
    EXPECT_EQ(prompter.boxes[0].icon, Icon::Error);
    EXPECT_NE(prompter.boxes[0].text.find("could not be saved"), std::string::npos);
    // A failed save leaves the dialog visible.
    EXPECT_TRUE(dlg->isVisible());
}

// The password must not follow a link, nor go into another user's file or folder: refused, with why.
TEST_F(ConfigDlgTest, LinkedOrForeignSettingsAreRefused) {
    // The link's target lies outside the settings folder.
    const fs::path elsewhere = path.parent_path().parent_path() / "elsewhere.ini";
    std::ofstream(elsewhere) << "[ann]\nComPort=1\n";
    fs::create_directories(path.parent_path());
    fs::create_symlink(elsewhere, path);
    useFile();
    auto dlg = open(SettingsRecord{});
    clickOk(*dlg);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "The settings file " + path.string() + "\r\nis a symbolic link to " +
                                          elsewhere.string() + ".\r\nTarvu does not write your password through it.");
    EXPECT_EQ(prompter.boxes[0].title, std::optional<std::string>("CONFIG"));
    EXPECT_TRUE(dlg->isVisible());
    // The link's target is unchanged.
    EXPECT_EQ(readText(elsewhere), "[ann]\nComPort=1\n");

    // Giving a file to another user needs root; without it the rest is skipped.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    fs::remove(path);
    std::ofstream(path) << "[ann]\n";
    // Gives the file to a different user id, so the ownership check must refuse it.
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    clickOk(*dlg);
    ASSERT_EQ(prompter.boxes.size(), 2u);
    EXPECT_EQ(prompter.boxes[1].text, "The settings file " + path.string() +
                                          "\r\nbelongs to another user.\r\nTarvu does not write your password there.");
    EXPECT_EQ(readText(path), "[ann]\n");
}

TEST_F(ConfigDlgTest, ControlsSitWhereTheTemplatePutsThem) {
    useFile();
    auto dlg = open(SettingsRecord{});
    // The dialog units worked out by hand from the dialog font's letters.
    const QFontMetrics metrics(ConfigDlg::dialogFont());
    // The horizontal base is the average width of the 52 letters, rounded half up; the vertical
    // base is the font height.
    const double average =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0;
    const int baseX = static_cast<int>(average + 0.5);
    const int baseY = metrics.height();
    EXPECT_EQ(dlg->units().baseX(), baseX);
    EXPECT_EQ(dlg->units().baseY(), baseY);
    // Units to pixels with rounding: x uses base over 4, y base over 8; for 64 units at baseX 7,
    // (448 + 2) / 4 = 112.
    auto px = [](int units, int base, int div) { return (units * base + div / 2) / div; };

    const QRect comPort = dlg->control(1000)->geometry();
    EXPECT_EQ(comPort, QRect(px(64, baseX, 4), px(8, baseY, 8), px(56, baseX, 4), px(12, baseY, 8)));
    const QRect menuSize = dlg->control(1028)->geometry();
    EXPECT_EQ(menuSize, QRect(px(124, baseX, 4), px(200, baseY, 8), px(24, baseX, 4), px(12, baseY, 8)));
    const QRect showMenus = dlg->control(1005)->geometry();
    EXPECT_EQ(showMenus, QRect(px(128, baseX, 4), px(16, baseY, 8), px(53, baseX, 4), px(10, baseY, 8)));
    EXPECT_EQ(dlg->size(), QSize(px(255, baseX, 4), px(224, baseY, 8)));
    EXPECT_EQ(dlg->findChild<QWidget*>("label1008")->property("text").toString(), "TerminalType");
}

TEST(DialogUnitsRounding, HalvesGoAwayFromZero) {
    // mulDiv works out a times b over c rounded to nearest, halves away from zero; a zero divisor
    // gives -1.
    EXPECT_EQ(DialogUnits::mulDiv(5, 7, 4), 9);   // 8.75
    EXPECT_EQ(DialogUnits::mulDiv(3, 6, 4), 5);   // 4.5
    EXPECT_EQ(DialogUnits::mulDiv(-3, 6, 4), -5); // -4.5
    EXPECT_EQ(DialogUnits::mulDiv(5, 5, 4), 6);   // 6.25
    EXPECT_EQ(DialogUnits::mulDiv(1, 1, 0), -1);
}

TEST_F(ConfigDlgTest, TabGoesThroughTheControlsInTemplateOrder) {
    useFile();
    auto dlg = open(SettingsRecord{});
    QApplication::setActiveWindow(dlg.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    ASSERT_EQ(QApplication::focusWidget(), dlg->control(1)) << "the OK button starts with the focus";
    std::vector<int> seen;
    // 33 presses pass through all 32 focusable controls and come back to OK.
    for (int i = 0; i < 33; ++i) {
        seen.push_back(QApplication::focusWidget()->property("controlId").toInt());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // OK, Cancel, then ids from 1000 up, with 1029 to 1031 coming before 1026 to 1028.
    const std::vector<int> expected = {1,    2,    1000, 1001, 1002, 1003, 1004, 1005, 1007, 1008, 1009,
                                       1010, 1011, 1012, 1013, 1014, 1015, 1016, 1017, 1018, 1019, 1020,
                                       1021, 1022, 1023, 1024, 1029, 1030, 1031, 1026, 1027, 1028, 1};
    EXPECT_EQ(seen, expected);
}

} // namespace
