#include "ProfileFile.h"

#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <system_error>

#include "ReplaceFile.h"

namespace tarvu {

namespace fs = std::filesystem;

namespace {

char foldCase(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (foldCase(a[i]) != foldCase(b[i]))
            return false;
    return true;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string trimmed(const std::string& text, std::size_t from, std::size_t to) {
    while (from < to && isBlank(text[from]))
        ++from;
    while (to > from && isBlank(text[to - 1]))
        --to;
    return text.substr(from, to - from);
}

// One line of the file: its text without the line end, and the line end as it was ("\r\n", "\n",
// or nothing for a last line without one).
struct Line {
    std::string text;
    std::string end;
};

enum class Kind { Section, Key, Other };

struct Parsed {
    Kind kind = Kind::Other;
    std::string name; // section or key name
    std::string value;
};

Parsed parse(const std::string& text) {
    std::size_t start = 0;
    // A byte-order mark in front of the first line must not hide the first section.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        start = 3;
    while (start < text.size() && isBlank(text[start]))
        ++start;
    Parsed result;
    if (start >= text.size())
        return result;
    if (text[start] == '[') {
        std::size_t close = text.find(']', start + 1);
        if (close == std::string::npos)
            close = text.size();
        result.kind = Kind::Section;
        result.name = trimmed(text, start + 1, close);
        return result;
    }
    if (text[start] == ';' || text[start] == '#')
        return result;
    std::size_t eq = text.find('=', start);
    if (eq == std::string::npos)
        return result;
    result.kind = Kind::Key;
    result.name = trimmed(text, start, eq);
    // A carriage return left by a CR CR LF line end (or any stray one) ends the value: a device name or
    // a box title with a line break in it helps nobody.
    const std::size_t cr = text.find('\r', eq + 1);
    result.value = trimmed(text, eq + 1, cr == std::string::npos ? text.size() : cr);
    return result;
}

std::vector<Line> splitLines(const std::string& content) {
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < content.size()) {
        std::size_t nl = content.find('\n', pos);
        if (nl == std::string::npos) {
            lines.push_back({content.substr(pos), ""});
            break;
        }
        std::size_t textEnd = (nl > pos && content[nl - 1] == '\r') ? nl - 1 : nl;
        lines.push_back({content.substr(pos, textEnd - pos), content.substr(textEnd, nl + 1 - textEnd)});
        pos = nl + 1;
    }
    return lines;
}

// The whole file, or nothing when it cannot be read (missing, a folder, no permission).
std::optional<std::string> readAll(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return content;
}

// The keys of the first section of that name, in file order.
std::vector<std::pair<std::string, std::string>> sectionEntries(const fs::path& path, const std::string& section) {
    std::vector<std::pair<std::string, std::string>> entries;
    std::optional<std::string> content = readAll(path);
    if (!content)
        return entries;
    bool inSection = false;
    bool sectionSeen = false;
    for (const Line& line : splitLines(*content)) {
        Parsed parsed = parse(line.text);
        if (parsed.kind == Kind::Section) {
            if (sectionSeen && inSection)
                break; // only the first section of that name counts
            inSection = sameName(parsed.name, section);
            sectionSeen = sectionSeen || inSection;
        } else if (inSection && parsed.kind == Kind::Key) {
            entries.emplace_back(std::move(parsed.name), std::move(parsed.value));
        }
    }
    return entries;
}

std::string cutTo(const std::string& text, std::size_t capacity) {
    if (capacity == 0)
        return {};
    return text.size() < capacity ? text : text.substr(0, capacity - 1);
}

bool nameIsWritable(const std::string& name, bool isSection) {
    for (char c : name) {
        if (c == '\r' || c == '\n')
            return false;
        if (isSection ? c == ']' : c == '=')
            return false;
    }
    return true;
}

// Applies one key write to the lines, keeping every other line as it is.
void applyWrite(std::vector<Line>& lines, const std::string& lineEnd, const std::string& section,
                const std::string& key, const std::string& value) {
    const std::string newText = key + "=" + value;
    std::optional<std::size_t> header;
    std::size_t insertAt = 0; // after the section's last key, or after its header
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Parsed parsed = parse(lines[i].text);
        if (parsed.kind == Kind::Section) {
            if (header)
                break;
            if (sameName(parsed.name, section)) {
                header = i;
                insertAt = i + 1;
            }
        } else if (header && parsed.kind == Kind::Key) {
            if (sameName(parsed.name, key)) {
                lines[i].text = newText;
                return;
            }
            insertAt = i + 1;
        }
    }
    // A line that gets a successor needs a line end of its own.
    auto ensureEnded = [&](std::size_t index) {
        if (index < lines.size() && lines[index].end.empty())
            lines[index].end = lineEnd;
    };
    if (header) {
        if (insertAt > 0)
            ensureEnded(insertAt - 1);
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), Line{newText, lineEnd});
        return;
    }
    if (!lines.empty()) {
        ensureEnded(lines.size() - 1);
        if (!trimmed(lines.back().text, 0, lines.back().text.size()).empty())
            lines.push_back({"", lineEnd}); // a blank line between sections, for the reader's eye
    }
    lines.push_back({"[" + section + "]", lineEnd});
    lines.push_back({newText, lineEnd});
}

