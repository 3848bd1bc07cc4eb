// The line builder with the line interpreter behind it, driven through the serial worker's passes over an
// in-memory line; lines the interpreter is said to do nothing with are checked to be such. The input sets the view,
// capture and connection flags and the settings the interpreter answers with, then gives a stream of steps: received
// bytes, quiet spells (queued answers go out) and flag changes such as the host commands make.
#include <fuzzer/FuzzedDataProvider.h>

#include "FakeViews.h"
#include "FuzzSupport.h"
#include "RecordingWorkerHost.h"
#include "ScriptedPort.h"
#include "ScriptedPrompter.h"
#include "dialogue/LineInterpreter.h"
#include "serial/LineBuilder.h"
#include "serial/LinkState.h"
#include "serial/SerialWorker.h"

using namespace tarvu;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);

    ViewState view;
    view.mode = in.ConsumeBool() ? ViewMode::Editor : ViewMode::Terminal;
    view.bufferText = in.ConsumeBool();
    view.showMenus = in.ConsumeBool();
    LinkState link;
    link.menuCapture = in.ConsumeBool();
    link.tailTrim = in.ConsumeIntegralInRange(0, 1);
    link.hangUpPending = in.ConsumeIntegralInRange(0, 1);
    DialogueState dialogue;
    dialogue.loginInProgress = in.ConsumeBool();
    dialogue.loggedIn = in.ConsumeBool();
    dialogue.atMainMenu = in.ConsumeBool();
    SettingsRecord settings;
    if (in.ConsumeBool()) {
        settings.connectString = in.ConsumeRandomLengthString(29);
        settings.termType = in.ConsumeRandomLengthString(31);
        settings.delphiName = in.ConsumeRandomLengthString(31);
        settings.passWord = in.ConsumeRandomLengthString(31);
    }

    testing::FakeViews views;
    views.attach(view);
    testing::ScriptedPrompter prompter;
    LineInterpreter interpreter(views, prompter, link, dialogue, view, settings);
    testing::RecordingWorkerHost host;
    host.onLine = [&](const std::string& lastLine, const std::string& lineTail) {
        // The line fits the builder's buffer and its tail is its end, as long as the flags say.
        FUZZ_REQUIRE(lastLine.size() < LineBuilder::bufferBytes);
        const std::size_t tailLength = static_cast<std::size_t>(5 - link.tailTrim - link.hangUpPending);
        FUZZ_REQUIRE(lineTail.size() == tailLength);
        FUZZ_REQUIRE(lastLine.size() >= tailLength);
        FUZZ_REQUIRE(lastLine.compare(lastLine.size() - tailLength, tailLength, lineTail) == 0);
        interpreter.handleLine(lastLine, lineTail);
    };
    testing::ScriptedPort port;
    SerialWorker worker(port, link, host, host, nullptr, settings.initialisationLine(), [](int) {});
    // As in the program, a line the interpreter would do nothing with is handed over without waiting. It
    // must be one: interpreted anyway, it changes nothing (the kept tail aside, which a quiet line keeps too).
    auto state = [&] {
        std::string s = link.outgoing.peek() + '|' + views.terminal + '|' + views.caption + '|';
        for (const std::string& item : views.menu)
            s += item + '|';
        const bool flags[] = {link.menuCapture,         link.tailTrim == 1,  link.hangUpPending == 1,
                              dialogue.loggedIn,        dialogue.atMainMenu, dialogue.mailWaiting,
                              dialogue.loginInProgress, views.menuShown,     views.terminalShown};
        for (bool flag : flags)
            s += flag ? '1' : '0';
        return s + '|' + std::to_string(views.pauses.size()) + '|' + std::to_string(views.commands.size()) + '|' +
               std::to_string(prompter.boxes.size());
    };
    worker.lineBuilder().setActTest([&](const std::string& lastLine, const std::string& lineTail) {
        const bool mayAct = interpreter.mayActOn(lastLine, lineTail);
        if (!mayAct) {
            const std::string before = state();
            interpreter.handleLine(lastLine, lineTail);
            FUZZ_REQUIRE(state() == before);
        }
        return mayAct;
    });
    worker.start();

    while (in.remaining_bytes() > 0) {
        switch (in.ConsumeIntegralInRange(0, 9)) {
        case 0:
            port.quiet();
            worker.runPass();
            break;
        case 1:
            link.menuCapture = !link.menuCapture;
            break;
        case 2:
            link.tailTrim = 1 - link.tailTrim;
            break;
        case 3:
            link.hangUpPending = 1 - link.hangUpPending;
            break;
        case 4:
            dialogue.loginInProgress = !dialogue.loginInProgress;
            break;
        case 5:
            view.showMenus = !view.showMenus;
            view.bufferText = !view.bufferText;
            break;
        default:
            port.arrive(in.ConsumeRandomLengthString(400));
            while (port.unread() > 0)
                worker.runPass();
            break;
        }
        FUZZ_REQUIRE(worker.lineBuilder().lineBuffer().size() < LineBuilder::bufferBytes);
    }

    // Bytes 0x80-0xFF, control bytes and lone line feeds never reach the pane through the builder. (DEL can:
    // after a space run in a captured menu, any byte above a space is kept.)
    FUZZ_REQUIRE(fuzz::paneTextIsClean(host.terminal(), fuzz::Allow::Del));
    FUZZ_REQUIRE(link.outgoing.peek().size() <= OutgoingSlot::capacity);
    return 0;
}
