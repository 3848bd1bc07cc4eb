#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tarvu::farend {

// One stored message, in the mail box or in the forum.
struct DemoMessage {
    int number = 0;
    std::string from;
    std::string to;
    std::string date;
    std::string subject;
    std::vector<std::string> body; // lines without line ends
    bool unread = false;
    int thread = 0; // forum: the number of the message that started the thread
};

// What the simulated service has to offer a new user.
struct DemoContent {
    std::vector<DemoMessage> mail;
    std::vector<DemoMessage> forum;
    std::vector<std::string> fortunes;
    std::vector<std::pair<std::string, std::string>> trivia; // question, answer
};

DemoContent demoContent();

// The files of the demo file area: name and contents (CR LF line ends).
std::vector<std::pair<std::string, std::string>> demoFiles();

// Writes demoFiles() into dir (which must exist), replacing files of the same names.
void writeDemoFiles(const std::filesystem::path& dir);

} // namespace tarvu::farend
