#pragma once

#include <QString>
#include <string>

namespace tarvu {

// The device to open for the ComPort setting. A value containing "/" is a path and is used as it stands;
// a port number N names the N-th serial port of the platform ("/dev/ttyS<N-1>", or "COM<N>" on Windows);
// any other name is looked for among the platform's devices.
QString deviceForComPort(const std::string& comPort);

} // namespace tarvu
