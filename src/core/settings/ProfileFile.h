#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tarvu {

// A private-profile (INI) file: "[section]" lines open sections, "key=value" lines follow them.
//
// Reading:
// - Section and key names match without regard to ASCII case; surrounding blanks are ignored.
// - A key is looked up only in the first section of that name; the first line of the key counts.
// - A value is the text after the first '=' up to any carriage return, without surrounding blanks and
//   tabs (no quote removal); so CR CR LF line ends leave no carriage return in a value.
// - Lines starting with ';' or '#' are comments; both CR LF and LF line ends are read.
//
// Writing keeps every byte of the file that it does not change: other keys and sections,
// comments, blank lines, line order and each line's own line end. New lines take the line end
// the file already uses (the first line end found), or "\n" for a new file. The file holds a
// password, so it is made 0600 and an existing narrower mode is kept; a write never widens it.
// The new text goes to a temporary file beside it (the file's name plus ".tmp"), which then
// replaces the old one, so a failed or interrupted write leaves the old file whole. A file or folder
// that is a symbolic link is not written through: the password must not land somewhere else.
class ProfileSection;

class ProfileFile {
public:
    explicit ProfileFile(std::filesystem::path path) : path_(std::move(path)) {}

    const std::filesystem::path& path() const { return path_; }

    // The key's value, or def when the file, the section or the key is missing; cut to
    // capacity - 1 characters (capacity 0 gives the empty text). A key present with an empty
    // value gives the empty text, not def.
    std::string readString(const std::string& section, const std::string& key, const std::string& def,
                           std::size_t capacity) const;

    // The decimal number at the start of the key's value, or def when the file, the section or
    // the key is missing. An optional leading '-' or '+' is honoured; a value without leading
    // digits (empty, letters) gives 0; trailing text after the digits is ignored; values beyond
    // the 32-bit range are clamped to it.
    std::int32_t readInt(const std::string& section, const std::string& key, std::int32_t def) const;

    // The section's keys read in one pass over the file, for looking up many keys without reading
    // the file again for each.
    ProfileSection readSection(const std::string& section) const;

    // Sets the key to value in the section, creating the file (and its folder, 0700), the
    // section and the key as needed. A value is one line: it is cut at its first CR or LF.
    // Returns false, leaving the old file as it was, when the file cannot be read or replaced,
    // when the file or its folder is a symbolic link, or when the section or key name could not be
    // read back (line breaks, ']' or '=').
    bool writeString(const std::string& section, const std::string& key, const std::string& value);

    // Several writes to one section applied in order and saved in one replacement of the file;
    // the result is what the same writeString calls would leave, but it is all or nothing.
    bool writeStrings(const std::string& section, const std::vector<std::pair<std::string, std::string>>& values);

private:
    std::filesystem::path path_;
};

// One section of a profile file as it was when read; lookups follow ProfileFile's rules.
class ProfileSection {
public:
    std::string readString(const std::string& key, const std::string& def, std::size_t capacity) const;
    std::int32_t readInt(const std::string& key, std::int32_t def) const;

private:
    friend class ProfileFile;
    const std::string* find(const std::string& key) const;
    std::vector<std::pair<std::string, std::string>> entries_; // name, value; in file order
};

// The integer rule of readInt applied to a value's text.
std::int32_t profileTextToInt(const std::string& text);

} // namespace tarvu
