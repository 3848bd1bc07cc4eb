#pragma once

#include <filesystem>
#include <string>

namespace tarvu::testing {

// A fresh temporary folder for one test, removed with everything in it at the end. enter() makes it the
// current directory; the directory the test started in is restored at the end in any case.
class ScopedTempDir {
public:
    explicit ScopedTempDir(const std::string& prefix = "tarvu-test");
    ~ScopedTempDir();
    ScopedTempDir(const ScopedTempDir&) = delete;
    ScopedTempDir& operator=(const ScopedTempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    void enter();

    // Whole-file helpers for checking what the program wrote, byte for byte.
    static void write(const std::filesystem::path& file, const std::string& bytes);
    static std::string read(const std::filesystem::path& file);

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

} // namespace tarvu::testing
