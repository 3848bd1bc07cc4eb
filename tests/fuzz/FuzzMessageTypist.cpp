// The message typist with any text (one to three messages, as a Send All run types them) against a far end
// that echoes what it gets, or answers with any bytes and silence, over an in-memory line whose time-outs
// pass at once; the user may cancel after any byte typed.
#include <fuzzer/FuzzedDataProvider.h>

#include "FuzzSupport.h"
#include "RecordingWorkerHost.h"
#include "ScriptedPort.h"
#include "serial/LinkState.h"
#include "serial/MessageTypist.h"

using namespace tarvu;

namespace {

// The text as the host's editor gets it, line ends and wrapping aside.
std::string withoutBreaks(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != '\r' && c != '\n' && c != ' ')
            out += c;
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const TimeoutRecord timeouts = fuzz::pickTimeouts(in);
    const bool echo = in.ConsumeBool();
    fuzz::CancelAfterWrite cancel(in, 400);
    LinkState link;
    link.sendAllMode = in.ConsumeBool();
    const int messages = in.ConsumeIntegralInRange(1, 3);
    std::vector<std::string> texts;
    for (int i = 0; i < messages; ++i)
        texts.push_back(in.ConsumeRandomLengthString(OutgoingSlot::capacity + 100));

    testing::ScriptedPort port(timeouts);
    // Without an echo, the far end says whatever is left of the input, with quiet spells at its zero bytes.
    if (!echo) {
        for (char c : in.ConsumeRemainingBytesAsString()) {
            if (c == '\0')
                port.quiet();
            else
                port.arrive(std::string_view(&c, 1));
        }
    }
    port.onWrite = [&](std::string_view bytes) {
        cancel.wrote(link);
        if (echo)
            port.arrive(bytes);
    };

    testing::RecordingWorkerHost host;
    MessageTypist typist(port, link, host, host);
    for (const std::string& text : texts) {
        port.takeWritten();
        link.cancelRequest = false;
        link.typingMode = true;
        link.outgoing.queue(text);
        const std::string queued = link.outgoing.peek();
        typist.type();

        const std::string sent = port.written();
        FUZZ_REQUIRE(!sent.empty() && sent.back() == MessageTypist::endOfMessage);
        const std::string typed = sent.substr(0, sent.size() - 1);
        FUZZ_REQUIRE(typed.find('\n') == std::string::npos);
        // No typed line is longer than the forced break allows.
        std::size_t run = 0;
        for (char c : typed) {
            run = c == '\r' ? 0 : run + 1;
            FUZZ_REQUIRE(run <= MessageTypist::forcedColumn + 1);
        }
        // Every character but line ends and spaces goes out, in order; a cancel only cuts the end off.
        const std::string want = withoutBreaks(queued);
        const std::string got = withoutBreaks(typed);
        if (link.cancelRequest)
            FUZZ_REQUIRE(want.compare(0, got.size(), got) == 0);
        else
            FUZZ_REQUIRE(got == want);
        FUZZ_REQUIRE(!link.typingMode && link.outgoing.empty() && typist.column() == 0);
    }
    FUZZ_REQUIRE(fuzz::paneTextIsClean(host.terminal(), fuzz::Allow::Tab));
    return 0;
}
