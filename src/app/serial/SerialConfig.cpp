#include "SerialThread.h"
#include "settings/SettingsLocation.h"
#include "settings/SettingsRecord.h"

namespace tarvu {

// Kept apart from SerialThread.cpp so that the worker thread links without the settings code.
SerialConfig serialConfigFromSettings(const SettingsRecord& settings) {
    SerialConfig config;
    config.device = deviceForComPort(settings.comPort);
    config.deviceTitle = settings.deviceName();
    config.baudRate = settings.baudRate;
    config.timeouts = settings.timeoutRecord();
    config.initialisationLine = settings.initialisationLine();
    config.builtInModem = settings.usesBuiltInModem();
    return config;
}

} // namespace tarvu
