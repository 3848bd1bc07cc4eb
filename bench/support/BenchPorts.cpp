#include "BenchPorts.h"

#include <algorithm>
#include <cstring>

namespace tarvu::bench {

std::size_t MemoryPort::read(std::uint8_t* buffer, std::size_t n) {
    const std::size_t count = std::min(n, input.size() - readPos);
    std::memcpy(buffer, input.data() + readPos, count);
    readPos += count;
    return count;
}

std::size_t MemoryPort::write(const std::uint8_t* data, std::size_t n) {
    if (echo) {
        // Keep the echo buffer short: what has been read is gone for good.
        if (readPos == input.size()) {
            input.clear();
            readPos = 0;
        }
        input.append(reinterpret_cast<const char*>(data), n);
    } else if (keepOutput) {
        output.append(reinterpret_cast<const char*>(data), n);
    }
    return n;
}

} // namespace tarvu::bench
