#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

// A promise of the code under test that an input broke: say which, and abort so that libFuzzer keeps the
// input as a crash.
#define FUZZ_REQUIRE(condition)                                                                                        \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "%s:%d: broken: %s\n", __FILE__, __LINE__, #condition);                               \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)

namespace tarvu::fuzz {

enum class Allow { Del, Tab };

// What received text may put in TerminalView: printable bytes, the one extra byte allowed, and line ends
// only as CR LF.
inline bool paneTextIsClean(const std::string& text, Allow extra) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c <= 0x7E)
            continue;
        if (c == (extra == Allow::Tab ? '\t' : 0x7F))
            continue;
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        if (c == '\n' && i > 0 && text[i - 1] == '\r')
            continue;
        return false;
    }
    return true;
}

} // namespace tarvu::fuzz
