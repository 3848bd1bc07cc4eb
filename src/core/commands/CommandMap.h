#pragma once

#include <functional>
#include <map>

#include "Command.h"

namespace tarvu {

// Each command's one handler. The window adds the view commands it runs itself, the host and file
// commands add theirs, and the session adds the dialogs and transfers; a second handler for a command
// is a wiring mistake and is refused.
class CommandMap {
public:
    using Handler = std::function<void(int code)>; // code: MenuList's notification, 0 for the others

    // Throws std::logic_error when the command has a handler already.
    void add(Command command, Handler handler);
    // Convenience for the many handlers that ignore the code.
    void add(Command command, std::function<void()> handler);

    // Runs the command's handler; false when it has none.
    bool run(Command command, int code = 0) const;
    bool handles(Command command) const { return handlers_.contains(command); }

private:
    std::map<Command, Handler> handlers_;
};

} // namespace tarvu
