/*
 * The member overload carries the held carriage return between calls; the static one, which does
 * the work, takes that state from its caller.
 */
#include "HostText.h"

namespace tarvu {

QString HostText::toWidget(const std::string& text) {
    return toWidget(text, pendingCr_);
}

QString HostText::toWidget(const std::string& text, bool& pendingCr) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    // An empty piece leaves a held CR pending; otherwise it is spent, giving one break only when
    // the piece starts with LF.
    if (pendingCr && !text.empty()) {
        pendingCr = false;
        if (text[0] == '\n') {
            out += '\n';
            i = 1;
        }
    }
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r') {
            out += c;
            continue;
        }
        if (i + 1 == text.size())
            pendingCr = true;
        else if (text[i + 1] == '\n')
            out += '\n', ++i;
        // a lone carriage return shows nothing
    }
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

} // namespace tarvu
