#pragma once

#include <QFont>
#include <QString>

#include <filesystem>
#include <string>

#include "settings/ProfileFile.h"

namespace tarvu {

// The folder of the settings file: $XDG_CONFIG_HOME/tarvu, or ~/.config/tarvu when that is unset
// (elsewhere the platform's configuration folder). It is made on the first save.
QString settingsFolder();

// The settings file "Ombrisk.ini" in that folder; an existing file whose name differs only in
// case (such as "ombrisk.ini") is the same file.
QString settingsFilePath();

// The settings file at settingsFilePath(), ready to read and write.
ProfileFile openSettingsFile();

// Why the settings file must not be written where it is, or empty when it may: the file or its folder
// is a symbolic link (the password would go wherever it points) or belongs to another user. The text
// names the path and is meant for a box.
std::string settingsWriteRefusal(const std::filesystem::path& file);

// The section of the user running the program: the account name of the effective user, cut to
// 79 characters; empty when no name can be found.
std::string currentUserSection();

// A pane font: the face and the character cell height in pixels, that is the line pitch
// (QFontMetrics::height()), not the em size; nothing else. A face that does not exist is replaced by
// the platform's nearest match, a fixed-pitch one where the pane needs columns.
enum class FontPitch { Any, Fixed };
QFont makePaneFont(const std::string& name, int cellHeight, FontPitch pitch = FontPitch::Any);

// The serial device for the ComPort setting: a value holding "/" is a device path used as it
// stands; a port number N names the N-th serial port (/dev/ttyS<N-1>, or COM<N> on Windows);
// anything else is handed on unchanged (the serial port resolves short names such as ttyUSB0).
QString deviceForComPort(const std::string& comPort);

} // namespace tarvu
