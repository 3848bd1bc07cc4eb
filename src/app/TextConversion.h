#pragma once

#include <QString>
#include <string>

namespace tarvu {

// The core's text is 8-bit with CR LF between lines; the widgets hold Unicode with one line break
// character. Latin-1 maps every byte to one character and back, so no byte is lost on the way.

// Core text to widget text: each CR LF becomes a line break.
QString toWidgetText(const std::string& text);

// Widget text (including a document's raw text or selection, with its paragraph separators) to core
// text: each line break becomes CR LF; characters outside Latin-1 become '?'.
std::string fromWidgetText(const QString& text);

// A single line (caption, list item, command line) without line-break conversion.
inline QString fromLatin1(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::string toLatin1(const QString& text) {
    return text.toLatin1().toStdString();
}

} // namespace tarvu
