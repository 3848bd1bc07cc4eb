/*
 * Tests ProfileFile, an INI-style reader and writer, against real files in a new temporary folder
 * for each test. The read tests cover defaults for a missing file, section or key, case-blind
 * names, cutting to a capacity, line-end variants and comments; profileTextToInt has its own
 * table. The write tests check that every other byte is kept, where new keys and sections go, that
 * names which would break the format are refused, that replacement goes through a neighbouring
 * ".tmp" file, that modes are owner-only and that links are refused. The fixture only gives the
 * folder and raw byte helpers; each test builds its own ProfileFile.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "TempConfig.h"
#include "settings/ProfileFile.h"

namespace fs = std::filesystem;
using tarvu::ProfileFile;

namespace {

class ProfileFileTest : public ::testing::Test {
protected:
    // Every path a test uses lives under this folder from makeTempDir, so tests share no files.
    void SetUp() override { dir = tarvu::testing::makeTempDir("tarvu-profile"); }
    // Owner permissions come back first because a test can leave the file at 0400, which could
    // stop remove_all. The error_code overloads keep cleanup from throwing during teardown.
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, ec);
        fs::remove_all(dir, ec);
    }

    // The default name is the settings file; other names give side files or folders in the same
    // folder.
    fs::path file(const std::string& name = "Ombrisk.ini") const { return fs::path(dir) / name; }

    // Binary mode puts "\r\n" and stray bytes on disk exactly as written, so the line-end cases
    // are what the test says.
    static void put(const fs::path& path, const std::string& text) {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    // Reads the whole file as raw bytes for byte-for-byte comparisons with expected text.
    static std::string get(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Masking with perms::mask keeps only the defined permission bits, so results compare directly
    // with plain modes such as 0600.
    static fs::perms mode(const fs::path& path) { return fs::status(path).permissions() & fs::perms::mask; }

    std::string dir;
};

// With no file both readers return the caller's default. With a file, a key that sits only in
// another section does not count.
TEST_F(ProfileFileTest, ReadsDefaultsWhenFileSectionOrKeyIsMissing) {
    ProfileFile missing(file());
    EXPECT_EQ(missing.readString("ann", "ComPort", "1", 32), "1");
    EXPECT_EQ(missing.readInt("ann", "TaWindowW", 639), 639);

    put(file(), "[bob]\nComPort=4\n");
    ProfileFile other(file());
    EXPECT_EQ(other.readString("ann", "ComPort", "1", 32), "1") << "keys only in the given section";
    EXPECT_EQ(other.readString("bob", "InitString", "ATE1", 40), "ATE1");
    EXPECT_EQ(other.readString("bob", "ComPort", "1", 32), "4");
}

// A key with nothing after '=', or only spaces (which are trimmed), gives an empty string, not the
// default. readInt then parses that empty text as 0 rather than returning 7.
TEST_F(ProfileFileTest, EmptyValueIsNotTheDefault) {
    put(file(), "[ann]\nComPort=\nTermType =   \n");
    ProfileFile f(file());
    EXPECT_EQ(f.readString("ann", "ComPort", "1", 32), "");
    EXPECT_EQ(f.readString("ann", "TermType", "o", 32), "");
    EXPECT_EQ(f.readInt("ann", "ComPort", 7), 0);
}

// Capacity counts a terminator, as a C buffer does, so at most capacity-1 characters come back.
// For example 5 gives "0123" of ten digits, 11 gives all ten and 1 gives an empty string.
TEST_F(ProfileFileTest, CutsToCapacityLessOne) {
    put(file(), "[ann]\nInitString=0123456789\n");
    ProfileFile f(file());
    EXPECT_EQ(f.readString("ann", "InitString", "", 5), "0123");
    EXPECT_EQ(f.readString("ann", "InitString", "", 11), "0123456789");
    EXPECT_EQ(f.readString("ann", "InitString", "", 10), "012345678");
    EXPECT_EQ(f.readString("ann", "InitString", "", 1), "");
    EXPECT_EQ(f.readString("ann", "Missing", "abcdef", 4), "abc") << "the default is cut too";
}

// Section and key names match without case, and spaces around key and value are trimmed ("
// comport = 3 " reads as 3). Only the first [Ann] section is searched and the first matching key
// wins, so COMPORT=9 and the later [ANN] with its BaudRate are never seen.
TEST_F(ProfileFileTest, NamesMatchWithoutCaseAndOnlyFirstSectionCounts) {
    put(file(),
        "; settings\r\n[Ann]\r\n  comport = 3 \r\nCOMPORT=9\r\n[bob]\r\nComPort=5\r\n[ANN]\r\nBaudRate=9600\r\n");
    ProfileFile f(file());
    EXPECT_EQ(f.readString("ann", "ComPort", "1", 32), "3");
    EXPECT_EQ(f.readString("ANN", "ComPort", "1", 32), "3");
    EXPECT_EQ(f.readString("Bob", "comPORT", "1", 32), "5");
    EXPECT_EQ(f.readString("ann", "BaudRate", "2400", 8), "2400");
}

TEST_F(ProfileFileTest, ReadsLfAndCrLfAndSkipsComments) {
    // Lines that begin with ';' or '#', and lines without '=', are skipped. Only the first '='
    // splits key from value, so the password keeps its second '='. The three bytes before "[ann]"
    // do not stop that header from matching.
    put(file(), "\xEF\xBB\xBF[ann]\r\n;ComPort=8\r\n#ComPort=8\r\nnot a key\nComPort=2\r\nPassWord=se=cret\n");
    ProfileFile f(file());
    EXPECT_EQ(f.readString("ann", "ComPort", "1", 32), "2");
    EXPECT_EQ(f.readString("ann", "PassWord", "", 32), "se=cret");

    // CR CR LF line ends (a file passed through two converters) leave no carriage return in a value,
    // and one pass over the file answers like the single reads.
    put(file(), "[ann]\r\r\nComPort=/dev/ttyUSB0 \r\r\nBaudRate=9600\r\r\n[bob]\r\r\nComPort=3\r\r\n");
    // f was built before the file was rewritten and still sees the new text, so each read goes
    // back to the file. The doubled carriage return and the trailing space are both gone from the
    // value.
    EXPECT_EQ(f.readString("ann", "ComPort", "1", 32), "/dev/ttyUSB0");
    // readSection reads one section in a single pass. Its lookups use the same case-blind names
    // and the same defaults as ProfileFile's own readers.
    const tarvu::ProfileSection ann = f.readSection("ANN");
    EXPECT_EQ(ann.readString("comport", "1", 32), "/dev/ttyUSB0");
    EXPECT_EQ(ann.readInt("BaudRate", 0), 9600);
    EXPECT_EQ(ann.readInt("Missing", 7), 7);
}

// Optional leading spaces and a sign come first, then decimal digits up to the first other
// character. No digits gives 0, and "0x10" stops at the 'x'. Values beyond 32 bits are held at
// INT32_MAX or INT32_MIN.
TEST(ProfileTextToInt, ParsesLeadingDecimalNumber) {
    struct Case {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"450", 450},
        {"  -12", -12},
        {"+7", 7},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"0x10", 0},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"-99999999999999999999", -2147483647 - 1},
        {"1 2", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tarvu::profileTextToInt(c.text), c.value) << '"' << c.text << '"';
}

// A change rewrites only the first matching line, with the key spelled as the writer gives it
// ("comport=2"). New keys go after the section's last non-blank line. An unterminated last line
// gets the file's CRLF, and a new section follows one blank line. Comments and blank lines stay
// exactly where they were.
TEST_F(ProfileFileTest, WriteKeepsEverythingElseByteForByte) {
    const std::string before = "; shared machine\r\n"
                               "[bob]\r\n"
                               "ComPort=4\r\n"
                               "\r\n"
                               "[ann]\r\n"
                               "ComPort=1\r\n"
                               "; my modem\r\n"
                               "InitString=ATZ\r\n"
                               "\r\n"
                               "[carol]\r\n"
                               "Custom9=odd";
    put(file(), before);
    ProfileFile f(file());
    ASSERT_TRUE(f.writeString("ANN", "comport", "2"));
    ASSERT_TRUE(f.writeString("ann", "BaudRate", "9600"));
    ASSERT_TRUE(f.writeString("carol", "ComPort", "3"));
    ASSERT_TRUE(f.writeString("dave", "ComPort", "5"));
    EXPECT_EQ(get(file()), "; shared machine\r\n"
                           "[bob]\r\n"
                           "ComPort=4\r\n"
                           "\r\n"
                           "[ann]\r\n"
                           "comport=2\r\n"
                           "; my modem\r\n"
                           "InitString=ATZ\r\n"
                           "BaudRate=9600\r\n"
                           "\r\n"
                           "[carol]\r\n"
                           "Custom9=odd\r\n"
                           "ComPort=3\r\n"
                           "\r\n"
                           "[dave]\r\n"
                           "ComPort=5\r\n");
    // The line that gained a line end still reads back as before.
    EXPECT_EQ(f.readString("carol", "Custom9", "", 32), "odd");
}

// A file that did not exist is written with LF line ends. Rewriting a key keeps its place, so
// PassWord stays ahead of TaWindowX.
TEST_F(ProfileFileTest, NewFileUsesLfAndRoundTrips) {
    ProfileFile f(file());
    ASSERT_TRUE(f.writeString("ann", "PassWord", "pw"));
    ASSERT_TRUE(f.writeString("ann", "TaWindowX", "-20"));
    ASSERT_TRUE(f.writeString("ann", "PassWord", "pw2"));
    EXPECT_EQ(get(file()), "[ann]\nPassWord=pw2\nTaWindowX=-20\n");
    EXPECT_EQ(f.readInt("ann", "TaWindowX", 0), -20);
}

// A line break in a value cuts the value at that point, so no extra line or section can enter the
// file. A section name with ']', a key with '=' and an empty key are refused with false, and the
// file stays unchanged.
TEST_F(ProfileFileTest, ValueCannotInjectLines) {
    ProfileFile f(file());
    ASSERT_TRUE(f.writeString("ann", "Custom1", "dir\r\n[bob]\r\nPassWord=x"));
    EXPECT_EQ(get(file()), "[ann]\nCustom1=dir\n");
    EXPECT_FALSE(f.writeString("a]b", "ComPort", "1"));
    EXPECT_FALSE(f.writeString("ann", "Com=Port", "1"));
    EXPECT_FALSE(f.writeString("ann", "", "1"));
    EXPECT_EQ(get(file()), "[ann]\nCustom1=dir\n");
}

// The first write creates the missing parent folders with mode 0700 and the file with 0600.
TEST_F(ProfileFileTest, FileAndFolderAreMadePrivateAndNeverWidened) {
    fs::path nested = fs::path(dir) / "config" / "tarvu" / "Ombrisk.ini";
    ProfileFile f(nested);
    ASSERT_TRUE(f.writeString("ann", "PassWord", "secret"));
    EXPECT_EQ(mode(nested), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(mode(nested.parent_path()), fs::perms::owner_all);
    EXPECT_EQ(mode(nested.parent_path().parent_path()), fs::perms::owner_all);

    // A wide file is narrowed on the next write; a narrower one stays as it is.
    fs::permissions(nested, fs::perms(0644), fs::perm_options::replace);
    ASSERT_TRUE(f.writeString("ann", "PassWord", "other"));
    EXPECT_EQ(mode(nested), fs::perms(0600));
    fs::permissions(nested, fs::perms(0400), fs::perm_options::replace);
    ASSERT_TRUE(f.writeString("ann", "PassWord", "third"));
    EXPECT_EQ(mode(nested), fs::perms(0400));
    EXPECT_EQ(f.readString("ann", "PassWord", "", 32), "third");
}

// The new text goes first to the settings path plus ".tmp". If that name is a folder, writeString
// returns false and the old file is untouched. A leftover regular file there is overwritten and is
// gone once the write succeeds.
TEST_F(ProfileFileTest, FailedWriteLeavesOldFileAndReportsFailure) {
    const std::string before = "[ann]\nPassWord=keep\n";
    put(file(), before);
    ProfileFile f(file());

    // Something that is not a stale temporary file stands where the new text would be written.
    fs::path blocker = file();
    blocker += ".tmp";
    fs::create_directories(blocker / "inside");
    EXPECT_FALSE(f.writeString("ann", "PassWord", "lost"));
    EXPECT_EQ(get(file()), before);
    fs::remove_all(blocker);

    // A stale temporary file from an earlier crash does not stop the next write.
    put(blocker, "half written");
    // The stale file is replaced and then moved away, so no ".tmp" remains after a successful
    // write.
    EXPECT_TRUE(f.writeString("ann", "PassWord", "new"));
    EXPECT_FALSE(fs::exists(blocker));

    // A folder can be neither read nor replaced as a settings file.
    fs::create_directories(file("Folder.ini") / "x");
    // A settings path that is itself a folder makes the write fail rather than be replaced.
    EXPECT_FALSE(ProfileFile(file("Folder.ini")).writeString("ann", "ComPort", "1"));

    // A parent that is a regular file cannot hold the settings.
    put(file("plain"), "x");
    // A regular file cannot become the parent folder, so the write fails and that file keeps its
    // byte "x".
    EXPECT_FALSE(ProfileFile(file("plain") / "Ombrisk.ini").writeString("ann", "ComPort", "1"));
    EXPECT_EQ(get(file("plain")), "x");
}

// writeStrings applies its pairs in order, as repeated writeString calls would. ComPort is
// appended as 2 and then updated to 3 in that same place, ShowMenus is updated in place, and
// BaudRate is appended once.
TEST_F(ProfileFileTest, BatchWriteEqualsSingleWrites) {
    const std::string start = "[bob]\nComPort=4\n[ann]\nShowMenus=0\n";
    put(file("a.ini"), start);
    put(file("b.ini"), start);
    std::vector<std::pair<std::string, std::string>> writes = {
        {"ComPort", "2"}, {"ShowMenus", "1"}, {"BaudRate", "9600"}, {"ComPort", "3"}};
    ProfileFile a(file("a.ini"));
    ProfileFile b(file("b.ini"));
    ASSERT_TRUE(a.writeStrings("ann", writes));
    for (const auto& [key, value] : writes)
        ASSERT_TRUE(b.writeString("ann", key, value));
    EXPECT_EQ(get(file("a.ini")), get(file("b.ini")));
    EXPECT_EQ(get(file("a.ini")), "[bob]\nComPort=4\n[ann]\nShowMenus=1\nComPort=3\nBaudRate=9600\n");
}

// The password must not follow a link to wherever it points (perhaps a file others can read).
TEST_F(ProfileFileTest, RefusesToWriteThroughALinkedFileOrFolder) {
    put(file("real.ini"), "[ann]\nComPort=1\n");
    // The settings path becomes a symbolic link to a real file in the same folder.
    fs::create_symlink(file("real.ini"), file());
    // Writing through the link fails, and both the link and its target are left as they were.
    EXPECT_FALSE(ProfileFile(file()).writeString("ann", "PassWord", "secret"));
    EXPECT_TRUE(fs::is_symlink(file()));
    EXPECT_EQ(get(file("real.ini")), "[ann]\nComPort=1\n");
    EXPECT_EQ(ProfileFile(file()).readString("ann", "ComPort", "", 32), "1") << "reading through it is harmless";

    fs::create_directory(file("elsewhere"));
    // A linked folder anywhere in the path is refused too, and nothing is created in the folder it
    // points to.
    fs::create_directory_symlink(file("elsewhere"), file("tarvu"));
    EXPECT_FALSE(ProfileFile(file("tarvu") / "Ombrisk.ini").writeString("ann", "PassWord", "secret"));
    EXPECT_TRUE(fs::is_empty(file("elsewhere")));
}

} // namespace
