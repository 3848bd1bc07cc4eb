/*
 * Moves text between the core's 8-bit form with CR LF line ends and the widgets' Unicode form. It
 * also splits file text into lines that keep their own ends, and decodes names in the system's
 * encoding.
 */
#include "TextConversion.h"

#include <QFile>

namespace tarvu {

QString toWidgetText(const std::string& text) {
    QString result = fromLatin1(text);
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return result;
}

std::string fromWidgetText(const QString& text) {
    std::string result;
    result.reserve(static_cast<std::size_t>(text.size()) + 16);
    for (const QChar ch : text) {
        const char16_t code = ch.unicode();
        // A line feed, a document's paragraph separator or a line separator each become CR LF, so
        // "a\nb" becomes "a\r\nb".
        if (code == u'\n' || code == 0x2029 || code == 0x2028) {
            result += "\r\n";
        } else if (code <= 0xFF) {
            result += static_cast<char>(static_cast<unsigned char>(code));
        } else {
            result += '?';
        }
    }
    return result;
}

std::vector<FileLine> splitFileText(const std::string& text) {
    std::vector<FileLine> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            // The text after the last line end is always added, so text ending in a line end gives
            // a last empty line, and empty text gives one empty line.
            lines.push_back({fromLatin1(text.substr(start)), {}});
            return lines;
        }
        // Only CR followed by LF counts as one two-byte end. For "a\r\nb\rc" the lines are "a"
        // with "\r\n", "b" with "\r", and "c" with no end.
        const std::size_t endLength = text.compare(end, 2, "\r\n") == 0 ? 2 : 1;
        lines.push_back({fromLatin1(text.substr(start, end - start)), text.substr(end, endLength)});
        start = end + endLength;
    }
}

QString fromLocalText(const std::string& text) {
    return QFile::decodeName(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

} // namespace tarvu
