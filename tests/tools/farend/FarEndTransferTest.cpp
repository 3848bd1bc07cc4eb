// File transfers of the far end's file area: lrzsz on the far side, a small XMODEM checksum peer here.
#include "FarEndLine.h"
#include "TempConfig.h"
#include "farend/DemoContent.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

using namespace farend_test;

namespace {

constexpr char Soh = 0x01, Eot = 0x04, Ack = 0x06, Nak = 0x15;

// Builds one 132-byte XMODEM checksum block: SOH, the block number, its complement, 128 data bytes
// padded with 0x1a, and a one-byte sum. Data past 128 bytes is ignored, and only the low 8 bits of
// the number go out, so block 257 is sent as 1 with complement 254.
std::string block(unsigned number, const std::string& data) {
    std::string b(132, '\0');
    b[0] = Soh;
    b[1] = static_cast<char>(number & 0xFF);
    // Number and complement always add up to 255; block 3 carries 3 and 252.
    b[2] = static_cast<char>(255 - (number & 0xFF));
    unsigned sum = 0;
    for (std::size_t i = 0; i < 128; ++i) {
        b[3 + i] = i < data.size() ? data[i] : '\x1a';
        sum += static_cast<unsigned char>(b[3 + i]);
    }
    // The checksum is the sum of all 128 payload bytes modulo 256, padding included: a block of
    // nothing but 0x1a sums to 3328, which is sent as 0x00.
    b[131] = static_cast<char>(sum & 0xFF);
    return b;
}

// Receives a file as the terminal does: NAK to start, ACK per good block, ACK for EOT.
std::optional<std::string> receiveFile(Line& line, int blocksBeforeCancel = -1, bool nakSent = false) {
    // Payload is kept with its padding, so the returned text is always a whole number of 128-byte
    // blocks; callers compare only up to the original length.
    std::string data;
    unsigned expected = 1;
    // nakSent lets a caller that already sent the starting NAK along with its command skip a
    // second one.
    if (!nakSent)
        line.write(std::string(1, Nak));
    // At most 200 blocks or retries, so a far end that keeps sending cannot hang the test; running
    // out returns nullopt.
    for (int rounds = 0; rounds < 200; ++rounds) {
        // An empty read ends the receive with nullopt.
        const std::string first = line.readBytes(1);
        if (first.empty())
            return std::nullopt;
        if (first[0] == Eot) {
            line.write(std::string(1, Ack));
            return data;
        }
        // The rest of a block after its first byte is 131 bytes, so indexes here are one lower
        // than in block(): number at 0, complement at 1, data at 2 to 129, checksum at 130.
        const std::string rest = line.readBytes(131);
        if (first[0] != Soh || rest.size() != 131)
            return std::nullopt;
        unsigned sum = 0;
        for (std::size_t i = 2; i < 130; ++i)
            sum += static_cast<unsigned char>(rest[i]);
        // A wrong number, complement or checksum earns a NAK and the loop waits for a resend with
        // expected unchanged; a repeat of the block just taken is also NAKed here rather than
        // ACKed.
        if (static_cast<unsigned char>(rest[0]) != (expected & 0xFF) ||
            static_cast<unsigned char>(rest[1]) != 255 - (expected & 0xFF) ||
            static_cast<unsigned char>(rest[130]) != (sum & 0xFF)) {
            line.write(std::string(1, Nak));
            continue;
        }
        data += rest.substr(2, 128);
        ++expected;
        // With blocksBeforeCancel 1, the first good block is kept and the three cancel bytes go
        // out where its ACK would; -1 never cancels.
        if (blocksBeforeCancel >= 0 && static_cast<int>(expected) - 1 >= blocksBeforeCancel) {
            line.write("\x03\x03\x03"); // the terminal's cancel
            return data;
        }
        line.write(std::string(1, Ack));
    }
    return std::nullopt;
}

// Sends a file as the terminal does, once the receiver asked with NAK.
bool sendFile(Line& line, const std::string& data) {
    // Nothing is sent until the receiver's NAK arrives; any other byte or no byte fails the send.
    if (line.readBytes(1) != std::string(1, Nak))
        return false;
    // One block per started 128 bytes, the last padded by block(): 300 bytes make blocks 1 to 3,
    // and empty data sends only EOT. A NAK is not retried; anything but ACK fails the send.
    for (unsigned n = 1; (n - 1) * 128 < data.size(); ++n) {
        line.write(block(n, data.substr((n - 1) * 128, 128)));
        if (line.readBytes(1) != std::string(1, Ack))
            return false;
    }
    line.write(std::string(1, Eot));
    // The transfer counts as done only once the EOT is ACKed.
    return line.readBytes(1) == std::string(1, Ack);
}

std::string fileText(const std::filesystem::path& p) {
    // Read in binary so the CR LF line ends compare byte for byte with what travelled over the
    // line.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each test gets a fresh temporary file area holding the demo files, a far end serving it with a
// 20 s transfer limit, and a logged-in line already standing at the FILES> prompt.
class FarEndFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = tarvu::testing::makeTempDir("tarvu-farend-files");
        writeDemoFiles(dir_);
        FarEndOptions o = quick();
        o.filesDir = dir_;
        o.transferLimit = 20s;
        far_ = std::make_unique<FarEnd>(o);
        far_->start();
        line_ = std::make_unique<Line>(far_->slavePath());
        logIn(*line_);
        // Reading up to the prompt leaves nothing unread on the line when the test body starts.
        line_->write("FIL\r");
        line_->readUntil("FILES>");
    }
    void TearDown() override {
        // The line goes before the far end stops, and the directory is removed only after neither
        // uses it.
        line_.reset();
        far_.reset();
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_;
    std::unique_ptr<FarEnd> far_;
    std::unique_ptr<Line> line_;
};

} // namespace

