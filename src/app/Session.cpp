#include "Session.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QTime>
#include <QTimer>

#include "AccessibleNames.h"
#include "ClientArea.h"
#include "KeyboardAccess.h"
#include "MainWindow.h"
#include "QtPrompter.h"
#include "QtViews.h"
#include "TerminalSpeech.h"
#include "Timing.h"
#include "print/PrintJob.h"
#include "print/PrintLayout.h"
#include "print/PrinterChooser.h"
#include "serial/SerialThread.h"
#include "serial/TerminalPane.h"
#include "serial/WorkerBridges.h"
#include "settings/AboutBox.h"
#include "settings/ConfigDlg.h"
#include "settings/HelpWindow.h"
#include "settings/SettingLimits.h"

namespace tarvu {

namespace {

// Forwards to the real prompter until the program is ending; then nothing is shown: a box answers as
// its escape key would, a file dialog is cancelled.
class EndingGate : public Prompter {
public:
    EndingGate(Prompter& inner, const bool& ending) : inner_(inner), ending_(ending) {}

    Answer message(const std::string& text, const std::optional<std::string>& title, Icon icon,
                   Buttons buttons) override {
        if (!ending_)
            return inner_.message(text, title, icon, buttons);
        return buttons == Buttons::YesNo ? Answer::No : buttons == Buttons::YesNoCancel ? Answer::Cancel : Answer::Ok;
    }
    bool openFileDialog(FileDialogRecord& record) override { return !ending_ && inner_.openFileDialog(record); }
    bool saveFileDialog(FileDialogRecord& record) override { return !ending_ && inner_.saveFileDialog(record); }

private:
    Prompter& inner_;
    const bool& ending_;
};

} // namespace

Session::Session(SettingsRecord settings, ProfileFile profile, std::string section, Seams seams)
    : settings_(std::move(settings)), profile_(std::move(profile)), section_(std::move(section)) {

    window_ = std::make_unique<MainWindow>(settings_);
    if (seams.prompter) {
        prompter_ = seams.prompter;
    } else {
        ownPrompter_ = std::make_unique<QtPrompter>(window_.get());
        prompter_ = ownPrompter_.get();
    }
    gate_ = std::make_unique<EndingGate>(*prompter_, ending_);
    prompter_ = gate_.get();
    if (seams.printer) {
        printer_ = seams.printer;
    } else {
        ownPrinter_ = std::make_unique<DialogPrinterChooser>(window_.get());
        printer_ = ownPrinter_.get();
    }
    views_ = std::make_unique<QtViews>(*window_);
    window_->setViews(*views_);

    const ViewState& view = window_->viewState();
    interpreter_ = std::make_unique<LineInterpreter>(*views_, *prompter_, link_, dialogue_, view, settings_);
    files_ = std::make_unique<FileCommands>(*views_, *prompter_, link_, dialogue_, view, fileDialog_);
    host_ = std::make_unique<HostCommands>(*views_, *prompter_, link_, dialogue_, view, settings_, *files_);

    TerminalPane& pane = *window_->terminalPane();
    lineBridge_ = std::make_unique<LineBridge>(
        pane, [this](const std::string& line, const std::string& tail) { interpreter_->handleLine(line, tail); },
        [this] { files_->nextMessage(); }, [this](const std::string& tail) { interpreter_->keepTail(tail); });
    boxBridge_ = std::make_unique<BoxBridge>(pane, *prompter_);
    steps_ = std::make_unique<XmodemTransferSteps>(link_, pane, *boxBridge_);
    transfers_ = std::make_unique<TransferCommands>(*prompter_, fileDialog_.record, link_, *views_, *steps_);

    addCommands();
    window_->setPickHandler([this](const std::string& picked) { host_->pickLine(picked); });
    window_->setCloseHook([this] { stopWorker(); });
    window_->setTickHook([this] { tick(); });

    // For a screen reader and a keyboard without a mouse.
    nameControls(*window_, settings_);
    auto* announcer = new Announcer(window_->clientArea());
    QLineEdit* commandLine = window_->commandLine();
    speech_ = std::make_unique<TerminalSpeech>(
        window_->terminalView(), link_, [commandLine] { return commandLine->hasFocus(); },
        [announcer](const QString& text) { announcer->say(text); });
    keys_ = std::make_unique<KeyboardAccess>(*window_, [this] { speech_->repeat(); });
}

Session::~Session() {
    stopWorker();
    if (window_)
        window_->setCloseHook({});
}

void Session::start() {
    window_->startUp(settings_);
    serial_ = std::make_unique<SerialThread>(serialConfigFromSettings(settings_), link_, *window_->terminalPane(),
                                             *lineBridge_, *boxBridge_, steps_.get());
    // Called on the worker thread; see LineInterpreter::mayActOn for what it may read there.
    serial_->setActTest(
        [this](const std::string& line, const std::string& tail) { return interpreter_->mayActOn(line, tail); });
    // Queued to the window's thread: the line is gone, so the session is over until the next LogOn.
    QObject::connect(serial_.get(), &SerialThread::portLost, window_.get(), [this] { interpreter_->lineLost(); });
    serial_->start();
    window_->startClock(timing().clockTickMs);
    // The worker already uses the held value; the user learns once why the file's one is not used.
    if (const std::string notice = readTimeoutNotice(settings_.readTimeout); !notice.empty())
        prompter_->message(notice, std::string("Notice"), Icon::Warning);
}

void Session::end() {
    ending_ = true;
    views_->endPauses(); // a login pause would hold the worker, and the end, for seconds
    // Bounded: a widget that refuses to close must not hold the program.
    for (int i = 0; i < 16 && QApplication::activeModalWidget(); ++i) {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }
    // Inside a box's own loop the worker may be waiting for that very box: stopping it from here would
    // wait for ever. Come back once the loops closed above have returned.
    if (QThread::currentThread()->loopLevel() > 1) {
        QTimer::singleShot(10, window_.get(), [this] { end(); });
        return;
    }
    window_->closeProgram();
}

void Session::stopWorker() {
    // The worker ends before the port it owns is closed and before the panes it writes go away.
    if (serial_) {
        serial_->stop();
        serial_.reset();
    }
    if (window_)
        window_->terminalPane()->flush();
}

void Session::addCommands() {
    CommandMap& commands = window_->commands();
    commands.add(Command::About, [this] {
        runAboutBox(window_.get());
        window_->focusMain();
    });
    commands.add(Command::SetConfiguration, [this] {
        runConfigDlg(
            window_.get(), settings_, window_->viewState().bufferText, window_->viewState().showMenus,
            [this] { return dialogue_.noPhoneWarned; }, *prompter_, profile_, section_);
        window_->focusMain();
    });
    commands.add(Command::Help, [this] { showHelp(window_.get()); });
    commands.add(Command::Print, [this] { print(); });
    commands.add(Command::Dload, [this] {
        transfers_->dload();
        window_->focusMain();
    });
    commands.add(Command::Uload, [this] {
        transfers_->uload();
        window_->focusMain();
    });
    host_->addTo(commands);
    files_->addTo(commands);
}

void Session::print() {
    const bool editor = window_->viewState().mode == ViewMode::Editor;
    runPrintJob(window_.get(), editor ? window_->editorView() : window_->terminalView(),
                printFaceName(window_->viewState().mode, settings_), fileDialog_.currentFileName(), *printer_,
                *prompter_);
    window_->focusMain();
}

void Session::tick() {
    const QTime now = QTime::currentTime();
    const std::string caption = clock_.tick(dialogue_, now.hour(), now.minute());
    views_->setEnterCaption(caption);
    describeClock(window_->enterButton(), clock_.description(dialogue_, caption));
}

} // namespace tarvu
