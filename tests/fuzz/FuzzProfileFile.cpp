// The settings file reader with any file (any text, any size, any encoding): start-up's reading of every key,
// then one key saved as the configuration dialog saves it and everything read again. The input is the
// section name, the key's new value and then the file; its last byte picks the key.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "FuzzSupport.h"
#include "settings/Settings.h"

using namespace tarvu;

namespace {

std::filesystem::path folder;

bool blank(char c) {
    return c == ' ' || c == '\t';
}

std::string trimmed(std::string text) {
    while (!text.empty() && blank(text.back()))
        text.pop_back();
    std::size_t from = 0;
    while (from < text.size() && blank(text[from]))
        ++from;
    return text.substr(from);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Memory-backed when there is such a folder: the reader is what is under test, not the disk.
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    folder = base / ("tarvu-fuzz-profile-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string section = in.ConsumeRandomLengthString(40);
    const std::string value = in.ConsumeRandomLengthString(120);
    const ConfigField& field = configFields()[in.ConsumeIntegralInRange<std::size_t>(0, configFieldCount - 1)];
    const std::filesystem::path path = folder / "Ombrisk.ini";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << in.ConsumeRemainingBytesAsString();

    ProfileFile file(path);
    const SettingsRecord before = loadSettings(file, section);
    // Texts are cut to what is kept of them (a device path for ComPort may be as long as a path).
    FUZZ_REQUIRE(before.comPort.size() <= (isDevicePath(before.comPort) ? devicePathKept : comPortKept));
    FUZZ_REQUIRE(before.initString.size() <= initStringKept && before.baudRate.size() <= baudRateKept);
    FUZZ_REQUIRE(before.connectString.size() <= connectStringKept && before.phoneNumber.size() <= phoneNumberKept);
    FUZZ_REQUIRE(before.passWord.size() <= textKept && before.custom[8].size() <= textKept);

    // A section name that the file can hold comes back as it was written, and nothing else changes.
    const bool nameFits = section.find_first_of("\r\n]") == std::string::npos && trimmed(section) == section;
    const bool saved = file.writeString(section, field.key, value);
    FUZZ_REQUIRE(saved || !nameFits);
    if (saved && nameFits) {
        const std::string oneLine = value.substr(0, value.find_first_of("\r\n"));
        FUZZ_REQUIRE(file.readString(section, field.key, "\x01", 1000) == trimmed(oneLine));
        const SettingsRecord after = loadSettings(file, section);
        for (const ConfigField& other : configFields())
            if (other.controlId != field.controlId)
                FUZZ_REQUIRE(configFieldText(before, other.key) == configFieldText(after, other.key));
        FUZZ_REQUIRE(before.bufferText == after.bufferText && before.showMenus == after.showMenus);
        FUZZ_REQUIRE(before.custom[8] == after.custom[8]);
    }
    return 0;
}
