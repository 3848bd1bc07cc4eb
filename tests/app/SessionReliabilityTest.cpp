// The whole program meeting what the world does to it: the adapter pulled out and plugged in again,
// a full or read-only disk, and being ended by a signal.
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <optional>

#include <pwd.h>
#include <sys/mount.h>
#include <unistd.h>

#include "FileSizeLimit.h"
#include "PtyPair.h"
#include "SessionFixture.h"
#include "settings/ConfigDlg.h"
#include "settings/SettingLimits.h"

namespace tarvu::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The serial port is a link to the far end's pseudo-terminal, as /dev/serial/by-id names an adapter:
// removing the link is the device node going away, linking it to a new far end plugs the adapter in again.
class ReliabilityTest : public SessionFixture {
protected:
    void plugIn() {
        std::error_code ec;
        fs::remove(port, ec);
        fs::create_symlink(farEnd->slavePath(), port);
    }
    // LogOn opened the port again: the modem is greeted before it is dialled, and the login completes.
    void logOnReopens() {
        const std::size_t mark = receivedMark();
        click(Command::LogOn);
        ASSERT_TRUE(waitReceived("ATDT 555-0100\r\n", mark)) << receivedSince(mark) << prompter.boxes.size();
        const std::string after = receivedSince(mark);
        EXPECT_EQ(after.find("ATE1\r\n"), 0u) << after;
        ASSERT_TRUE(loggedIn());
    }
    std::size_t boxCount(const std::string& text) const {
        return static_cast<std::size_t>(std::count_if(prompter.boxes.begin(), prompter.boxes.end(),
                                                      [&](const auto& box) { return box.text == text; }));
    }

    fs::path port = work / "ttyModem";
    const std::string lostText = "The comm port " + port.string() +
                                 " is no longer available.\r\nThe program carries on offline.\r\n"
                                 "Plug it in again and press LogOn to use it.";
};

TEST_F(ReliabilityTest, APulledAdapterLeavesTheWindowWorkingOffline) {
    ASSERT_NO_FATAL_FAILURE(start({}, [this](SettingsRecord& s) {
        s.comPort = port.string();
        plugIn();
    }));
    ASSERT_TRUE(logIn());

    farEnd.reset(); // the line hangs up under the program
    ASSERT_TRUE(waitBox(lostText));
    EXPECT_EQ(findBox(lostText)->title, std::optional<std::string>("ERROR"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogue().loggedIn; }, limitMs)) << "logged off with the line";
    EXPECT_EQ(menuItems().front(), "Welcome to Tarvu...");

    click(Command::Switch);
    QTest::keyClicks(window().editorView(), "Written offline");
    prompter.files.push_back((work / "offline.msg").string());
    click(Command::Save);
    EXPECT_EQ(ScopedTempDir::read(work / "offline.msg"), "Written offline");

    click(Command::HostExit); // logged off with the line, so Exit ends the program
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(boxCount(lostText), 1u);
}

TEST_F(ReliabilityTest, LogOnOpensAPortThatCameBackOrWasMissingAtStart) {
    // Missing at start (the modem not yet plugged in), with a ReadTimeout that cannot be used.
    farEnd = std::make_unique<farend::FarEnd>();
    farEnd->start();
    SettingsRecord settings;
    settings.comPort = port.string();
    settings.phoneNumber = "555-0100";
    settings.delphiName = "demo";
    settings.passWord = "demo";
    settings.readTimeout = 0;
    session = std::make_unique<Session>(settings, ProfileFile(profileDir / "Ombrisk.ini"), "tester",
                                        SessionSeams{&prompter, nullptr});
    session->start();
    const std::string cannotOpen =
        "Could not open comm port\r\nSee if proper comm port is set\r\nor if another app is using it.";
    ASSERT_TRUE(waitBox(cannotOpen));
    EXPECT_EQ(findBox(cannotOpen)->title, "Com" + port.string() + ":");
    ASSERT_NE(findBox(readTimeoutNotice(0)), nullptr);
    EXPECT_EQ(boxCount(readTimeoutNotice(0)), 1u);

    plugIn();
    ASSERT_NO_FATAL_FAILURE(logOnReopens());

    // The device node goes away while the line itself would still work: the port is given up all the same.
    fs::remove(port);
    ASSERT_TRUE(waitBox(lostText));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogue().loggedIn; }, limitMs));

    farEnd = std::make_unique<farend::FarEnd>(); // plugged in again, as a new device at the same path
    farEnd->start();
    plugIn();
    ASSERT_NO_FATAL_FAILURE(logOnReopens());
    EXPECT_EQ(boxCount(lostText), 1u);
    EXPECT_EQ(boxCount(cannotOpen), 1u);
}

