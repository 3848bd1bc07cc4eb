/*
 * Builds a MainWindow for UI tests and wires it so that every raised command the window does not
 * handle itself is recorded with its code instead of being run, while picks and close-hook calls
 * are captured as well. Tests call start() first, then inspect commands, picks and closeHookCalls.
 * TearDown destroys the views before the window they were built from.
 */
#pragma once

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

#include "MainWindow.h"
#include "MenuListFrame.h"
#include "QtViews.h"
#include "RaisedCommands.h"

namespace tarvu::testing {

// A started main window on the offscreen platform that records every command it does not run itself.
class WindowFixture : public ::testing::Test {
protected:
    void start(const SettingsRecord& settings = SettingsRecord{}) {
        window = std::make_unique<MainWindow>(settings);
        // Only commands missing from the window's own map get a recording handler, so commands the
        // window runs itself keep their real behaviour.
        for (Command command : raisedCommands()) {
            if (!window->commands().handles(command))
                window->commands().add(
                    command, CommandMap::Handler([this, command](int code) { commands.emplace_back(command, code); }));
        }
        window->setPickHandler([this](const std::string& text) { picks.push_back(text); });
        window->setCloseHook([this] { ++closeHookCalls; });
        // The views are built on the finished window and attached before startUp, which gets the
        // same settings the window was constructed with.
        views = std::make_unique<QtViews>(*window);
        window->setViews(*views);
        window->startUp(settings);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    void TearDown() override {
        views.reset();
        window.reset();
    }

    // Drops the codes and keeps the order in which the commands were raised.
    std::vector<Command> recorded() const {
        std::vector<Command> result;
        for (const auto& entry : commands) {
            result.push_back(entry.first);
        }
        return result;
    }

    static void setClipboard(const QString& text) { QGuiApplication::clipboard()->setText(text); }
    static QString clipboard() { return QGuiApplication::clipboard()->text(); }

    std::unique_ptr<MainWindow> window;
    std::unique_ptr<QtViews> views;
    std::vector<std::pair<Command, int>> commands;
    std::vector<std::string> picks;
    int closeHookCalls = 0;
};

} // namespace tarvu::testing
