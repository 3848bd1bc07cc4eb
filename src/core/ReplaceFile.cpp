/*
 * Writes a file by way of a temporary sibling that is renamed over the target, so the target holds
 * either its old content or the whole new content.
 */
#include "ReplaceFile.h"

#include <cstdio>
#include <system_error>

namespace tarvu {

namespace fs = std::filesystem;

bool replaceFile(const fs::path& target, const std::string& bytes, LeftoverTemp leftover,
                 std::optional<fs::perms> mode) {
    fs::path temp = target;
    temp += ".tmp";
    std::error_code ec;
    const fs::file_status tempStatus = fs::symlink_status(temp, ec);
    // Only a regular file or a link is removed. A folder or other node at that name stays, and the
    // exclusive open then fails.
    if (leftover == LeftoverTemp::Remove && (fs::is_symlink(tempStatus) || fs::is_regular_file(tempStatus)))
        fs::remove(temp, ec);
    // "x": fail rather than write through whatever appeared at that name meanwhile.
    std::FILE* file = std::fopen(temp.string().c_str(), "wbx");
    if (!file)
        return false;
    bool ok = true;
    if (mode) {
        fs::permissions(temp, *mode, fs::perm_options::replace, ec);
        ok = !ec;
    }
    if (ok && !bytes.empty())
        ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fflush and fclose run even after a failed write, so the handle is always closed.
    ok = std::fflush(file) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    if (ok) {
        fs::rename(temp, target, ec);
        ok = !ec;
    }
    if (!ok)
        fs::remove(temp, ec);
    return ok;
}

} // namespace tarvu
