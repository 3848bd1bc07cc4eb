/*
 * Builds the fixed content the simulated service offers: a mail box, a forum, fortunes and trivia
 * returned together as one DemoContent value, and the file area's files as name and text pairs.
 * Every call builds fresh vectors, so a caller may change what it gets without affecting later
 * calls. writeDemoFiles puts demoFiles() on disk, which is how the transfer tests fill their
 * temporary file area before the far end serves it. The two longest message bodies sit in their
 * own helpers to keep the message lists short.
 */
#include "DemoContent.h"

#include <fstream>
#include <stdexcept>

namespace tarvu::farend {

namespace {

// Body of mail message 2, one string per line without line ends; empty strings stand for blank
// lines.
std::vector<std::string> longLetter() {
    return {
        "Hi,",
        "",
        "As promised, here is the whole story of the club's move to the new",
        "meeting room, since not everyone could make it on Thursday.",
        "",
        "1. The library has given us the small hall on the second floor every",
        "   second Thursday of the month, from seven until half past nine.",
        "2. We may leave the club's two machines in the locked cupboard by the",
        "   stage. Keys are with Tom and with me.",
        "3. There is a telephone socket by the window. The library agreed that",
        "   we can use it for the demonstration evenings, as long as we pay for",
        "   the calls. Tom worked out that an evening online costs about as much",
        "   as the coffee, so we will simply put a second jar on the table.",
        "4. No food in the hall itself. Coffee is fine if we use the trays.",
        "",
        "For the first evening in the new room I would like to show how to",
        "read and answer mail offline. Writing a message before you dial saves",
        "a lot of connect time, and the terminal program can type the whole",
        "message into the mail editor for you once you are online.",
        "",
        "If you have a favourite trick, bring it along on a floppy. We will",
        "have the projector, so anybody can show what they do.",
        "",
        "Things still to sort out",
        "",
        "  - who brings the extension lead (the socket is far from the stage)",
        "  - whether the library wants a list of members in advance",
        "  - a sign for the front door, people got lost last time",
        "  - the new modem. Peter says the 2400 is fine for now, and I agree.",
        "",
        "Finally, thank you all for the help with the move. Carrying the old",
        "monitors down those stairs was not anybody's idea of fun, and nothing",
        "got broken, which is more than I expected.",
        "",
        "Please answer by mail if you can come on the first evening, so that",
        "we know how many chairs to set out.",
        "",
        "See you there,",
        "Linda",
    };
}

// Body of forum message 1, the topic that opens the forum, in the same one-string-per-line form.
std::vector<std::string> forumOpening() {
    return {
        "Welcome to the forum of the computer club.",
        "",
        "This is the place for questions, answers and the odd bit of news.",
        "A few simple rules keep it pleasant for everybody.",
        "",
        "  * Stay on the subject of the topic you answer in. Start a new topic",
        "    for a new question, it makes it easier to find later.",
        "  * Quote only what you answer. Long quotes cost everybody connect",
        "    time when they read the forum online.",
        "  * Be kind to new members. Everybody started somewhere.",
        "  * No selling here, please. There is a topic for small ads.",
        "",
        "To read a topic, give its number after READ. FOLLOW reads the next",
        "answer in the same topic, and REPLY lets you add your own.",
        "",
        "Some useful topics to start with",
        "",
        "  - First steps online, for those who just got their modem going",
        "  - Small ads, for buying and selling club members' hardware",
        "  - The club's meeting evenings, with dates and places",
        "",
        "If something does not work as it should, write to SYSOP by mail.",
        "",
        "Have fun,",
        "The sysop",
    };
}

} // namespace

DemoContent demoContent() {
    // Fields not set below keep their defaults, and all four lists are filled here.
    DemoContent c;
    // Each entry follows the DemoMessage field order: number, sender, recipient, date, subject,
    // body lines, unread flag, thread. Mail always uses thread 0, and only messages 3 and 4 start
    // out unread.
    c.mail = {
        {1,
         "SYSOP",
         "DEMO",
         "02-NOV",
         "Welcome to the service",
         {"Hello and welcome!", "", "This is your own mail box. Messages that other members send you",
          "are kept here until you delete them. Read them with READ, list them",
          "with DIRECTORY, answer with REPLY and write new ones with SEND.", "", "Enjoy your stay,", "The sysop"},
         false,
         0},
        {2, "LINDA_K", "DEMO", "28-NOV", "Club evening in the new room", longLetter(), false, 0},
        {3,
         "TOM_B",
         "DEMO",
         "06-DEC",
         "Extension lead",
         {"Linda asked who brings the extension lead for Thursday.", "",
          "I have a long one in the garage, so I will bring it along.",
          "Can you bring the spare floppies? Mine are all used up.", "", "Tom"},
         true,
         0},
        {4,
         "PETER_W",
         "DEMO",
         "07-DEC",
         "Modem for sale",
         {"Hi,", "", "I am selling my old 1200 baud modem now that I have the 2400.",
          "It works fine and comes with the cable and the manual.", "",
          "Make me an offer, or just come and pick it up on Thursday.", "", "Peter"},
         true,
         0},
    };
    // A forum message's thread is the number of the message that opened it: 3 and 4 answer 2 and
    // so carry 2, while openers carry their own numbers 1, 2 and 5.
    c.forum = {
        {1, "SYSOP", "ALL", "01-OCT", "Read this first", forumOpening(), false, 1},
        {2,
         "ANNA_M",
         "ALL",
         "12-NOV",
         "First steps online",
         {"I just got my modem working and dialed in for the first time.",
          "Is there a way to keep a copy of what I read, so I can look at it", "again after I hang up?"},
         false,
         2},
        {3,
         "TOM_B",
         "ANNA_M",
         "13-NOV",
         "Re: First steps online",
         {"Most terminal programs can save the text of the screen to a file.",
          "Look for a capture or save command in the file menu."},
         false,
         2},
        {4,
         "LINDA_K",
         "ANNA_M",
         "14-NOV",
         "Re: First steps online",
         {"And write your answers offline before you dial. It saves a lot", "of connect time."},
         false,
         2},
        {5,
         "PETER_W",
         "ALL",
         "07-DEC",
         "Small ads",
         {"1200 baud modem with cable and manual. See me on Thursday."},
         false,
         5},
    };
    // Plain one-line sayings, with no numbering or order attached.
    c.fortunes = {
        "A modem in the hand is worth two in the catalogue.",
        "You will receive mail from an old friend.",
        "Your line will be free when you need it most.",
        "The shortest way to a good answer is a clear question.",
    };
    // Each pair is question first, answer second, as the trivia field of DemoContent expects.
    c.trivia = {
        {"How many data bits does a block of the XMODEM protocol carry", "128 bytes, or 1024 bits."},
        {"What does a modem answer when nobody picks up the other end", "NO CARRIER"},
        {"What is 2400 baud in characters a second, with 8 data bits and 1 stop bit", "About 240."},
    };
    return c;
}

// Names are upper case and text uses CR LF line ends, which the transfer tests compare byte for
// byte after a download; they look names up in lower case too.
std::vector<std::pair<std::string, std::string>> demoFiles() {
    return {
        {"WELCOME.TXT", "Welcome to the file area of the club.\r\n"
                        "\r\n"
                        "Download a file with DOWNLOAD and its name, then start the XMODEM\r\n"
                        "receive of your terminal program. Upload works the other way round.\r\n"
                        "\r\n"
                        "Please upload only files that you may share.\r\n"},
        {"MEETINGS.TXT", "Club evenings, second Thursday of the month, 7 pm.\r\n"
                         "\r\n"
                         "  10 December   offline mail, show and tell\r\n"
                         "  14 January    file transfers\r\n"
                         "  11 February   printing and capture files\r\n"},
    };
}

// Throws on the first file that fails to write; files written before it stay on disk.
void writeDemoFiles(const std::filesystem::path& dir) {
    for (const auto& [name, text] : demoFiles()) {
        // Binary mode keeps CR LF unchanged on any platform, and trunc replaces an older file of
        // the same name.
        std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
        out << text;
        // The stream state covers both opening and writing, so one check catches a missing
        // directory as well as a short write.
        if (!out)
            throw std::runtime_error("cannot write " + (dir / name).string());
    }
}

} // namespace tarvu::farend
