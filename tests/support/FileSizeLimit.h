#pragma once

#include <sys/resource.h>

#include <cstdint>

namespace tarvu::testing {

// While it lives, every write of this process past `bytes` into a file fails as on a full disk: the
// file-size limit, with SIGXFSZ ignored so that the write reports the failure instead of ending the process.
// release() (or the end) puts both back.
class FileSizeLimit {
public:
    explicit FileSizeLimit(std::uint64_t bytes);
    ~FileSizeLimit() { release(); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // Whether the limit took effect.
    bool active() const { return active_; }
    void release();

private:
    bool active_ = false;
    rlimit saved_{};
    void (*handler_)(int) = nullptr;
};

} // namespace tarvu::testing
