/*
 * Makes a unique folder and remembers the current directory. The destructor returns to that
 * directory, gives the owner full rights throughout the tree and deletes it. It passes error codes
 * to every call, so it never throws.
 */
#include "ScopedTempDir.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "TempConfig.h"

namespace tarvu::testing {

ScopedTempDir::ScopedTempDir(const std::string& prefix)
    : path_(makeTempDir(prefix)), previous_(std::filesystem::current_path()) {}

ScopedTempDir::~ScopedTempDir() {
    std::error_code ec;
    // Leave the folder first, since enter() may have made it current.
    std::filesystem::current_path(previous_, ec);
    // Tests may have taken permissions away; give them back so that everything can go.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code ignored;
        // Symlinks are skipped, so no permission change follows one out of the folder.
        if (!it->is_symlink(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    }
    // The recursive iterator does not visit the top folder itself, so it gets its rights here.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

void ScopedTempDir::enter() {
    // Unlike the destructor, this throws if the change fails.
    std::filesystem::current_path(path_);
}

void ScopedTempDir::write(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ScopedTempDir::read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace tarvu::testing
