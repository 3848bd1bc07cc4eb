#include <stdexcept>

#include "RaisedCommands.h"
#include "SessionFixture.h"

namespace tarvu::testing {
namespace {

// The session's command map is the one place a command's handler is found: each command the window can
// raise has one there, and a second one for any of them is refused.
TEST_F(SessionFixture, EveryRaisedCommandHasExactlyOneHandler) {
    start();
    CommandMap& commands = window().commands();
    for (const Command command : raisedCommands()) {
        EXPECT_TRUE(commands.handles(command)) << commandNumber(command);
        EXPECT_THROW(commands.add(command, [] {}), std::logic_error) << commandNumber(command);
    }
}

} // namespace
} // namespace tarvu::testing
