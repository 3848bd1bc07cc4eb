/*
 * Checks the fixed command tables: the accelerator list and its lookup, the menu popups with their
 * texts and separators, and the button row geometry. Several accelerators differ from the hints
 * the menu texts show, and the tests pin both as they stand.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "commands/CommandTable.h"

namespace tarvu {
namespace {

using Kind = AcceleratorKey::Kind;

// Shorthand for looking up a letter key under one modifier.
std::optional<Command> letter(KeyModifier modifier, char key) {
    return findAccelerator(modifier, {Kind::Letter, key});
}

TEST(CommandTable, AcceleratorsAreTheThirtySevenKeysEachOnce) {
    ASSERT_EQ(accelerators().size(), 37u);
    // A set of modifier, kind and value; insert reports false on a second entry with the same
    // three.
    std::set<std::tuple<KeyModifier, Kind, int>> seen;
    for (const Accelerator& accelerator : accelerators()) {
        EXPECT_TRUE(seen.insert({accelerator.modifier, accelerator.key.kind, accelerator.key.value}).second);
    }
}

TEST(CommandTable, KeysThatShareOrDisagreeWithTheirMenuHint) {
    // Two keys each for More and Help.
    EXPECT_EQ(letter(KeyModifier::Ctrl, 'M'), Command::Enter);
    EXPECT_EQ(findAccelerator(KeyModifier::None, {Kind::Return, 0}), Command::Enter);
    EXPECT_EQ(letter(KeyModifier::Ctrl, 'H'), Command::Help);
    EXPECT_EQ(findAccelerator(KeyModifier::None, {Kind::Function, 10}), Command::Help);
    // The menu shows other keys than these.
    EXPECT_EQ(letter(KeyModifier::Alt, 'T'), Command::Follow);
    // The Follow menu text says Alt+F, yet that key has no command. Send All is on Alt+A, not on
    // the Ctrl+A its text shows.
    EXPECT_EQ(letter(KeyModifier::Alt, 'F'), std::nullopt);
    EXPECT_EQ(letter(KeyModifier::Alt, 'A'), Command::SendAllMessages);
    EXPECT_EQ(letter(KeyModifier::Ctrl, 'A'), std::nullopt);
    EXPECT_EQ(letter(KeyModifier::Ctrl, 'X'), Command::Exit);
    EXPECT_EQ(letter(KeyModifier::Alt, 'X'), Command::Clear);
    EXPECT_EQ(letter(KeyModifier::Ctrl, 'C'), Command::Cancel);
    EXPECT_EQ(letter(KeyModifier::Alt, 'C'), Command::SetConfiguration);
    EXPECT_EQ(findAccelerator(KeyModifier::Ctrl, {Kind::Insert, 0}), Command::Copy);
    // Lower case is the same key.
    EXPECT_EQ(letter(KeyModifier::Ctrl, 'z'), Command::CtrlZ);
    // Modifiers must match: these are the edits' own keys.
    EXPECT_EQ(letter(KeyModifier::Ctrl, 'V'), std::nullopt);
    // Only the exact modifier counts: Insert, Return and F1 are each bound under one modifier
    // only.
    EXPECT_EQ(findAccelerator(KeyModifier::None, {Kind::Insert, 0}), std::nullopt);
    EXPECT_EQ(findAccelerator(KeyModifier::Alt, {Kind::Return, 0}), std::nullopt);
    EXPECT_EQ(findAccelerator(KeyModifier::Ctrl, {Kind::Function, 1}), std::nullopt);
    // F1 to F9 map to Custom1 to Custom9 by adding n - 1 to Custom1's number, so those commands
    // must be numbered in a row.
    for (int n = 1; n <= 9; ++n) {
        EXPECT_EQ(findAccelerator(KeyModifier::None, {Kind::Function, n}),
                  static_cast<Command>(commandNumber(Command::Custom1) + n - 1));
    }
}

TEST(CommandTable, MenuPopupsItemsAndSeparators) {
    // Each popup as its texts, "-" for a separator.
    const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
        {"&File",
         {"&About Tarvu...", "-", "&Open\tCtrl+O", "&Save\tCtrl+F", "&Delete\tAlt +D", "-", "&Log On\tCrtl+L",
          "Log O&ff\tAlt +L", "-", "&Print\tCtrl+P", "-", "E&xit\tCtrl+x"}},
        {"&Edit", {"&Copy\tCtrl+Ins", "Cu&t\tShft+Del", "&Paste\tShft+Ins", "-", "C&lear\tAlt+ X"}},
        {"&Options",
         {"&Buffer Text\tCtrl+B", "&Show Menus\tAlt +M", "-", "Send &All Messages\tCtrl+A",
          "&Delete All Messages\tCtrl+K", "-", "Set &Configuration\tAlt +C"}},
        {"&Commands",
         {"&Exit\tCtrl+E", "&More\tCtrl+M", "&Send\tCtrl+S", "&Dir\tCtrl+D", "&Read\tCtrl+R", "Re&ply\tAlt +R",
          "&Follow\tAlt +F", "S&witch\tAlt +S", "&Cancel\tCtrl+C", "^&Z\tCtrl+Z", "&+++\tAlt +Z"}},
        {"&Personal",
         {"Custom&1\tF1", "Custom&2\tF2", "Custom&3\tF3", "Custom&4\tF4", "Custom&5\tF5", "Custom&6\tF6",
          "Custom&7\tF7", "Custom&8\tF8", "Custom&9\tF9"}},
        {"&Help", {"&Help\tCtrl+h"}},
    };
    // The texts are compared verbatim, spacing and ampersands included, popup by popup in order.
    ASSERT_EQ(menuPopups().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const MenuPopup& popup = menuPopups()[i];
        EXPECT_EQ(popup.title, expected[i].first);
        std::vector<std::string> texts;
        for (const MenuItem& item : popup.items) {
            // A separator's text is not compared; it stands as "-".
            texts.push_back(item.separator ? "-" : item.text);
        }
        EXPECT_EQ(texts, expected[i].second) << popup.title;
    }
    EXPECT_STREQ(menuText(Command::Switch), "S&witch\tAlt +S");
    // A command with no menu item gives a null text.
    EXPECT_EQ(menuText(Command::Dload), nullptr);
}

TEST(CommandTable, ButtonRowsEndAtTheSameEdgeWithoutOverlap) {
    ASSERT_EQ(buttons().size(), 33u);
    std::set<Command> ids;
    // Per row, index 0 for y 2 and 1 for y 24: the right edge of the last button seen in that row.
    int previousRight[2] = {0, 0};
    int last[2] = {0, 0};
    for (const ButtonSpec& button : buttons()) {
        EXPECT_TRUE(ids.insert(button.command).second);
        ASSERT_TRUE(button.y == 2 || button.y == 24);
        const int row = button.y == 2 ? 0 : 1;
        // Each button starts at or after the previous right edge, so buttons may touch but not
        // overlap.
        EXPECT_GE(button.x, previousRight[row]) << button.caption; // left to right, the digits abut
        previousRight[row] = button.x + button.width;
        last[row] = button.x + button.width;
    }
    EXPECT_EQ(last[0], 629);
    EXPECT_EQ(last[1], 629);
    EXPECT_STREQ(buttons()[0].caption, "LogOff");
    EXPECT_STREQ(buttons()[19].caption, "LogOn");
    EXPECT_EQ(buttons()[13].x, 384); // the ninth digit
    EXPECT_EQ(buttons()[13].command, Command::Custom9);
}

} // namespace
} // namespace tarvu
