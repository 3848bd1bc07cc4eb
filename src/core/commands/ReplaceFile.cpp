#include "ReplaceFile.h"

#include <cstdio>
#include <system_error>

namespace tarvu {

namespace fs = std::filesystem;

namespace {

// Creates a file that did not exist before ("x": exclusive), so two saves never share a scratch file.
std::FILE* createBeside(const fs::path& target, fs::path& created) {
    const fs::path folder = target.parent_path();
    const std::string base = "." + target.filename().string() + ".saving-";
    for (int n = 0; n < 1000; ++n) {
        fs::path candidate = folder / (base + std::to_string(n));
        if (std::FILE* f = std::fopen(candidate.string().c_str(), "wbx")) {
            created = candidate;
            return f;
        }
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(candidate, ec)))
            return nullptr; // not a name clash: the folder cannot take a new file
    }
    return nullptr;
}

} // namespace

bool replaceFileContents(const fs::path& target, const std::string& bytes) {
    std::error_code ec;
    fs::path dest = target;
    if (fs::is_symlink(fs::symlink_status(dest, ec))) {
        fs::path resolved = fs::canonical(dest, ec);
        if (!ec)
            dest = resolved;
    }
    const fs::file_status old = fs::status(dest, ec);
    // A folder cannot be replaced, and a FIFO or device put in the way is nothing to rename a file over.
    if (fs::exists(old) && !fs::is_regular_file(old))
        return false;
    // A read-only file stays as it is, as an in-place write would have been refused.
    if (fs::exists(old) && (old.permissions() & fs::perms::owner_write) == fs::perms::none)
        return false;

    fs::path scratch;
    std::FILE* f = createBeside(dest, scratch);
    if (!f)
        return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (ok && fs::exists(old))
        fs::permissions(scratch, old.permissions(), fs::perm_options::replace, ec);
    if (ok) {
        fs::rename(scratch, dest, ec);
        ok = !ec;
    }
    if (!ok)
        fs::remove(scratch, ec);
    return ok;
}

} // namespace tarvu
