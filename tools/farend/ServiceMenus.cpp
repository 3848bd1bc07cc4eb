// The service's menus and what their commands do; the dialogue machinery is in ServiceSession.cpp.
#include "ServiceSession.h"
#include "Text.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

namespace tarvu::farend {

namespace {

// Pairs the title shown in a menu's heading and its prompt with the words laid out in that menu's
// item row.
struct MenuText {
    const char* name;
    std::vector<std::string> items;
};

const MenuText& menuText(int menu) {
    static const MenuText texts[] = {
        {"MAIN", {"MAIL", "FORUM", "ENTERTAINMENT", "FILES", "EXIT"}},
        {"MAIL", {"READ", "DIRECTORY", "REPLY", "SEND", "FOLLOW", "EXIT"}},
        {"FORUM", {"DIRECTORY", "READ", "FOLLOW", "REPLY", "POST", "EXIT"}},
        {"ENTERTAINMENT", {"FORTUNE", "TRIVIA", "EXIT"}},
        {"FILES", {"DIRECTORY", "DOWNLOAD", "UPLOAD", "READ", "EXIT"}},
    };
    // The row for a menu is found by its integer value, so these rows have to stay in the order of
    // the Menu values: Main, Mail, Forum, Entertainment, Files.
    return texts[menu];
}

// Zero-pads a message number to six digits, as lists and headings show it: 42 gives "000042",
// while a number of seven digits or more prints in full.
std::string number6(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06d", n);
    return buf;
}

std::optional<int> parseNumber(const std::string& s) {
    // At most nine digits, so std::stoi cannot overflow an int: 999999999 is below 2147483647. A
    // sign, a space or any other character gives nullopt, so "12a" and "-3" are not numbers.
    if (s.empty() || s.size() > 9 || !std::all_of(s.begin(), s.end(), isDigit))
        return std::nullopt;
    return std::stoi(s);
}

std::string padded(const std::string& s, std::size_t width) {
    // Pads to a fixed column; a text at or past the width still gets one space so the next column
    // stays apart: padded("SMITH", 10) adds five spaces, and a twelve-letter name just gets one.
    return s.size() >= width ? s + " " : s + std::string(width - s.size(), ' ');
}

// Only plain names: the file area never reaches outside its folder.
bool validFileName(const std::string& name) {
    // A leading dot rules out ".", "..", and hidden files; with the letter test below, no '/' or
    // '\\' can appear, so a name cannot form a path.
    if (name.empty() || name.size() > 64 || name[0] == '.')
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || isDigit(c) || c == '.' || c == '_' || c == '-';
    });
}

} // namespace

void ServiceSession::showMenu(Menu menu) {
    // The menu is set before prompt() runs, so the prompt that follows carries the new menu's
    // name.
    menu_ = menu;
    const MenuText& m = menuText(static_cast<int>(menu));
    std::string row;
    for (std::size_t i = 0; i < m.items.size(); ++i) {
        // Columns are separated by at least four spaces, which is how terminals find the items.
        row += i + 1 < m.items.size() ? m.items[i] + std::string(std::max<std::size_t>(4, 18 - m.items[i].size()), ' ')
                                      : m.items[i];
    }
    say(std::string("\r\n") + m.name + " Menu:\r\n" + row + "\r\n");
    prompt();
}

void ServiceSession::prompt() {
    // Shows the current menu's prompt, such as "MAIL>", and returns to the Menu phase. Every
    // finished command ends here, which is how input goes back to menuCommand.
    say(std::string("\r\n") + menuText(static_cast<int>(menu_)).name + ">");
    phase_ = Phase::Menu;
}

void ServiceSession::ask(Question question, const std::string& text) {
    // The question is stored before the text is shown, so answer() knows which field the next
    // typed line fills.
    question_ = question;
    say(text);
    phase_ = Phase::Question;
}

