/*
 * Provides the shared transfer-test fixture: a fresh temporary folder with shortened transfer
 * constants, and helpers that write seeded files, read them back, and answer the file dialog
 * before running Dload or Uload. The constructor shortens the timings. The destructor restores the
 * timings, returns to the starting folder and removes the temporary one.
 */
#include "TransferFixture.h"

#include <fstream>
#include <random>
#include <sstream>

#include "TempConfig.h"

namespace tarvu::testing {

TransferFixture::TransferFixture() {
    startFolder = std::filesystem::current_path();
    dir = makeTempDir("tarvu-transfer");
    // Shortened constants in milliseconds keep timeout paths fast; the destructor's resetTiming
    // undoes them for later tests.
    timing().downloadReadConstantMs = 1000;
    timing().uploadReadConstantMs = 3000;
    timing().uploadWriteConstantMs = 1000;
}

TransferFixture::~TransferFixture() {
    resetTiming();
    std::error_code ignored;
    std::filesystem::current_path(startFolder, ignored); // the file dialogs move it
    std::filesystem::remove_all(dir, ignored);
}

TimeoutRecord TransferFixture::ordinaryTimeouts() {
    TimeoutRecord t;
    t.readMultiplier = 2;
    t.writeMultiplier = 2;
    return t;
}

std::string TransferFixture::makeFile(const std::string& name, std::size_t size, std::uint32_t seed) {
    std::mt19937 random(seed);
    // The same seed always gives the same bytes, so a test can rebuild or compare the content.
    std::string bytes(size, '\0');
    for (auto& c : bytes)
        c = static_cast<char>(random() & 0xFFu);
    std::ofstream(path(name), std::ios::binary) << bytes;
    return bytes;
}

std::string TransferFixture::readFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The answer is queued before the command runs, since the command opens the dialog and takes it
// from there.
void TransferFixture::chooseDownload(const std::string& file) {
    prompter.files.push_back(file);
    commands.dload();
}

void TransferFixture::chooseUpload(const std::string& file) {
    prompter.files.push_back(file);
    commands.uload();
}

// Matches a substring in any recorded write, so a test can check one progress line among many.
bool TransferFixture::wrote(const std::string& text) const {
    for (const auto& w : host.written())
        if (w.find(text) != std::string::npos)
            return true;
    return false;
}

} // namespace tarvu::testing
