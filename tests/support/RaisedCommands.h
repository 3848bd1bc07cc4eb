#pragma once

#include <set>

#include "commands/CommandTable.h"

namespace tarvu::testing {

// Every command the menus, the keys, the buttons and MenuList raise.
inline std::set<Command> raisedCommands() {
    std::set<Command> raised{Command::MenuListNotify};
    for (const MenuPopup& popup : menuPopups())
        for (const MenuItem& item : popup.items)
            if (!item.separator)
                raised.insert(item.command);
    for (const Accelerator& accelerator : accelerators())
        raised.insert(accelerator.command);
    for (const ButtonSpec& button : buttons())
        raised.insert(button.command);
    return raised;
}

} // namespace tarvu::testing
