#pragma once

#include <cstdio>
#include <string>

namespace tarvu::transfer_text {

// printf-style formatting into a string, for the fixed progress and retry lines.
template <typename... Args> std::string format(const char* pattern, Args... args) {
    char buffer[512];
    int n = std::snprintf(buffer, sizeof buffer, pattern, args...);
    if (n < 0)
        return std::string();
    if (static_cast<std::size_t>(n) < sizeof buffer)
        return std::string(buffer, static_cast<std::size_t>(n));
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), pattern, args...);
    big.resize(static_cast<std::size_t>(n));
    return big;
}

// Received bytes shown as text: everything up to the first zero byte.
inline std::string asText(const unsigned char* bytes, std::size_t count) {
    std::size_t n = 0;
    while (n < count && bytes[n] != 0)
        ++n;
    return std::string(reinterpret_cast<const char*>(bytes), n);
}

} // namespace tarvu::transfer_text
