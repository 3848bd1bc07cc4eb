#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "serial/LinkState.h"
#include "serial/Port.h"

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

// The line's time-outs as the input picks them: a read may wait up to 200 ms a byte on the port's clock.
inline TimeoutRecord pickTimeouts(FuzzedDataProvider& in) {
    TimeoutRecord timeouts;
    timeouts.readMultiplier = in.ConsumeIntegralInRange<std::uint32_t>(0, 200);
    return timeouts;
}

// The user's cancel as the input picks it: after our n-th write, n from 1 to `most`, or never (n = 0).
class CancelAfterWrite {
public:
    CancelAfterWrite(FuzzedDataProvider& in, int most) : at_(in.ConsumeIntegralInRange(0, most)) {}

    // Counts one write of ours; at the picked one, the user cancels.
    void wrote(LinkState& link) {
        if (++writes_ == at_)
            link.cancelRequest = true;
    }

private:
    int at_;
    int writes_ = 0;
};

} // namespace tarvu::fuzz
