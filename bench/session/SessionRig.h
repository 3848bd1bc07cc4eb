#pragma once

// The whole program in a benchmark's process: a real Session (main window, worker, interpreter) on
// the offscreen platform, reached only through Session's public interface and the window's panes.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWindow>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "MainWindow.h"
#include "Prompter.h"
#include "Session.h"
#include "settings/ProfileFile.h"
#include "settings/SettingsRecord.h"
#include "support/Measure.h"

namespace tarvu::bench {

class TempDir {
public:
    explicit TempDir(const std::string& prefix) {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Answers every box with its first button and keeps it; file dialogs take the next queued path.
class BenchPrompter : public Prompter {
public:
    struct Box {
        std::string text;
        Clock::time_point at;
    };

    Answer message(const std::string& text, const std::optional<std::string>&, Icon, Buttons buttons) override {
        std::lock_guard lock(mutex_);
        boxes_.push_back({text, Clock::now()});
        return buttons == Buttons::Ok ? Answer::Ok : Answer::Yes;
    }
    bool openFileDialog(FileDialogRecord& record) override { return nextFile(record); }
    bool saveFileDialog(FileDialogRecord& record) override { return nextFile(record); }

    void queueFile(std::string path) {
        std::lock_guard lock(mutex_);
        files_.push_back(std::move(path));
    }
    std::vector<Box> boxes() const {
        std::lock_guard lock(mutex_);
        return boxes_;
    }
    std::optional<Box> findBox(const std::string& text) const {
        std::lock_guard lock(mutex_);
        for (const auto& box : boxes_)
            if (box.text == text)
                return box;
        return std::nullopt;
    }

private:
    bool nextFile(FileDialogRecord& record) {
        std::lock_guard lock(mutex_);
        if (files_.empty())
            return false;
        record.currentFileName = files_.front();
        files_.pop_front();
        return true;
    }

    mutable std::mutex mutex_;
    std::vector<Box> boxes_;
    std::deque<std::string> files_;
};

// Serves the window's events until `done` holds or `limitMs` has passed; tells which.
template <class Pred> bool serveUntil(Pred done, int limitMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The settings a person would have for the line on `device`, with a font that exists here.
inline SettingsRecord benchSettings(const std::string& device) {
    SettingsRecord settings;
    settings.comPort = device;
    settings.phoneNumber = "555-0100";
    settings.delphiName = "demo";
    settings.passWord = "demo";
    settings.mainFontName = "DejaVu Sans Mono";
    return settings;
}

// Makes and starts the session; returns once the main window is shown and exposed.
inline std::unique_ptr<Session> startSession(const SettingsRecord& settings, const TempDir& profileDir,
                                             Prompter& prompter) {
    auto session = std::make_unique<Session>(settings, ProfileFile(profileDir.path() / "Ombrisk.ini"), "bench",
                                             SessionSeams{&prompter, nullptr});
    session->start();
    MainWindow& window = session->window();
    window.activateWindow();
    if (!serveUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }, 20000))
        throw std::runtime_error("the main window was never shown");
    return session;
}

} // namespace tarvu::bench
