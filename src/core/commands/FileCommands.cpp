#include "FileCommands.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <new>
#include <stdexcept>
#include <system_error>

#include "ReplaceFile.h"
#include "commands/FileDialogs.h"

namespace tarvu {

namespace fs = std::filesystem;

namespace {

std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// "*.msg" as the original file system matched it: any name ending in ".msg", in any case.
bool isMessageName(const std::string& name) {
    return name.size() >= 4 && lower(name.substr(name.size() - 4)) == ".msg";
}

// Text held in a zero-terminated buffer ends at its first NUL.
void cutAtNul(std::string& text) {
    const std::size_t nul = text.find('\0');
    if (nul != std::string::npos)
        text.resize(nul);
}

// A link is written through to the file it names; an existing file's permissions are kept, and a
// read-only one is not replaced, nor is anything but a regular file.
bool replaceUserFile(const std::filesystem::path& target, const std::string& bytes) {
    std::error_code ec;
    fs::path dest = target;
    if (fs::is_symlink(fs::symlink_status(dest, ec))) {
        fs::path resolved = fs::canonical(dest, ec);
        if (!ec)
            dest = resolved;
    }
    const fs::file_status old = fs::status(dest, ec);
    if (!fs::exists(old))
        return replaceFile(dest, bytes, LeftoverTemp::Keep);
    // A folder cannot be replaced, and a FIFO or device put in the way is nothing to rename a file over.
    if (!fs::is_regular_file(old))
        return false;
    // A read-only file stays as it is, as an in-place write would have been refused.
    if ((old.permissions() & fs::perms::owner_write) == fs::perms::none)
        return false;
    return replaceFile(dest, bytes, LeftoverTemp::Keep, old.permissions());
}

} // namespace

FileCommands::FileCommands(Views& views, Prompter& prompter, LinkState& link, const DialogueState& dialogue,
                           const ViewState& viewState, SharedFileDialog& files)
    : views_(views), prompter_(prompter), link_(link), dialogue_(dialogue), viewState_(viewState), files_(files) {}

void FileCommands::addTo(CommandMap& commands) {
    commands.add(Command::Open, [this] { open(); });
    commands.add(Command::Save, [this] { save(); });
    commands.add(Command::Delete, [this] { deleteFile(); });
    commands.add(Command::SendAllMessages, [this] { sendAllMessages(); });
    commands.add(Command::NextMessage, [this] { nextMessage(); });
    commands.add(Command::DeleteAllMessages, [this] { deleteAllMessages(); });
}

void FileCommands::chooseKind() {
    const bool editor = viewState_.mode == ViewMode::Editor;
    files_.record.defaultExtension = editor ? "msg" : "cap";
    files_.record.filterIndex = editor ? 2 : 1;
}

std::string FileCommands::paneText() const {
    return viewState_.mode == ViewMode::Editor ? views_.editorFileText() : views_.terminalFileText();
}

void FileCommands::open() {
    chooseKind();
    files_.record.title = "Open File";
    const std::string previous = files_.record.currentFileName;
    if (!runOpenDialog(prompter_, files_.record)) {
        files_.record.currentFileName = previous;
        return;
    }
    const fs::path name = files_.record.currentFileName;
    std::error_code ec;
    const fs::file_status status = fs::status(name, ec);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        // A FIFO would hold the window until someone writes to it, a device might never end: refuse.
        prompter_.message("Cannot open " + files_.record.currentFileName + ":\r\nit is not a regular file.",
                          std::string("ERROR"), Icon::Warning);
        return;
    }
    std::ifstream in(name, std::ios::binary);
    if (!in)
        return;
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    in.seekg(0, std::ios::beg);
    const std::size_t size = end > 0 ? static_cast<std::size_t>(end) : 0;

    std::string text;
    try {
        text.resize(size);
    } catch (const std::bad_alloc&) {
        prompter_.message("Not enough memory.", std::nullopt, Icon::Warning);
        return;
    } catch (const std::length_error&) {
        prompter_.message("Not enough memory.", std::nullopt, Icon::Warning);
        return;
    }
    in.read(text.data(), static_cast<std::streamsize>(size));
    const std::size_t got = static_cast<std::size_t>(in.gcount());
    text.resize(got);
    in.close();
    cutAtNul(text);
    if (viewState_.mode == ViewMode::Editor)
        views_.setEditorFileText(text);
    else
        views_.setTerminalFileText(text);
    if (got < size)
        prompter_.message("Error reading " + files_.record.currentFileName + ".", std::nullopt, Icon::Warning);
    views_.focusMain();
}

