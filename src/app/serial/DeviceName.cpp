/*
 * Maps the ComPort setting to a device name: paths pass through, all-digit values name a numbered
 * platform port, and other names are kept (Windows) or put under /dev.
 */
#include "DeviceName.h"

#include <algorithm>
#include <cctype>

namespace tarvu {

QString deviceForComPort(const std::string& comPort) {
    if (comPort.find('/') != std::string::npos)
        return QString::fromLocal8Bit(comPort.c_str());
    const bool number = !comPort.empty() && std::all_of(comPort.begin(), comPort.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
#ifdef Q_OS_WIN
    if (number)
        return QStringLiteral("COM") + QString::number(std::stoul(comPort));
    return QString::fromLocal8Bit(comPort.c_str());
#else
    if (number) {
        const unsigned long n = std::stoul(comPort);
        // Ports count from 1 but ttyS from 0: "1" gives /dev/ttyS0, and "0" also gives /dev/ttyS0.
        return QStringLiteral("/dev/ttyS") + QString::number(n > 0 ? n - 1 : 0);
    }
    return QStringLiteral("/dev/") + QString::fromLocal8Bit(comPort.c_str());
#endif
}

} // namespace tarvu