void ServiceSession::menuCommand(const std::string& line) {
    const auto [first, arg] = splitWord(line);
    // An empty line only shows the prompt again.
    if (first.empty()) {
        prompt();
        return;
    }
    const std::string word = upper(first);
    // Commands are matched on their first three letters, so "MAI", "MAIL" and "MAILBOX" all mean
    // the same. BYE, HELP, MENU and "?" work in every menu; anything else goes to the current
    // menu's own handler.
    const std::string key = word.substr(0, 3);
    if (key == "BYE") {
        goodbye();
        return;
    }
    if (key == "HEL" || key == "MEN" || word == "?") {
        showMenu(menu_);
        return;
    }
    switch (menu_) {
    case Menu::Main:
        mainCommand(key, arg);
        break;
    case Menu::Mail:
    case Menu::Forum:
        // The message menus get the whole word, not just the key, because a bare number there
        // names a message.
        messageCommand(word, arg);
        break;
    case Menu::Entertainment:
        entertainmentCommand(key);
        break;
    case Menu::Files:
        filesCommand(key, arg);
        break;
    }
}

void ServiceSession::mainCommand(const std::string& key, const std::string&) {
    if (key == "MAI" || key == "FOR") {
        // Entering Mail or Forum resets the reading position, so a plain READ starts again from
        // the first message.
        currentMessage_ = 0;
        lastListed_ = 0;
        showMenu(key == "MAI" ? Menu::Mail : Menu::Forum);
    } else if (key == "ENT") {
        showMenu(Menu::Entertainment);
    } else if (key == "FIL") {
        showMenu(Menu::Files);
    } else if (key == "EXI") {
        goodbye();
    } else {
        say("Unknown command, type HELP for the menu.\r\n");
        prompt();
    }
}

std::vector<DemoMessage>& ServiceSession::messages() {
    // Any menu other than Mail gets the forum list, so the Forum menu and the message helpers
    // share this one accessor.
    return menu_ == Menu::Mail ? content_.mail : content_.forum;
}

DemoMessage* ServiceSession::findMessage(int number) {
    // A linear search by message number; it returns nullptr when no message has that number.
    for (auto& m : messages())
        if (m.number == number)
            return &m;
    return nullptr;
}

void ServiceSession::messageCommand(const std::string& word, const std::string& arg) {
    const std::string key = word.substr(0, 3);
    const bool mail = menu_ == Menu::Mail;
    auto& list = messages();
    // Finds the first message in list order whose number is above `current`. With sameThread, it
    // must also share the thread of the current message, and it finds none when the current number
    // matches no message.
    auto nextAfter = [&](int current, bool sameThread) -> DemoMessage* {
        const DemoMessage* cur = findMessage(current);
        for (auto& m : list)
            if (m.number > current && (!sameThread || (cur && m.thread == cur->thread)))
                return &m;
        return nullptr;
    };
    auto none = [&](const std::string& text) {
        say(text + "\r\n");
        prompt();
    };

    // A number typed as the command reads that message: "7" reads message 7, or answers "There is
    // no message 000007."
    if (auto bare = parseNumber(word)) {
        if (DemoMessage* m = findMessage(*bare))
            readMessage(*m);
        else
            none("There is no message " + number6(*bare) + ".");
    } else if (key == "REA") {
        if (arg.empty()) {
            // Plain READ moves past the current message; because currentMessage_ is 0 on entering
            // the menu, the first READ takes the first message numbered above 0.
            if (DemoMessage* m = nextAfter(currentMessage_, false))
                readMessage(*m);
            else
                none("No more messages.");
        } else if (upper(arg) == "NEW") {
            // READ NEW takes the first unread message in list order. readMessage clears its flag,
            // so repeating READ NEW walks through the unread ones.
            auto it = std::find_if(list.begin(), list.end(), [](const DemoMessage& m) { return m.unread; });
            if (it != list.end())
                readMessage(*it);
            else
                none("No new messages.");
        } else if (auto n = parseNumber(arg); n && findMessage(*n)) {
            readMessage(*findMessage(*n));
        } else {
            // The argument is echoed as typed, not zero-padded.
            none("There is no message " + arg + ".");
        }
    } else if (key == "DIR") {
        if (arg.empty())
            listMessages(0, false);
        else if (upper(arg) == "NEW")
            listMessages(0, true);
        else if (auto n = parseNumber(arg))
            listMessages(*n, false);
        else
            none("Give a message number or NEW after DIRECTORY.");
    } else if (key == "FOL") {
        // In the forum, once a message has been read, FOLLOW stays within its thread. In mail, or
        // before anything has been read, it moves on like a plain READ.
        if (DemoMessage* m = nextAfter(currentMessage_, !mail && currentMessage_ != 0))
            readMessage(*m);
        else
            none(mail ? "No more messages." : "No more replies in this topic.");
    } else if (key == "REP") {
        int number = currentMessage_;
        if (!arg.empty())
            number = parseNumber(arg).value_or(-1);
        DemoMessage* m = findMessage(number);
        if (!m) {
            none("Which message? Give its number after REPLY.");
            return;
        }
        // "Re: " is added only once: "Lunch" becomes "Re: Lunch", while "Re: Lunch" stays as it
        // is. rfind(…, 0) == 0 tests for a prefix.
        const std::string subject = m->subject.rfind("Re: ", 0) == 0 ? m->subject : "Re: " + m->subject;
        // The reply goes to the original sender. The subject is only offered in brackets; answer()
        // keeps it when the reply is empty.
        draft_ = {mail ? "MAIL" : "FORUM", m->from, subject, {}};
        say("Reply to " + m->from + "\r\n");
        ask(Question::ReplySubject, "Subject [" + subject + "]:");
    } else if ((mail && key == "SEN") || (!mail && key == "POS")) {
        draft_ = {mail ? "MAIL" : "FORUM", mail ? upper(arg) : "ALL", {}, {}};
        if (draft_.to.empty())
            ask(Question::SendTo, "To:");
        else
            ask(Question::Subject, "Subject:");
    } else if (key == "EXI") {
        showMenu(Menu::Main);
    } else {
        none("Unknown command, type HELP for the menu.");
    }
}