bool FileCommands::saveText(const std::string& text) {
    // std::string either holds the whole text or has thrown before we get here, so there is no
    // "no memory for the text" case left to report.
    if (replaceUserFile(files_.record.currentFileName, text))
        return true;
    prompter_.message("Error writing to " + files_.record.currentFileName + ".", std::nullopt, Icon::Error);
    return false;
}

void FileCommands::save() {
    chooseKind();
    files_.record.title = "Save File As";
    if (!runSaveDialog(prompter_, files_.record))
        return;
    saveText(paneText());
    // A message composed offline is filed away and the editor is ready for the next one.
    if (viewState_.mode == ViewMode::Editor && !dialogue_.loggedIn) {
        views_.runCommand(Command::Switch);
        views_.setEditorText("");
    }
    views_.focusMain();
}

void FileCommands::deleteFile() {
    chooseKind();
    files_.record.title = "Delete File";
    const std::string previous = files_.record.currentFileName;
    if (!runOpenDialog(prompter_, files_.record))
        return;
    const std::string chosen = files_.record.currentFileName;
    if (prompter_.message("DELETE: " + chosen + " ?", std::string("Tarvu"), Icon::Warning, Buttons::YesNoCancel) ==
        Answer::Yes) {
        std::error_code ec;
        if (!fs::is_directory(chosen, ec))
            fs::remove(chosen, ec); // a failed delete is not reported
    }
    files_.record.currentFileName = previous;
}

std::vector<fs::path> FileCommands::searchMessages() const {
    std::vector<fs::path> found;
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    if (ec)
        return found;
    for (fs::directory_iterator it(here, ec), end; !ec && it != end; it.increment(ec)) {
        // No folder, FIFO or device: reading a FIFO named *.msg would hold the window until someone wrote
        // to it. A name that cannot be looked at stays, so that its open fails and is reported.
        std::error_code typeError;
        const fs::file_status status = it->status(typeError);
        if (isMessageName(it->path().filename().string()) && (!fs::exists(status) || fs::is_regular_file(status)))
            found.push_back(it->path());
    }
    // Directory order is arbitrary here; users expect (and the old file system gave) name order.
    std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
        const std::string na = a.filename().string(), nb = b.filename().string();
        const std::string la = lower(na), lb = lower(nb);
        return la != lb ? la < lb : na < nb;
    });
    return found;
}

bool FileCommands::sendAllRunning() const {
    return searchOpen_ && link_.sendAllMode.load();
}

void FileCommands::sendAllMessages() {
    // A message still waiting to be typed or being typed owns the slot: the typist empties it when done,
    // which would silently throw away the first message loaded now.
    if (link_.typingMode.load()) {
        prompter_.message("I am already sending a message!", std::string("Hey, Wait a Minute!"), Icon::Error);
        return;
    }
    // One search, one run: a second Send All while messages are still being typed would send them twice.
    if (sendAllRunning())
        return;
    search_ = searchMessages();
    searchNext_ = 0;
    searchOpen_ = true;
    loadNextMessage(true);
}

void FileCommands::nextMessage() {
    if (!searchOpen_)
        return;
    if (!link_.sendAllMode.load()) { // Send ended the run
        endRun();
        return;
    }
    loadNextMessage(false);
}

void FileCommands::loadNextMessage(bool firstOfRun) {
    while (searchNext_ < search_.size()) {
        const fs::path file = search_[searchNext_++];
        if (file.filename().string() == "temp.msg") // the backup of the last Send, never part of a run
            continue;
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            prompter_.message(files_.record.currentFileName, std::string("ERROR  Cannot open File"), Icon::Error);
            endRun();
            return;
        }
        std::string text(messageLimit, '\0');
        in.read(text.data(), static_cast<std::streamsize>(messageLimit));
        text.resize(static_cast<std::size_t>(in.gcount()));
        in.close();
        cutAtNul(text);
        // The typist types only a slot with text, so an empty message would end the run unnoticed.
        if (text.empty())
            continue;
        link_.sendAllMode = true;
        link_.typingMode = true;
        link_.outgoing.queue(std::move(text)); // last: the worker may look at the slot at any time
        return;
    }
    endRun();
    if (firstOfRun)
        prompter_.message("There are no messages.", std::string("ERROR"), Icon::Error);
}

void FileCommands::endRun() {
    searchOpen_ = false;
    search_.clear();
    searchNext_ = 0;
    link_.sendAllMode = false;
}

void FileCommands::deleteAllMessages() {
    for (const fs::path& file : searchMessages()) {
        std::error_code ec;
        fs::remove(file, ec); // no question, failures not reported
    }
}

} // namespace tarvu