// A file system that takes no more bytes: a small tmpfs filled up where mounting is allowed; elsewhere
// the file-size limit (SIGXFSZ ignored) makes every write past 1024 bytes fail as a full disk does.
class FullDisk {
public:
    explicit FullDisk(const fs::path& folder) : folder_(folder) {
        fs::create_directories(folder_);
        mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=1m") == 0;
    }
    ~FullDisk() {
        release();
        if (mounted_)
            ::umount2(folder_.c_str(), MNT_DETACH);
    }
    void fill() {
        std::ofstream filler(folder_ / "filler", std::ios::binary);
        while (mounted_ && filler << std::string(4096, 'f')) {
        }
        if (!mounted_)
            limit_.emplace(1024);
    }
    void release() { limit_.reset(); }
    // Only a mount can be read-only for root.
    bool makeReadOnly() {
        return mounted_ && ::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    fs::path folder_;
    bool mounted_ = false;
    std::optional<FileSizeLimit> limit_;
};

// Runs Set Configuration and presses OK in it; a failed save keeps it open, so it is then cancelled.
void saveConfiguration(MainWindow& window) {
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<ConfigDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        qobject_cast<QPushButton*>(dialog->control(1))->click();
        dialog->reject();
    });
    window.runCommand(Command::SetConfiguration);
}

// Every write the program makes for the user meets a full disk, then a read-only one: each says so,
// an old file stays whole, a partial download is closed and named, and nothing reports success.
TEST_F(ReliabilityTest, FullAndReadOnlyDisksAreReportedAndOldFilesKept) {
    const fs::path disk = work / "disk";
    FullDisk full(disk);
    fs::create_directories(disk / "config");
    profileDir = disk / "config";
    // Everything written below is larger than the fallback's limit.
    const std::string settingsBefore = "; " + std::string(2000, 's') + "\n[tester]\nComPort=1\n";
    ScopedTempDir::write(profileDir / "Ombrisk.ini", settingsBefore);
    ScopedTempDir::write(disk / "old.cap", "old capture");
    ScopedTempDir::write(disk / "temp.msg", "old backup");
    ScopedTempDir filesArea{"tarvu-e2e-files"};
    std::string big;
    for (int i = 0; big.size() < 3000; ++i)
        big += static_cast<char>('A' + i % 26);
    ScopedTempDir::write(filesArea / "BIG.BIN", big);
    farend::FarEndOptions options;
    options.filesDir = filesArea.path();
    ASSERT_NO_FATAL_FAILURE(start(options));
    ASSERT_TRUE(logIn());
    ASSERT_TRUE(command("FILES", "FILES>"));
    typeCommandLine("Download BIG.BIN");
    key(Qt::Key_Return);
    ASSERT_TRUE(waitTerminalEndsWith("Start your XMODEM receive now.\r\n"));
    full.fill();

    const std::string download = (disk / "big.bin").string();
    prompter.files.push_back(download);
    click(Command::Dload);
    const std::string failed = "Download failed, Unknown Error.\r\nCould not write to " + download +
                               ";\r\nit keeps only the blocks received before.";
    ASSERT_TRUE(waitBox(failed));
    EXPECT_EQ(big.compare(0, fs::file_size(download), ScopedTempDir::read(download)), 0);
    for (const auto& open : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        EXPECT_NE(fs::read_symlink(open.path(), ec), fs::path(download)) << "the partial download is closed";
    }

    window().terminalView()->setPlainText(QString(1500, QLatin1Char('t')));
    prompter.files.push_back((disk / "old.cap").string());
    click(Command::Save);
    EXPECT_NE(findBox("Error writing to " + (disk / "old.cap").string() + "."), nullptr);
    EXPECT_EQ(ScopedTempDir::read(disk / "old.cap"), "old capture");

    saveConfiguration(window());
    EXPECT_NE(findBox("The settings could not be saved to\r\n" + (profileDir / "Ombrisk.ini").string()), nullptr);
    EXPECT_EQ(ScopedTempDir::read(profileDir / "Ombrisk.ini"), settingsBefore);

    // Send keeps its backup in the current folder, the one of the last file dialog.
    window().editorView()->setPlainText(QString(1500, QLatin1Char('m')));
    click(Command::Send);
    EXPECT_NE(findBox("Error writing to temp.msg."), nullptr);
    EXPECT_EQ(ScopedTempDir::read(disk / "temp.msg"), "old backup");
    for (const auto& box : prompter.boxes)
        EXPECT_EQ(box.text.find("success"), std::string::npos) << box.text;

    full.release();
    if (!full.makeReadOnly())
        GTEST_SKIP() << "this machine cannot mount a file system read-only; the full disk is checked";
    const std::size_t before = prompter.boxes.size();
    prompter.files.push_back((disk / "new.cap").string());
    click(Command::Save);
    saveConfiguration(window());
    prompter.files.push_back((disk / "new.bin").string());
    click(Command::Dload);
    ASSERT_EQ(prompter.boxes.size(), before + 3);
    EXPECT_EQ(prompter.boxes[before].text, "Error writing to " + (disk / "new.cap").string() + ".");
    EXPECT_EQ(prompter.boxes[before + 1].text.rfind("The settings could not be saved", 0), 0u);
    EXPECT_EQ(prompter.boxes[before + 2].text, "I cannot create that file.");
}

