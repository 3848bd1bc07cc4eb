/*
 * Stores one handler per command in a map. emplace's false result on an existing key becomes the
 * logic_error, and handlers that take no code are wrapped to ignore it.
 */
#include "CommandMap.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace tarvu {

void CommandMap::add(Command command, Handler handler) {
    if (!handlers_.emplace(command, std::move(handler)).second)
        throw std::logic_error("command " + std::to_string(commandNumber(command)) + " has a handler already");
}

void CommandMap::add(Command command, std::function<void()> handler) {
    add(command, Handler([handler = std::move(handler)](int) { handler(); }));
}

bool CommandMap::run(Command command, int code) const {
    const auto found = handlers_.find(command);
    if (found == handlers_.end())
        return false;
    found->second(code);
    return true;
}

} // namespace tarvu
