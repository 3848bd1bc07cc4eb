#pragma once

#include <string>
#include <utility>

namespace tarvu::farend {

// Small text helpers for the far end's command parsing (ASCII only, as on the line).

inline bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

inline std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

inline std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    const auto e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// The first word and the trimmed rest.
inline std::pair<std::string, std::string> splitWord(const std::string& s) {
    const std::string t = trim(s);
    const auto sp = t.find_first_of(" \t");
    if (sp == std::string::npos)
        return {t, {}};
    return {t.substr(0, sp), trim(t.substr(sp))};
}

} // namespace tarvu::farend
