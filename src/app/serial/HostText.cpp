#include "HostText.h"

#include <cstring>

namespace tarvu {

QString HostText::toWidget(const std::string& text) {
    return toWidget(text, pendingCr_);
}

QString HostText::toWidget(const std::string& text, bool& pendingCr) {
    QString out;
    out.reserve(static_cast<qsizetype>(text.size()));
    const char* p = text.data();
    const char* const end = p + text.size();
    if (pendingCr && p != end) {
        pendingCr = false;
        if (*p == '\n') {
            out += QLatin1Char('\n');
            ++p;
        }
    }
    // Whole stretches between carriage returns at a time: a line of text is one conversion, not one per byte.
    while (p != end) {
        const auto* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(end - p)));
        const char* const stop = cr ? cr : end;
        out.append(QLatin1String(p, static_cast<qsizetype>(stop - p)));
        if (!cr)
            break;
        if (cr + 1 == end) {
            pendingCr = true;
            p = end;
        } else if (cr[1] == '\n') {
            out += QLatin1Char('\n');
            p = cr + 2;
        } else {
            p = cr + 1; // a lone carriage return shows nothing
        }
    }
    return out;
}

} // namespace tarvu