void ServiceSession::readMessage(DemoMessage& message) {
    // The message is marked read and made current before paging, so FOLLOW and a bare REPLY then
    // refer to it.
    message.unread = false;
    currentMessage_ = message.number;
    std::vector<std::string> lines = {
        "Message " + number6(message.number) + "   " + message.date,
        "From:    " + message.from,
        "To:      " + message.to,
        "Subject: " + message.subject,
        "",
    };
    lines.insert(lines.end(), message.body.begin(), message.body.end());
    showPaged(std::move(lines));
}

void ServiceSession::listMessages(int from, bool unreadOnly) {
    std::vector<std::string> lines;
    for (const auto& m : messages()) {
        if (m.number < from || (unreadOnly && !m.unread))
            continue;
        lines.push_back(number6(m.number) + "  " + padded(m.from, 10) + " " + m.date + "  " + m.subject);
        // Records the number of the last message in this listing.
        lastListed_ = m.number;
    }
    if (lines.empty()) {
        say(unreadOnly ? "No new messages.\r\n" : "No messages.\r\n");
        prompt();
        return;
    }
    // The heading is added only when at least one message was listed, so an empty listing gets a
    // one-line reply instead.
    lines.insert(lines.begin(), "Number  From       Date    Subject");
    showPaged(std::move(lines));
}

void ServiceSession::entertainmentCommand(const std::string& key) {
    if (key == "FOR" && !content_.fortunes.empty()) {
        // The counters rotate through the lists: with three fortunes, the fourth FORTUNE shows the
        // first again. An empty list falls through to the unknown-command reply.
        say(content_.fortunes[fortune_++ % content_.fortunes.size()] + "\r\n");
    } else if (key == "TRI" && !content_.trivia.empty()) {
        const auto& [question, reply] = content_.trivia[trivia_++ % content_.trivia.size()];
        say(question + "?\r\n   " + reply + "\r\n");
    } else if (key == "EXI") {
        showMenu(Menu::Main);
        return;
    } else {
        say("Unknown command, type HELP for the menu.\r\n");
    }
    // Every path but EXIT ends at the menu prompt here.
    prompt();
}

void ServiceSession::filesCommand(const std::string& key, const std::string& arg) {
    if (key == "EXI") {
        showMenu(Menu::Main);
        return;
    }
    // EXIT is checked before the closed-area test, so the user can still leave the Files menu when
    // no folder is set.
    if (options_.filesDir.empty()) {
        say("The file area is closed today.\r\n");
        prompt();
        return;
    }
    if (key == "DIR") {
        listFiles();
    } else if (key == "DOW") {
        if (arg.empty())
            ask(Question::DownloadName, "File name:");
        else
            startDownload(arg);
    } else if (key == "UPL") {
        if (arg.empty())
            ask(Question::UploadName, "File name:");
        else
            startUpload(arg);
    } else if (key == "REA") {
        readFile(arg);
    } else {
        say("Unknown command, type HELP for the menu.\r\n");
        prompt();
    }
}

