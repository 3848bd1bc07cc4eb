#pragma once

#include <string>

class QWidget;

namespace tarvu {

class MainWindow;
struct SettingsRecord;

// Gives every control of the main window a name and a description in the program's own words, for a
// screen reader: the panes, the Menu list, and the buttons by what they do rather than by their short
// captions ("Personal 3: Read new", not "3"). The Personal buttons are named after the settings read at
// start. The Enter button's caption is the clock; its name stays "Enter", and describeClock() tells the
// time in its description.
void nameControls(MainWindow& window, const SettingsRecord& settings);

// Sets the description when it differs, so that an unchanged clock raises no event.
void describeClock(QWidget* enterButton, const std::string& description);

} // namespace tarvu
