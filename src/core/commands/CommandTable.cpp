/*
 * Holds the program's fixed user-interface tables as constant arrays read through spans: six menu
 * popups, the keyboard accelerators and two rows of toolbar buttons. menuText searches the popups
 * for a command's label, and findAccelerator searches the accelerators for a key. Both scan
 * linearly and return the first match, and nothing here changes the tables after they are built.
 */
#include "CommandTable.h"

#include <array>

namespace tarvu {

namespace {

// Building items through this helper makes each std::array deduce MenuItem as its element type.
constexpr MenuItem item(Command command, const char* text) {
    return MenuItem{false, command, text};
}
// A separator still needs a command value; About is only filler. menuText skips separators, so
// About never gets this entry's empty text.
constexpr MenuItem separator() {
    return MenuItem{true, Command::About, ""};
}

// The key hints are what users of the program have always seen, including where they name another key
// than the accelerator and the "Crtl" spelling.
constexpr std::array fileItems = {
    item(Command::About, "&About Tarvu..."),
    separator(),
    item(Command::Open, "&Open\tCtrl+O"),
    item(Command::Save, "&Save\tCtrl+F"),
    item(Command::Delete, "&Delete\tAlt +D"),
    separator(),
    item(Command::LogOn, "&Log On\tCrtl+L"),
    item(Command::LogOff, "Log O&ff\tAlt +L"),
    separator(),
    item(Command::Print, "&Print\tCtrl+P"),
    separator(),
    item(Command::Exit, "E&xit\tCtrl+x"),
};

constexpr std::array editItems = {
    item(Command::Copy, "&Copy\tCtrl+Ins"),   item(Command::Cut, "Cu&t\tShft+Del"),
    item(Command::Paste, "&Paste\tShft+Ins"), separator(),
    item(Command::Clear, "C&lear\tAlt+ X"),
};

constexpr std::array optionItems = {
    item(Command::BufferText, "&Buffer Text\tCtrl+B"),
    item(Command::ShowMenus, "&Show Menus\tAlt +M"),
    separator(),
    item(Command::SendAllMessages, "Send &All Messages\tCtrl+A"),
    item(Command::DeleteAllMessages, "&Delete All Messages\tCtrl+K"),
    separator(),
    item(Command::SetConfiguration, "Set &Configuration\tAlt +C"),
};

constexpr std::array commandItems = {
    item(Command::HostExit, "&Exit\tCtrl+E"),    item(Command::Enter, "&More\tCtrl+M"),
    item(Command::Send, "&Send\tCtrl+S"),        item(Command::Dir, "&Dir\tCtrl+D"),
    item(Command::Read, "&Read\tCtrl+R"),        item(Command::Reply, "Re&ply\tAlt +R"),
    item(Command::Follow, "&Follow\tAlt +F"),    item(Command::Switch, "S&witch\tAlt +S"),
    item(Command::Cancel, "&Cancel\tCtrl+C"),    item(Command::CtrlZ, "^&Z\tCtrl+Z"),
    item(Command::PlusPlusPlus, "&+++\tAlt +Z"),
};

// Replaced at start-up by the user's own command strings.
constexpr std::array personalItems = {
    item(Command::Custom1, "Custom&1\tF1"), item(Command::Custom2, "Custom&2\tF2"),
    item(Command::Custom3, "Custom&3\tF3"), item(Command::Custom4, "Custom&4\tF4"),
    item(Command::Custom5, "Custom&5\tF5"), item(Command::Custom6, "Custom&6\tF6"),
    item(Command::Custom7, "Custom&7\tF7"), item(Command::Custom8, "Custom&8\tF8"),
    item(Command::Custom9, "Custom&9\tF9"),
};

constexpr std::array helpItems = {
    item(Command::Help, "&Help\tCtrl+h"),
};

// menuText searches the popups in this order, so a command listed in two popups would get the
// label of the earlier one.
const std::array<MenuPopup, 6> popups = {{
    {"&File", fileItems},
    {"&Edit", editItems},
    {"&Options", optionItems},
    {"&Commands", commandItems},
    {"&Personal", personalItems},
    {"&Help", helpItems},
}};

// Letters are stored upper-case. findAccelerator upper-cases a lower-case letter before comparing,
// so both cases match.
constexpr Accelerator ctrl(char letter, Command command) {
    return {KeyModifier::Ctrl, {AcceleratorKey::Kind::Letter, letter}, command};
}
constexpr Accelerator alt(char letter, Command command) {
    return {KeyModifier::Alt, {AcceleratorKey::Kind::Letter, letter}, command};
}
constexpr Accelerator fkey(int n, Command command) {
    return {KeyModifier::None, {AcceleratorKey::Kind::Function, n}, command};
}

// The size is given explicitly, and with fewer initialisers the rest would be value-initialised
// rather than rejected, so the count must track the entries. Some commands have two keys: Enter
// has Ctrl+M and Return alone, Help has Ctrl+H and F10.
constexpr std::array<Accelerator, 37> accelTable = {{
    ctrl('O', Command::Open),
    ctrl('F', Command::Save),
    alt('D', Command::Delete),
    ctrl('L', Command::LogOn),
    alt('L', Command::LogOff),
    ctrl('P', Command::Print),
    ctrl('X', Command::Exit),
    {KeyModifier::Ctrl, {AcceleratorKey::Kind::Insert, 0}, Command::Copy},
    alt('X', Command::Clear),
    ctrl('B', Command::BufferText),
    alt('M', Command::ShowMenus),
    alt('A', Command::SendAllMessages),
    ctrl('K', Command::DeleteAllMessages),
    alt('C', Command::SetConfiguration),
    ctrl('E', Command::HostExit),
    ctrl('M', Command::Enter),
    {KeyModifier::None, {AcceleratorKey::Kind::Return, 0}, Command::Enter},
    ctrl('S', Command::Send),
    ctrl('D', Command::Dir),
    ctrl('R', Command::Read),
    alt('R', Command::Reply),
    alt('T', Command::Follow),
    alt('S', Command::Switch),
    ctrl('C', Command::Cancel),
    ctrl('Z', Command::CtrlZ),
    alt('Z', Command::PlusPlusPlus),
    fkey(1, Command::Custom1),
    fkey(2, Command::Custom2),
    fkey(3, Command::Custom3),
    fkey(4, Command::Custom4),
    fkey(5, Command::Custom5),
    fkey(6, Command::Custom6),
    fkey(7, Command::Custom7),
    fkey(8, Command::Custom8),
    fkey(9, Command::Custom9),
    ctrl('H', Command::Help),
    fkey(10, Command::Help),
}};

// Row 1 buttons sit at y 2 and row 2 buttons at y 24, both above the separator at y 47. x and
// width place each button along its row.
constexpr ButtonSpec row1(const char* caption, int x, int width, Command command) {
    return {caption, x, 2, width, command};
}
constexpr ButtonSpec row2(const char* caption, int x, int width, Command command) {
    return {caption, x, 24, width, command};
}

// Example: LogOff spans 2 to 53 and Paste starts at 55, leaving a 2-pixel gap. The digit buttons
// abut at 18-pixel steps, and both rows end at 629 (594 + 35 for +++, 586 + 43 for Print).
constexpr std::array<ButtonSpec, 33> buttonTable = {{
    row1("LogOff", 2, 51, Command::LogOff),      row1("Paste", 55, 51, Command::Paste),
    row1("Cut", 108, 34, Command::Cut),          row1("Copy", 144, 40, Command::Copy),
    row1("Follow", 186, 52, Command::Follow),    row1("1", 240, 18, Command::Custom1),
    row1("2", 258, 18, Command::Custom2),        row1("3", 276, 18, Command::Custom3),
    row1("4", 294, 18, Command::Custom4),        row1("5", 312, 18, Command::Custom5),
    row1("6", 330, 18, Command::Custom6),        row1("7", 348, 18, Command::Custom7),
    row1("8", 366, 18, Command::Custom8),        row1("9", 384, 18, Command::Custom9),
    row1("Buff", 404, 36, Command::BufferText),  row1("Dload", 442, 48, Command::Dload),
    row1("Uload", 492, 48, Command::Uload),      row1("Delete", 542, 50, Command::Delete),
    row1("+++", 594, 35, Command::PlusPlusPlus), row2("LogOn", 2, 51, Command::LogOn),
    row2("Cancel", 55, 51, Command::Cancel),     row2("^Z", 108, 24, Command::CtrlZ),
    row2("Exit", 134, 40, Command::HostExit),    row2("Enter", 176, 52, Command::Enter),
    row2("Send", 230, 42, Command::Send),        row2("Dir", 274, 30, Command::Dir),
    row2("Read", 306, 42, Command::Read),        row2("Reply", 350, 48, Command::Reply),
    row2("Clear", 400, 42, Command::Clear),      row2("Switch", 444, 52, Command::Switch),
    row2("Open", 498, 42, Command::Open),        row2("Save", 542, 42, Command::Save),
    row2("Print", 586, 43, Command::Print),
}};

} // namespace

std::span<const MenuPopup> menuPopups() {
    return popups;
}

// Returns the label as stored, with its mnemonic ampersand and tab-separated key hint. It gives
// nullptr when no menu item runs the command, as for Dload, Uload and LineReceived.
const char* menuText(Command command) {
    for (const MenuPopup& popup : popups) {
        for (const MenuItem& entry : popup.items) {
            if (!entry.separator && entry.command == command) {
                return entry.text;
            }
        }
    }
    return nullptr;
}

std::span<const Accelerator> accelerators() {
    return accelTable;
}

std::optional<Command> findAccelerator(KeyModifier modifier, AcceleratorKey key) {
    // Only letters are folded: 'a' - 'A' is -32, so subtracting it turns 'x' into 'X', which
    // matches ctrl('X').
    if (key.kind == AcceleratorKey::Kind::Letter && key.value >= 'a' && key.value <= 'z') {
        key.value -= 'a' - 'A';
    }
    for (const Accelerator& accelerator : accelTable) {
        // The first entry with the same modifier and key wins; no key appears twice in the table.
        if (accelerator.modifier == modifier && accelerator.key == key) {
            return accelerator.command;
        }
    }
    return std::nullopt;
}

std::span<const ButtonSpec> buttons() {
    return buttonTable;
}

} // namespace tarvu
