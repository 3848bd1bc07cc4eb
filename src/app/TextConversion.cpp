#include "TextConversion.h"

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

} // namespace tarvu
