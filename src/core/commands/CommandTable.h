#pragma once

#include <optional>
#include <span>

#include "Command.h"

namespace tarvu {

// One table drives the menu bar, the accelerator keys and the two button rows, so that the three
// ways of raising a command cannot drift apart.

struct MenuItem {
    bool separator = false;
    Command command = Command::About; // not used for a separator
    const char* text = "";            // "&" marks the mnemonic, "\t" separates the key hint
};

struct MenuPopup {
    const char* title;
    std::span<const MenuItem> items;
};

// The six popups of the menu bar, in order, with their items and separators.
std::span<const MenuPopup> menuPopups();

// The menu text of a command, or nullptr when it has no menu item.
const char* menuText(Command command);

// Accelerators match the modifier exactly: Ctrl+Shift+O is not Ctrl+O, Shift+Return is not Return.
enum class KeyModifier { None, Ctrl, Alt };

struct AcceleratorKey {
    enum class Kind { Letter, Insert, Return, Function };
    Kind kind = Kind::Letter;
    int value = 0; // 'A'..'Z' for a letter, 1..10 for a function key, 0 otherwise

    friend bool operator==(const AcceleratorKey&, const AcceleratorKey&) = default;
};

struct Accelerator {
    KeyModifier modifier;
    AcceleratorKey key;
    Command command;
};

// The 37 accelerators.
std::span<const Accelerator> accelerators();

// The command of a key, if it is an accelerator. Letters may be given in either case.
std::optional<Command> findAccelerator(KeyModifier modifier, AcceleratorKey key);

struct ButtonSpec {
    const char* caption;
    int x;
    int y;
    int width;
    Command command; // also the button's control id
};

constexpr int buttonHeight = 20;

// The 33 buttons in creation order: the first row left to right, then the second.
std::span<const ButtonSpec> buttons();

} // namespace tarvu
