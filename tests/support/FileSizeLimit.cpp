/*
 * Sets a lower soft file-size limit with SIGXFSZ ignored, saving the old limit and handler for
 * release() to put back.
 */
#include "FileSizeLimit.h"

#include <csignal>

namespace tarvu::testing {

FileSizeLimit::FileSizeLimit(std::uint64_t bytes) {
    if (getrlimit(RLIMIT_FSIZE, &saved_) != 0)
        return;
    handler_ = std::signal(SIGXFSZ, SIG_IGN);
    if (handler_ == SIG_ERR)
        return;
    rlimit small = saved_;
    small.rlim_cur = static_cast<rlim_t>(bytes);
    active_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
    // A failed limit also restores the signal, so nothing is left changed and release() does
    // nothing.
    if (!active_)
        std::signal(SIGXFSZ, handler_);
}

void FileSizeLimit::release() {
    if (!active_)
        return;
    active_ = false;
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, handler_);
}

} // namespace tarvu::testing
