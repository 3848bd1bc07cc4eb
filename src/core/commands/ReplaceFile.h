#pragma once

#include <filesystem>
#include <string>

namespace tarvu {

// Makes `target` hold exactly `bytes`. The bytes go to a new file beside the target, which is renamed
// over the target only once everything has been written and closed, so a failure at any point leaves
// an existing target untouched. A symbolic link is written through to the file it names; an existing
// file's permissions are kept, and a read-only one is not replaced, nor is anything but a regular file. Returns false
// on any failure (nothing is left behind then).
bool replaceFileContents(const std::filesystem::path& target, const std::string& bytes);

} // namespace tarvu
