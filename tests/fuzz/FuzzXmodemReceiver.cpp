// XmodemReceiver against a far end that sends arbitrary bytes, proper blocks, blocks with any number, repeats,
// damaged blocks and EOTs, in turns after each of our answers, over an in-memory line whose time-outs pass at
// once. The file may take every block, or only so many bytes; the user may cancel after any answer.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <cstring>

#include "FarEndScript.h"
#include "FuzzSupport.h"
#include "RecordingWorkerHost.h"
#include "ScriptedPort.h"
#include "serial/LinkState.h"
#include "transfer/BlockCheck.h"
#include "transfer/XmodemReceiver.h"

using namespace tarvu;

namespace {

std::string sealedBlock(unsigned number, const std::string& data) {
    TransferBlock block;
    block.setHeader(number);
    block.setData(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    block.seal();
    return std::string(reinterpret_cast<const char*>(block.bytes.data()), TransferBlock::size);
}

// Did the far end send, anywhere, a block that carries these data under number k with a right checksum?
bool farEndSentBlock(const std::string& sent, unsigned k, const char* data) {
    for (std::size_t at = 0; at + TransferBlock::size <= sent.size(); ++at) {
        const auto* b = reinterpret_cast<const std::uint8_t*>(sent.data() + at);
        if (b[1] == static_cast<std::uint8_t>(k % 256u) && std::memcmp(b + 3, data, TransferBlock::dataSize) == 0 &&
            checkBlock(b, TransferBlock::size, k, nullptr) == BlockVerdict::Good)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const TimeoutRecord timeouts = fuzz::pickTimeouts(in);
    fuzz::CancelAfterWrite cancel(in, 64);
    const bool limitedFile = in.ConsumeBool();
    const std::size_t fileRoom = in.ConsumeIntegralInRange<std::size_t>(1, 4096);

    testing::FarEndScript farEnd;
    unsigned nextNumber = 1;
    std::string lastBlock;
    while (in.remaining_bytes() > 0) {
        switch (in.ConsumeIntegralInRange(0, 8)) {
        case 0:
            farEnd.add(in.ConsumeRandomLengthString(140));
            break;
        case 1:
        case 2:
            lastBlock = sealedBlock(nextNumber++, in.ConsumeRandomLengthString(128));
            farEnd.add(lastBlock);
            break;
        case 3:
            lastBlock = sealedBlock(in.ConsumeIntegral<std::uint8_t>(), in.ConsumeRandomLengthString(128));
            farEnd.add(lastBlock);
            break;
        case 4: {
            // A damaged copy of the last block: one byte changed, or cut short.
            std::string damaged = lastBlock.empty() ? sealedBlock(nextNumber, "") : lastBlock;
            const std::size_t at = in.ConsumeIntegralInRange<std::size_t>(0, damaged.size() - 1);
            if (in.ConsumeBool())
                damaged.resize(at);
            else
                damaged[at] = static_cast<char>(damaged[at] ^ in.ConsumeIntegralInRange<int>(1, 255));
            farEnd.add(damaged);
            break;
        }
        case 5:
            farEnd.add("\x04");
            break;
        case 6:
            farEnd.addQuiet();
            break;
        default:
            farEnd.endTurn();
            break;
        }
    }

    LinkState link;
    testing::RecordingWorkerHost host;
    testing::ScriptedPort port(timeouts);
    port.onWrite = [&](std::string_view bytes) {
        FUZZ_REQUIRE(bytes == "\x15" || bytes == "\x06" || bytes == "\x03\x03\x03");
        cancel.wrote(link);
        farEnd.playNext(port);
    };

    char* memory = nullptr;
    std::size_t memorySize = 0;
    std::string room(fileRoom, '\0');
    std::FILE* file = limitedFile ? fmemopen(room.data(), room.size(), "wb") : open_memstream(&memory, &memorySize);
    FUZZ_REQUIRE(file != nullptr);

    XmodemReceiver receiver(port, file, link, host);
    const TransferResult result = receiver.run();
    std::fclose(file);

    FUZZ_REQUIRE(receiver.retryCount() <= 10);
    FUZZ_REQUIRE((result == TransferResult::TooManyRetries) == (receiver.retryCount() == 10));
    if (result == TransferResult::Complete) {
        FUZZ_REQUIRE(port.written().back() == '\x06');
        FUZZ_REQUIRE(farEnd.all().find('\x04') != std::string::npos);
    }
    if (result == TransferResult::UnknownError)
        FUZZ_REQUIRE(limitedFile);
    if (!limitedFile) {
        // The file holds the accepted blocks, each one that the far end really sent under its number.
        FUZZ_REQUIRE(memorySize == std::size_t{receiver.blocksAccepted()} * TransferBlock::dataSize);
        for (unsigned k = 1; k <= receiver.blocksAccepted(); ++k)
            FUZZ_REQUIRE(farEndSentBlock(farEnd.all(), k, memory + (k - 1) * TransferBlock::dataSize));
    }
    std::free(memory);
    return 0;
}
