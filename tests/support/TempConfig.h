#pragma once

#include <string>

namespace tarvu::testing {

// Points XDG_CONFIG_HOME at a fresh temporary folder so that no test can touch the user's own settings.
// Returns the folder. Called by every test main before any test runs.
std::string isolateConfigHome();

// A fresh empty temporary folder, removed by the caller when it wants to.
std::string makeTempDir(const std::string& prefix = "tarvu-test");

} // namespace tarvu::testing
