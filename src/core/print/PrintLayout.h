#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "UiState.h"
#include "settings/SettingsRecord.h"

namespace tarvu {

// The local date and time a print job started, as the clock gives it (month and day 1-based, hour 0-23).
struct PrintDateTime {
    int year = 1900;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
};

// One printed page: its number and the pane lines [firstLine, firstLine + lineCount) it carries below the
// header and the blank line.
struct PrintPage {
    unsigned long number = 1;
    std::size_t firstLine = 0;
    std::size_t lineCount = 0;
};

// A piece of a printed line drawn at x device units (tabs split a line into pieces).
struct PrintRun {
    int x = 0;
    std::string text;
};

// The geometry and page plan of one print job, in printer device units.
class PrintLayout {
public:
    static constexpr int leftMargin = 96;            // x of every printed line
    static constexpr std::size_t maxLineChars = 127; // a longer pane line prints as its first 127 characters
    static constexpr int tabStopChars = 8;           // tab stops every eight average character widths

    // printableHeight: the page's printable height; lineHeight: character height plus external leading.
    PrintLayout(int printableHeight, int lineHeight);

    int lineHeight() const { return lineHeight_; }
    // Slots on a page: printable height / line height (whole part) - 2. May be 0 or less on a tiny page.
    int linesPerPage() const { return linesPerPage_; }
    // Text lines on a page: linesPerPage() - 2 (the header and the blank line take two slots), but at least
    // one, so that a page too small for its font still makes progress.
    std::size_t textLinesPerPage() const;
    // Top of the 1-based slot: slot 1 holds the header, slot 2 stays blank, text starts in slot 3.
    int slotTop(int slot) const { return slot * lineHeight_; }

    // The pages for a pane of lineCount lines. The break comes right after the line that fills a page's last
    // slot and the next page is started at once, so a count that is an exact multiple of textLinesPerPage()
    // ends with a page holding only its header; an empty pane gives one header-only page.
    std::vector<PrintPage> paginate(std::size_t lineCount) const;

private:
    int lineHeight_;
    int linesPerPage_;
};

// The header line of a page. The year prints as its last two digits ("93", "00"), the hour on a 12-hour
// clock (0:05 is "12:05 A.M.", 12:30 is "12:30 P.M.", 13:05 is "1:05 P.M.").
std::string printHeader(const std::string& currentFileName, unsigned long pageNumber, const PrintDateTime& time);

// The face a job prints in: the working pane's own face (MainFontName in Terminal mode, EditFontName in
// Editor mode); the size settings do not apply, a job always prints at 10 points.
inline const std::string& printFaceName(ViewMode mode, const SettingsRecord& settings) {
    return mode == ViewMode::Editor ? settings.editFontName : settings.mainFontName;
}

// A pane line as it prints: its first maxLineChars characters.
std::string_view cutPrintLine(std::string_view line);

// Splits a line at its tabs into runs placed from x = origin; each tab moves to the next stop after the text
// before it, stops lying every tabStopChars * averageCharWidth from origin. width measures text in device units.
std::vector<PrintRun> expandTabs(std::string_view line, int origin, int averageCharWidth,
                                 const std::function<int(std::string_view)>& width);

} // namespace tarvu