// Lower-case names find the upper-case files; a path that climbs out of the area gets the same
// answer as an unknown name, and uploads refuse both bad names and names already present.
TEST_F(FarEndFiles, ListsReadsAndRefusesBadNames) {
    line_->write("DIR\r");
    const std::string listing = line_->readUntil("FILES>");
    EXPECT_NE(listing.find("WELCOME.TXT"), std::string::npos);
    EXPECT_NE(listing.find("MEETINGS.TXT"), std::string::npos);
    line_->write("READ meetings.txt\r");
    EXPECT_NE(line_->readUntil("FILES>").find("Club evenings"), std::string::npos);
    line_->write("Download NOSUCH.TXT\r");
    EXPECT_NE(line_->readUntil("FILES>").find("No file by that name."), std::string::npos);
    line_->write("Download ../../etc/passwd\r");
    EXPECT_NE(line_->readUntil("FILES>").find("No file by that name."), std::string::npos);
    line_->write("Upload ../escape.txt\r");
    EXPECT_NE(line_->readUntil("FILES>").find("That is not a valid file name."), std::string::npos);
    line_->write("Upload WELCOME.TXT\r");
    EXPECT_NE(line_->readUntil("FILES>").find("already here"), std::string::npos);
    // None of the refused commands may reach the transfer stage, so no record exists.
    EXPECT_TRUE(far_->transfers().empty());
}

TEST_F(FarEndFiles, DownloadThroughSx) {
    line_->write("Download welcome.txt\r");
    line_->readUntil("Start your XMODEM receive now.\r\n");
    const auto data = receiveFile(*line_);
    ASSERT_TRUE(data);
    const std::string original = fileText(dir_ / "WELCOME.TXT");
    // Size in whole blocks: a 300-byte file would arrive as 300 / 128 + 1 = 3 blocks, 384 bytes.
    ASSERT_EQ(data->size(), (original.size() / 128 + 1) * 128);
    EXPECT_EQ(data->substr(0, original.size()), original);
    EXPECT_NE(line_->readUntil("FILES>").find("Transfer complete."), std::string::npos);
    // The record is added only after the far end's pause after a transfer, so it is waited for
    // rather than read at once.
    ASSERT_TRUE(far_->waitForTransfers(1, Limit));
    EXPECT_EQ(far_->transfers()[0].outcome, TransferOutcome::Complete);
    EXPECT_EQ(far_->transfers()[0].name, "WELCOME.TXT");
}

TEST_F(FarEndFiles, DownloadStartedBeforeTheSenderRuns) {
    // The NAK comes with the command, before the far end has even said "start": it must not be lost.
    line_->write("Download MEETINGS.TXT\r" + std::string(1, Nak));
    line_->readUntil("Start your XMODEM receive now.\r\n");
    // true: the NAK already went out with the command, and a second one would be read as a request
    // to resend.
    const auto data = receiveFile(*line_, -1, true);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->substr(0, fileText(dir_ / "MEETINGS.TXT").size()), fileText(dir_ / "MEETINGS.TXT"));
    EXPECT_NE(line_->readUntil("FILES>").find("Transfer complete."), std::string::npos);
}

TEST_F(FarEndFiles, UploadThroughRx) {
    std::string text;
    // Twenty lines of 29 or 30 bytes, 590 bytes in all: five blocks, the last one padded.
    for (int i = 0; i < 20; ++i)
        text += "line " + std::to_string(i) + " of the uploaded file\r\n";
    line_->write("Upload NOTES.TXT\r");
    line_->readUntil("Start your XMODEM send now.\r\n");
    ASSERT_TRUE(sendFile(*line_, text));
    EXPECT_NE(line_->readUntil("FILES>").find("Transfer complete."), std::string::npos);
    const std::string stored = fileText(dir_ / "NOTES.TXT");
    // The stored file may keep the XMODEM padding, so only the uploaded prefix is compared.
    ASSERT_GE(stored.size(), text.size());
    EXPECT_EQ(stored.substr(0, text.size()), text);
    EXPECT_EQ(far_->transfers().at(0).outcome, TransferOutcome::Complete);
}

TEST_F(FarEndFiles, CancelsFromTheTerminalEndTheTransfer) {
    // Download: Ctrl-C three times instead of the second ACK.
    line_->write("Download WELCOME.TXT\r");
    line_->readUntil("Start your XMODEM receive now.\r\n");
    ASSERT_TRUE(receiveFile(*line_, 1));
    EXPECT_NE(line_->readUntil("FILES>").find("Transfer cancelled."), std::string::npos);

    // Upload: the sender's cancel where a block would start; nothing half received is kept.
    line_->write("Upload HALF.TXT\r");
    line_->readUntil("Start your XMODEM send now.\r\n");
    // The far end, as receiver, asks first with NAK.
    EXPECT_EQ(line_->readBytes(1), std::string(1, Nak));
    line_->write(block(1, "first block"));
    EXPECT_EQ(line_->readBytes(1), std::string(1, Ack));
    // Two cancel bytes and a zero where the SOH of block 2 would be.
    line_->write(std::string("\x03\x03\x00", 3));
    EXPECT_NE(line_->readUntil("FILES>").find("Transfer cancelled."), std::string::npos);
    ASSERT_TRUE(far_->waitForTransfers(2, Limit));
    EXPECT_EQ(far_->transfers()[0].outcome, TransferOutcome::Cancelled);
    EXPECT_EQ(far_->transfers()[1].outcome, TransferOutcome::Cancelled);
    // The one block already ACKed must not leave a partial file behind.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "HALF.TXT"));
}
