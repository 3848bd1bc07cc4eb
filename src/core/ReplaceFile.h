#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tarvu {

// Makes `target` hold exactly `bytes`, for the settings file and the user's files alike. The bytes go
// to "<target>.tmp" beside it, which is renamed over the target only once everything has been written
// and closed, so a failure at any point leaves an existing target untouched. A regular file or link
// left at the temporary name by an earlier crash is stale and removed; anything else there stops the
// write. `mode`, when given, is set before the first byte is written (a new file otherwise gets the
// process's default). Returns false on any failure (nothing is left behind then). The target itself is
// not checked: callers refuse links, folders and devices as their files require.
bool replaceFile(const std::filesystem::path& target, const std::string& bytes,
                 std::optional<std::filesystem::perms> mode = std::nullopt);

} // namespace tarvu
