// XmodemSender against a far end that answers with NAKs, ACKs, any other bytes and silence, in turns after each
// of our writes (the first before we begin), over an in-memory line whose time-outs pass at once. The file has
// any bytes and may fail part-way; block 1, which the Uload command prepares, may come damaged; the user may
// cancel after any write.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "FarEndScript.h"
#include "FuzzSupport.h"
#include "RecordingWorkerHost.h"
#include "ScriptedPort.h"
#include "serial/LinkState.h"
#include "transfer/BlockCheck.h"
#include "transfer/XmodemSender.h"

using namespace tarvu;

namespace {

// The file as the sender reads it: its bytes, then a read error at `failAt` (if that is inside it).
struct FileSource {
    std::string bytes;
    std::size_t failAt = 0;
    std::size_t position = 0;
};

ssize_t readSource(void* cookie, char* buffer, std::size_t size) {
    auto* source = static_cast<FileSource*>(cookie);
    if (source->position >= source->failAt && source->failAt < source->bytes.size()) {
        errno = EIO;
        return -1;
    }
    const std::size_t end = std::min(source->bytes.size(), source->failAt);
    const std::size_t n = std::min(size, end - source->position);
    std::memcpy(buffer, source->bytes.data() + source->position, n);
    source->position += n;
    return static_cast<ssize_t>(n);
}

// The data that block k (from 1) carries: its part of the file, filled up with zero bytes.
std::string dataOfBlock(const std::string& file, unsigned k) {
    const std::size_t from = std::size_t{k - 1} * TransferBlock::dataSize;
    std::string part = from < file.size() ? file.substr(from, TransferBlock::dataSize) : std::string();
    part.resize(TransferBlock::dataSize, '\0');
    return part;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const TimeoutRecord timeouts = fuzz::pickTimeouts(in);
    fuzz::CancelAfterWrite cancel(in, 64);
    FileSource source;
    source.bytes = in.ConsumeRandomLengthString(3000);
    source.failAt = in.ConsumeBool() ? in.ConsumeIntegralInRange<std::size_t>(0, source.bytes.size()) : SIZE_MAX;
    const bool damageFirst = in.ConsumeIntegralInRange(0, 15) == 0;

    testing::FarEndScript farEnd;
    while (in.remaining_bytes() > 0) {
        switch (in.ConsumeIntegralInRange(0, 5)) {
        case 0:
            farEnd.add("\x15");
            break;
        case 1:
            farEnd.add("\x06");
            break;
        case 2:
            farEnd.add(std::string(1, static_cast<char>(in.ConsumeIntegral<std::uint8_t>())));
            break;
        case 3:
            farEnd.addQuiet();
            break;
        default:
            farEnd.endTurn();
            break;
        }
    }

    cookie_io_functions_t io{};
    io.read = readSource;
    std::FILE* file = fopencookie(&source, "r", io);
    FUZZ_REQUIRE(file != nullptr);
    // Block 1 as the Uload command prepares it.
    TransferBlock block;
    std::uint8_t first[TransferBlock::dataSize];
    const std::size_t got = std::fread(first, 1, sizeof first, file);
    if (std::ferror(file)) { // the command refuses a file it cannot read
        std::fclose(file);
        return 0;
    }
    block.setHeader(1);
    block.setData(first, got);
    block.seal();
    if (damageFirst) {
        const auto at = in.ConsumeIntegralInRange<std::size_t>(0, TransferBlock::size - 1);
        block.bytes[at] = static_cast<std::uint8_t>(block.bytes[at] ^ 0x5A);
    }

    LinkState link;
    testing::RecordingWorkerHost host;
    testing::ScriptedPort port(timeouts);
    unsigned highest = 0; // the highest block number sent so far
    bool eotSent = false;
    port.onWrite = [&](std::string_view bytes) {
        if (bytes.size() == TransferBlock::size) {
            // Every block that goes out is block `highest` again or the next one, carries its part of the
            // file, and passes the receiver's check.
            FUZZ_REQUIRE(!eotSent);
            const auto number = static_cast<std::uint8_t>(bytes[1]);
            const unsigned k = number == static_cast<std::uint8_t>((highest + 1) % 256u) ? highest + 1 : highest;
            FUZZ_REQUIRE(k >= 1 && number == static_cast<std::uint8_t>(k % 256u));
            FUZZ_REQUIRE(bytes.substr(3, TransferBlock::dataSize) == dataOfBlock(source.bytes, k));
            FUZZ_REQUIRE(checkBlock(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), k, nullptr) ==
                         BlockVerdict::Good);
            highest = k;
        } else {
            FUZZ_REQUIRE(bytes == "\x04" || bytes == std::string_view("\x03\x03\x00", 3));
            eotSent = eotSent || bytes == "\x04";
        }
        cancel.wrote(link);
        farEnd.playNext(port);
    };
    farEnd.playNext(port);

    XmodemSender sender(port, file, block, link, host);
    const TransferResult result = sender.run();
    std::fclose(file);

    FUZZ_REQUIRE(sender.retryCount() <= 10);
    FUZZ_REQUIRE((result == TransferResult::TooManyRetries) == (sender.retryCount() == 10));
    if (result == TransferResult::Complete || result == TransferResult::EndNotAcknowledged) {
        // Only a whole file that could be read counts as sent.
        const std::size_t blocks = std::max<std::size_t>(1, (source.bytes.size() + 127) / 128);
        FUZZ_REQUIRE(highest == blocks);
        FUZZ_REQUIRE(source.failAt >= source.bytes.size());
        FUZZ_REQUIRE(port.written().back() == '\x04');
    }
    return 0;
}
