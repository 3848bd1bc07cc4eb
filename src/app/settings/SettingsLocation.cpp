/*
 * Finds, opens and vets the per-user settings file, and turns stored settings into runtime values:
 * the user's section name, a pane font and a serial device. settingsFilePath builds on
 * settingsFolder, and openSettingsFile builds on settingsFilePath; the other functions stand
 * alone, and none keeps state between calls.
 */
#include "settings/SettingsLocation.h"

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QStandardPaths>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tarvu {

namespace {
// Names longer than this are cut to this many bytes.
constexpr int userNameKept = 79;
const QString settingsFileName = QStringLiteral("Ombrisk.ini");
} // namespace

QString settingsFolder() {
#ifdef Q_OS_UNIX
    // Only an absolute XDG_CONFIG_HOME counts; a relative one is to be ignored.
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
#else
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
#endif
    // cleanPath folds doubled or trailing separators, so a base that ends in a slash gives the
    // same folder.
    return QDir::cleanPath(base + QStringLiteral("/tarvu"));
}

QString settingsFilePath() {
    QDir folder(settingsFolder());
    // The exact name is tried first. Only then is the folder listed for a name that is equal apart
    // from case, and the first in name order wins. With no match, the exact name is returned so
    // that a new file gets it.
    if (folder.exists(settingsFileName))
        return folder.filePath(settingsFileName);
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names)
        if (name.compare(settingsFileName, Qt::CaseInsensitive) == 0)
            return folder.filePath(name);
    return folder.filePath(settingsFileName);
}

ProfileFile openSettingsFile() {
#ifdef Q_OS_WIN
    return ProfileFile(std::filesystem::path(settingsFilePath().toStdWString()));
#else
    return ProfileFile(std::filesystem::path(QFile::encodeName(settingsFilePath()).toStdString()));
#endif
}

std::string settingsWriteRefusal(const std::filesystem::path& file) {
    const std::filesystem::path folder = file.parent_path();
    // The file is checked before its folder, and an empty folder (a bare file name) is skipped.
    // symlink_status looks at the link itself, not at what it points to.
    for (const std::filesystem::path& place : {file, folder}) {
        if (place.empty())
            continue;
        const char* what = place == file ? "The settings file " : "The settings folder ";
        std::error_code ec;
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(place, ec))) {
            const std::filesystem::path target = std::filesystem::read_symlink(place, ec);
            return what + place.string() + "\r\nis a symbolic link to " + target.string() +
                   ".\r\nTarvu does not write your password through it.";
        }
#ifdef Q_OS_UNIX
        struct stat info {};
        // A path that does not exist fails lstat and is let through; an existing one owned by a
        // uid other than the effective one is refused.
        if (::lstat(place.c_str(), &info) == 0 && info.st_uid != ::geteuid())
            return what + place.string() + "\r\nbelongs to another user.\r\nTarvu does not write your password there.";
#endif
    }
    return {};
}

std::string currentUserSection() {
    std::string name;
#ifdef Q_OS_WIN
    name = qgetenv("USERNAME").toStdString();
#else
#ifdef Q_OS_UNIX
    if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_name)
        name = entry->pw_name;
#endif
    // The USER variable is used only when the passwd lookup gives no name.
    if (name.empty())
        name = qgetenv("USER").toStdString();
#endif
    if (name.size() > userNameKept)
        name.resize(userNameKept);
    return name;
}

QFont makePaneFont(const std::string& name, int cellHeight, FontPitch pitch) {
    QFont font;
    font.setFamily(QString::fromLatin1(name));
    if (pitch == FontPitch::Fixed)
        font.setStyleHint(QFont::TypeWriter);
    // Absurd heights from a hand-edited file are held to something the rasteriser can draw.
    constexpr int largest = 1000;
    if (cellHeight < 0)
        cellHeight = -cellHeight;
    if (cellHeight == 0)
        return font;
    cellHeight = qMin(cellHeight, largest);
    // A pixel size is the em height; the cell (ascent and descent) is taller. Start from the size that
    // would give the cell in proportion, then step to the largest size whose cell still fits.
    const auto cellOf = [&font](int pixelSize) {
        font.setPixelSize(pixelSize);
        return QFontMetrics(font).height();
    };
    // Example: asked for a 20-pixel cell where pixel size 20 gives a 24-pixel cell, the start is
    // 20*20/24 = 16. The loops then step down while the cell is too tall and up while one size
    // more still fits.
    int size = qMax(1, cellHeight * cellHeight / qMax(1, cellOf(cellHeight)));
    while (size > 1 && cellOf(size) > cellHeight)
        --size;
    while (size < largest && cellOf(size + 1) <= cellHeight)
        ++size;
    font.setPixelSize(size);
    return font;
}

QString deviceForComPort(const std::string& comPort) {
    const QString value = QString::fromLatin1(comPort);
    if (value.contains(QLatin1Char('/')))
        return value;
    // Only one to nine ASCII digits count as a port number, so toInt cannot overflow; "0" and
    // anything else go back unchanged. E.g. "3" gives /dev/ttyS2, or COM3 on Windows.
    bool isNumber = !value.isEmpty() && value.size() <= 9;
    for (QChar c : value)
        isNumber = isNumber && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    const int number = isNumber ? value.toInt() : 0;
    if (number < 1)
        return value;
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(number);
#else
    return QStringLiteral("/dev/ttyS%1").arg(number - 1);
#endif
}

} // namespace tarvu