// Gets the trimmed line typed in the Question phase. An empty To cancels the message, an empty
// Subject is accepted as it is, and an empty file name goes back to the menu.
void ServiceSession::answer(const std::string& line) {
    switch (question_) {
    case Question::SendTo:
        if (line.empty()) {
            say("Message not sent.\r\n");
            prompt();
        } else {
            draft_.to = upper(line);
            ask(Question::Subject, "Subject:");
        }
        break;
    case Question::Subject:
        draft_.subject = line;
        startEditor();
        break;
    case Question::ReplySubject:
        if (!line.empty())
            draft_.subject = line;
        startEditor();
        break;
    case Question::DownloadName:
    case Question::UploadName:
        if (line.empty())
            prompt();
        else if (question_ == Question::DownloadName)
            startDownload(line);
        else
            startUpload(line);
        break;
    }
}

std::optional<std::string> ServiceSession::existingFile(const std::string& name) const {
    // Invalid names are turned away before the folder is read, so nothing outside filesDir is ever
    // looked up.
    if (!validFileName(name))
        return std::nullopt;
    std::error_code ec;
    // The name is matched without regard to case, and the name as stored on disk is returned:
    // "readme.txt" finds "README.TXT". With the error_code overload, a folder that cannot be
    // opened gives an empty loop instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(options_.filesDir, ec)) {
        const std::string found = entry.path().filename().string();
        if (entry.is_regular_file(ec) && upper(found) == upper(name))
            return found;
    }
    return std::nullopt;
}

void ServiceSession::listFiles() {
    std::vector<std::pair<std::string, std::uintmax_t>> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(options_.filesDir, ec)) {
        const std::string name = entry.path().filename().string();
        // Only regular files with valid names are shown, so the listing offers nothing that
        // DOWNLOAD or READ would refuse.
        if (entry.is_regular_file(ec) && validFileName(name))
            files.emplace_back(name, entry.file_size(ec));
    }
    if (files.empty()) {
        say("The file area is empty.\r\n");
        prompt();
        return;
    }
    // Sorted by name in byte order, so upper-case names come before lower-case ones.
    std::sort(files.begin(), files.end());
    std::vector<std::string> lines;
    for (const auto& [name, size] : files)
        lines.push_back(padded(name, 16) + std::to_string(size) + " bytes");
    showPaged(std::move(lines));
}

void ServiceSession::readFile(const std::string& name) {
    // An empty name fails validFileName and so gets the same "No file by that name." reply.
    const auto found = existingFile(name);
    if (!found) {
        say("No file by that name.\r\n");
        prompt();
        return;
    }
    std::ifstream in(options_.filesDir / *found, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    // Shows at most 2000 lines. The carriage return of a CRLF line is dropped so the pager does
    // not end lines twice.
    while (std::getline(in, line) && lines.size() < 2000) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    if (lines.empty()) {
        say("That file is empty.\r\n");
        prompt();
        return;
    }
    showPaged(std::move(lines));
}

void ServiceSession::startDownload(const std::string& name) {
    // No prompt is shown here: the session waits in the Transfer phase until its owner takes
    // transfer_ through takeTransfer() and later reports through transferFinished(). The name
    // stored on disk is used.
    const auto found = existingFile(name);
    if (!found) {
        say("No file by that name.\r\n");
        prompt();
        return;
    }
    say("Start your XMODEM receive now.\r\n");
    transfer_ = TransferRequest{TransferRequest::Direction::ToTerminal, *found, options_.filesDir / *found, {}};
    phase_ = Phase::Transfer;
}

void ServiceSession::startUpload(const std::string& name) {
    if (!validFileName(name)) {
        say("That is not a valid file name.\r\n");
        prompt();
        return;
    }
    // Any file that matches without regard to case blocks the upload, so an upload never replaces
    // an existing file. The new file keeps the name as typed.
    if (existingFile(name)) {
        say("A file by that name is already here.\r\n");
        prompt();
        return;
    }
    say("Start your XMODEM send now.\r\n");
    transfer_ = TransferRequest{TransferRequest::Direction::FromTerminal, name, options_.filesDir / name, {}};
    phase_ = Phase::Transfer;
}

} // namespace tarvu::farend
