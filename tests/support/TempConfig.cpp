/*
 * Makes unique folders with mkdtemp under TMPDIR or /tmp; isolateConfigHome() points
 * XDG_CONFIG_HOME at one.
 */
#include "TempConfig.h"

#include <cstdlib>
#include <stdexcept>
#include <vector>

#include <stdlib.h>

namespace tarvu::testing {

std::string makeTempDir(const std::string& prefix) {
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    // mkdtemp rewrites the XXXXXX in place, so it needs a writable, NUL-terminated copy.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data()))
        throw std::runtime_error("mkdtemp failed for " + pattern);
    return std::string(buf.data());
}

std::string isolateConfigHome() {
    std::string dir = makeTempDir("tarvu-config");
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    return dir;
}

} // namespace tarvu::testing