// Logging out ends the program with SIGTERM, closing its terminal with SIGHUP: it ends as its window's
// close box ends it, with the port closed and its lock file gone, even with a box open, and shows none.
TEST(EndedBySignal, ThePortIsClosedAndItsLockRemoved) {
    const passwd* user = getpwuid(geteuid());
    ASSERT_NE(user, nullptr);
    for (int signal : {SIGTERM, SIGHUP}) {
        PtyPair line;
        ScopedTempDir config{"tarvu-signal-config"};
        fs::create_directories(config / "tarvu");
        // With SIGHUP, the notice about the ReadTimeout is open when the signal comes.
        ScopedTempDir::write(config / "tarvu" / "Ombrisk.ini",
                             std::string("[") + user->pw_name + "]\nComPort=" + line.slavePath() +
                                 "\nReadTimeout=" + (signal == SIGHUP ? "0" : "10") + "\n");
        QProcess tarvu;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(config.path().string()));
        tarvu.setProcessEnvironment(env);
        tarvu.start(QStringLiteral(TARVU_PROGRAM), {});
        ASSERT_TRUE(tarvu.waitForStarted())
            << tarvu.program().toStdString() << ": " << tarvu.errorString().toStdString();
        ASSERT_EQ(line.readUntil("ATE1\r\n", 30s), "ATE1\r\n");

        // Where the serial port keeps its lock: "pts/3" -> "LCK..pts_3" in the first lock folder it can use.
        std::string name = "LCK.." + line.slavePath().substr(5), lock;
        std::replace(name.begin(), name.end(), '/', '_');
        for (const char* folder : {"/var/lock", "/run/lock", "/tmp", "/var/tmp"})
            if (lock.empty() && fs::exists(fs::path(folder) / name))
                lock = fs::path(folder) / name;
        EXPECT_FALSE(lock.empty()) << "no lock file found for " << line.slavePath();

        ::kill(static_cast<pid_t>(tarvu.processId()), signal);
        ASSERT_TRUE(tarvu.waitForFinished(20000)) << "still running after signal " << signal;
        EXPECT_EQ(tarvu.exitStatus(), QProcess::NormalExit) << signal;
        EXPECT_EQ(tarvu.exitCode(), 0) << signal;
        EXPECT_TRUE(lock.empty() || !fs::exists(lock)) << lock;
    }
}

} // namespace
} // namespace tarvu::testing
