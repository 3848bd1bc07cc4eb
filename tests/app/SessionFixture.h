#pragma once

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MainWindow.h"
#include "MenuListFrame.h"
#include "ScopedTempDir.h"
#include "ScriptedPrompter.h"
#include "Session.h"
#include "TextConversion.h"
#include "Timing.h"
#include "farend/FarEnd.h"

namespace tarvu::testing {

// The whole program against the simulated far end: a real Session whose serial port is the far end's
// pseudo-terminal, real widgets on the offscreen platform, real files in a temporary working folder
// (the current directory), and a scripted prompter for every box and dialog.
//
// The far end's own waits block their caller; the helpers here wait with QTest::qWaitFor instead, so
// that the window keeps serving the worker's hand-overs while a test waits.
class SessionFixture : public ::testing::Test {
protected:
    static constexpr int limitMs = 30000; // generous: the machine may be loaded

    void SetUp() override {
        // Short pauses for everything but the one test that keeps the real ones (it calls resetTiming()).
        timing().connectPauseMs = 50;
        timing().terminalFirstPauseMs = 50;
        timing().terminalSecondPauseMs = 300;
        timing().downloadReadConstantMs = 1000;
        timing().uploadReadConstantMs = 3000;
        timing().uploadWriteConstantMs = 3300;
        timing().modemGuardMs = 100;
        work.enter();
    }

    void TearDown() override {
        session.reset();
        if (farEnd)
            farEnd->stop();
        farEnd.reset();
        resetTiming();
    }

    // Starts the far end and the program. `adjust` changes the settings before the program reads them. A far
    // end on TCP is dialled with the built-in modem.
    void start(farend::FarEndOptions options = {}, const std::function<void(SettingsRecord&)>& adjust = {}) {
        farEnd = std::make_unique<farend::FarEnd>(std::move(options));
        farEnd->start();
        SettingsRecord settings;
        const bool tcp = farEnd->tcpPort() >= 0;
        settings.comPort = tcp ? "tcp" : farEnd->slavePath();
        settings.phoneNumber = tcp ? "127.0.0.1:" + std::to_string(farEnd->tcpPort()) : "555-0100";
        settings.delphiName = "demo";
        settings.passWord = "demo";
        settings.readTimeout = 10;
        settings.custom[0] = "Read new";
        settings.mainFontName = "DejaVu Sans Mono";
        if (adjust)
            adjust(settings);
        session = std::make_unique<Session>(settings, ProfileFile(profileDir / "Ombrisk.ini"), "tester",
                                            SessionSeams{&prompter, printer});
        session->start();
        window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
        // The worker has the port once the modem has its initialisation line.
        if (tcp)
            ASSERT_TRUE(QTest::qWaitFor([&] { return terminalText().find("OK") != std::string::npos; }, limitMs));
        else
            ASSERT_TRUE(waitReceived(settings.initialisationLine()));
    }

    PrinterChooser* printer = nullptr; // set before start() to answer the print dialog

    MainWindow& window() { return session->window(); }
    DialogueState& dialogue() { return session->dialogue(); }

    // A user's click on the command's button, or on its menu item where it has no button.
    void click(Command command) {
        if (QPushButton* button = window().button(command))
            QTest::mouseClick(button, Qt::LeftButton);
        else
            window().menuAction(command)->trigger();
    }
    // A key pressed where the keyboard focus is.
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, k, modifiers);
    }
    void typeCommandLine(const QString& text) {
        window().commandLine()->setFocus();
        QTest::keyClicks(window().commandLine(), text);
    }

    // Transcript positions, so that a test waits for what comes after its own action.
    std::size_t receivedMark() const { return farEnd->receivedBytes().size(); }
    std::size_t sentMark() const { return farEnd->sentBytes().size(); }
    std::string receivedSince(std::size_t mark) const { return farEnd->receivedBytes().substr(mark); }

    bool waitReceived(const std::string& needle, std::size_t from = 0, int ms = limitMs) {
        return QTest::qWaitFor([&] { return farEnd->receivedBytes().find(needle, from) != std::string::npos; }, ms);
    }
    bool waitSent(const std::string& needle, std::size_t from = 0, int ms = limitMs) {
        return QTest::qWaitFor([&] { return farEnd->sentBytes().find(needle, from) != std::string::npos; }, ms);
    }
    bool waitPhase(farend::Phase phase, int ms = limitMs) {
        return QTest::qWaitFor([&] { return farEnd->phase() == phase; }, ms);
    }
    // The far end has written everything and waits for a command at a prompt, and the program has
    // taken in all of it (its worker hands each prompt line over; the pane shows it).
    bool waitTerminalEndsWith(const std::string& text, int ms = limitMs) {
        return QTest::qWaitFor([&] { return terminalText().ends_with(text); }, ms);
    }
    bool waitBox(const std::string& text, int ms = limitMs) {
        return QTest::qWaitFor([&] { return findBox(text) != nullptr; }, ms);
    }
    const ScriptedPrompter::Box* findBox(const std::string& text) const {
        for (const auto& box : prompter.boxes)
            if (box.text == text)
                return &box;
        return nullptr;
    }

    std::vector<std::string> menuItems() const {
        std::vector<std::string> items;
        for (int i = 0; i < session->window().menuList()->count(); ++i)
            items.push_back(toLatin1(session->window().menuList()->itemText(i)));
        return items;
    }
    bool waitForMenuList(const std::string& text, int ms = limitMs) {
        return QTest::qWaitFor(
            [&] {
                for (const auto& item : menuItems())
                    if (item == text)
                        return true;
                return false;
            },
            ms);
    }

    // The panes' text as the program keeps it: CR LF between lines.
    std::string terminalText() { return paneText(window().terminalView()); }
    std::string editorText() { return paneText(window().editorView()); }

    // LogOn and the automatic login up to the main menu's prompt: logged in, the menu captured.
    bool logIn() {
        click(Command::LogOn);
        return loggedIn();
    }
    bool loggedIn(int ms = limitMs) {
        return QTest::qWaitFor(
            [&] {
                return dialogue().loggedIn && !session->link().menuCapture.load() &&
                       farEnd->phase() == farend::Phase::Menu && terminalText().ends_with("MAIN>");
            },
            ms);
    }

    // Sends a menu command as a user would: typed into CommandLine and Return; waits for the prompt.
    bool command(const std::string& text, const std::string& prompt) {
        typeCommandLine(QString::fromStdString(text));
        key(Qt::Key_Return);
        return waitTerminalEndsWith(prompt);
    }

    static std::string paneText(const QPlainTextEdit* pane) { return fromWidgetText(pane->toPlainText()); }

    ScopedTempDir work{"tarvu-e2e-work"};
    ScopedTempDir profileHome{"tarvu-e2e-profile"};
    std::filesystem::path profileDir = profileHome.path();
    ScriptedPrompter prompter;
    std::unique_ptr<farend::FarEnd> farEnd;
    std::unique_ptr<Session> session;
};

} // namespace tarvu::testing
