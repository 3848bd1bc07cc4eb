#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tarvu {

// What may stand at the temporary name. In the program's own settings folder a file or link there can
// only be left over from a crash of ours, and is removed; in a user's folder it may be the user's own
// file, so it is left alone and the write fails instead.
enum class LeftoverTemp { Remove, Keep };

// Makes `target` hold exactly `bytes`, for the settings file and the user's files alike. The bytes go
// to "<target>.tmp" beside it (created anew, never written through), which is renamed over the target
// only once everything has been written and closed, so a failure at any point leaves an existing target
// untouched. Anything at the temporary name but a leftover that may be removed stops the write. `mode`,
// when given, is set before the first byte is written (a new file otherwise gets the process's default).
// Returns false on any failure (nothing of ours is left behind then). The target itself is not checked:
// callers refuse links, folders and devices as their files require.
bool replaceFile(const std::filesystem::path& target, const std::string& bytes, LeftoverTemp leftover,
                 std::optional<std::filesystem::perms> mode = std::nullopt);

} // namespace tarvu
