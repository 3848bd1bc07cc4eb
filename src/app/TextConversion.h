#pragma once

#include <QString>
#include <string>
#include <vector>

namespace tarvu {

// The core's text is 8-bit with CR LF between lines; the widgets hold Unicode with one line break
// character. Latin-1 maps every byte to one character and back, so no byte is lost on the way.

// Core text to widget text: each CR LF becomes a line break.
QString toWidgetText(const std::string& text);

// Widget text (including a document's raw text or selection, with its paragraph separators) to core
// text: each line break becomes CR LF; characters outside Latin-1 become '?'.
std::string fromWidgetText(const QString& text);

// A file's text as lines, each with its own line end: "\r\n", a lone "\n" or "\r", or none for the last
// line. Joining text and end of every line gives the file back.
struct FileLine {
    QString text;
    std::string end;
};
std::vector<FileLine> splitFileText(const std::string& text);

// The user's own text (file names, paths) in the system's encoding, as opposed to the host's 8-bit text.
QString fromLocalText(const std::string& text);

// A single line (caption, list item, command line) without line-break conversion.
inline QString fromLatin1(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::string toLatin1(const QString& text) {
    return text.toLatin1().toStdString();
}

} // namespace tarvu
