#pragma once

#include <string>

#include "Prompter.h"

namespace tarvu {

// The message boxes the serial worker shows over the main window: a port that cannot be opened or went
// away, and the result of a transfer. Called from the worker thread only; before a box shows, everything
// written through PaneText before it is shown.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;

    // A box with an OK button; an empty title means the platform's default caption. Waits until the user
    // closes it.
    virtual void showMessage(const std::string& text, const std::string& title, Icon icon) = 0;
};

} // namespace tarvu