// Makes the missing folders above the file, readable by the owner only.
bool makeParentFolders(const fs::path& file) {
    fs::path parent = file.parent_path();
    if (parent.empty())
        return true;
    std::error_code ec;
    std::vector<fs::path> missing;
    for (fs::path dir = parent; !dir.empty() && !fs::exists(dir, ec); dir = dir.parent_path()) {
        missing.push_back(dir);
        if (dir == dir.parent_path())
            break;
    }
    if (missing.empty())
        return fs::is_directory(parent, ec);
    if (!fs::create_directories(parent, ec) && ec)
        return false;
    for (const fs::path& dir : missing)
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
    return fs::is_directory(parent, ec);
}

} // namespace

std::int32_t profileTextToInt(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    constexpr std::int64_t limit = static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1;
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > limit)
            value = limit; // clamped below; stops the accumulator from overflowing
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<std::int32_t>::max())
        value = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

const std::string* ProfileSection::find(const std::string& key) const {
    for (const auto& [name, value] : entries_)
        if (sameName(name, key))
            return &value; // the first line of the key counts
    return nullptr;
}

std::string ProfileSection::readString(const std::string& key, const std::string& def, std::size_t capacity) const {
    const std::string* value = find(key);
    return cutTo(value ? *value : def, capacity);
}

std::int32_t ProfileSection::readInt(const std::string& key, std::int32_t def) const {
    const std::string* value = find(key);
    return value ? profileTextToInt(*value) : def;
}

ProfileSection ProfileFile::readSection(const std::string& section) const {
    ProfileSection result;
    result.entries_ = sectionEntries(path_, section);
    return result;
}

std::string ProfileFile::readString(const std::string& section, const std::string& key, const std::string& def,
                                    std::size_t capacity) const {
    return readSection(section).readString(key, def, capacity);
}

std::int32_t ProfileFile::readInt(const std::string& section, const std::string& key, std::int32_t def) const {
    return readSection(section).readInt(key, def);
}

bool ProfileFile::writeString(const std::string& section, const std::string& key, const std::string& value) {
    return writeStrings(section, {{key, value}});
}

bool ProfileFile::writeStrings(const std::string& section,
                               const std::vector<std::pair<std::string, std::string>>& values) {
    if (!nameIsWritable(section, true))
        return false;
    for (const auto& [key, value] : values)
        if (key.empty() || !nameIsWritable(key, false))
            return false;

    std::error_code ec;
    // A link would carry the password to wherever it points, perhaps a file someone else can read.
    const fs::path target = path_;
    if (fs::is_symlink(fs::symlink_status(target, ec)))
        return false;
    if (const fs::path folder = target.parent_path(); !folder.empty() && fs::is_symlink(fs::symlink_status(folder, ec)))
        return false;

    std::string content;
    fs::perms mode = fs::perms::owner_read | fs::perms::owner_write;
    if (fs::exists(target, ec)) {
        std::optional<std::string> old = readAll(target);
        if (!old)
            return false; // a file we cannot read must not be replaced by one holding only our keys
        content = std::move(*old);
        mode = fs::status(target, ec).permissions() & mode;
        if (ec)
            return false;
    } else if (ec || !makeParentFolders(target)) {
        return false;
    }

    std::vector<Line> lines = splitLines(content);
    std::string lineEnd = "\n";
    for (const Line& line : lines) {
        if (!line.end.empty()) {
            lineEnd = line.end;
            break;
        }
    }
    for (const auto& [key, value] : values) {
        std::string oneLine = value.substr(0, value.find_first_of("\r\n"));
        applyWrite(lines, lineEnd, section, key, oneLine);
    }

    std::string text;
    text.reserve(content.size() + 64 * values.size());
    for (const Line& line : lines) {
        text += line.text;
        text += line.end;
    }
    return replaceFile(target, text, LeftoverTemp::Remove, mode);
}

} // namespace tarvu
