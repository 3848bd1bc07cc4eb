/*
 * Plans a print job in printer device units. PrintLayout turns the printable height and line
 * height into slots and text lines per page, and paginate cuts a pane's line count into numbered
 * pages. printHeader formats each page's top line, cutPrintLine shortens a pane line to its
 * printable length, and expandTabs splits one line at its tabs into runs placed at tab stops.
 */
#include "print/PrintLayout.h"

#include <algorithm>
#include <cstdio>

namespace tarvu {

PrintLayout::PrintLayout(int printableHeight, int lineHeight)
    : lineHeight_(std::max(lineHeight, 1)), linesPerPage_(printableHeight / lineHeight_ - 2) {}

std::size_t PrintLayout::textLinesPerPage() const {
    return linesPerPage_ > 2 ? static_cast<std::size_t>(linesPerPage_ - 2) : 1;
}

std::vector<PrintPage> PrintLayout::paginate(std::size_t lineCount) const {
    const std::size_t perPage = textLinesPerPage();
    std::vector<PrintPage> pages;
    std::size_t first = 0;
    unsigned long number = 1;
    // A full page is always followed by another, hence "<=": the last page may be header-only.
    while (first <= lineCount) {
        // The loop condition keeps first <= lineCount, so this subtraction cannot wrap.
        const std::size_t count = std::min(perPage, lineCount - first);
        pages.push_back({number++, first, count});
        if (count < perPage)
            break;
        first += count;
    }
    return pages;
}

std::string printHeader(const std::string& currentFileName, unsigned long pageNumber, const PrintDateTime& time) {
    const bool afterNoon = time.hour >= 12;
    int hour = time.hour % 12;
    if (hour == 0)
        hour = 12;
    // The double modulo keeps the result in 0..99 even for a negative year: 2000 gives 0 ("00"),
    // -1 gives 99.
    const int year = ((time.year % 100) + 100) % 100;
    char tail[96];
    std::snprintf(tail, sizeof tail, "%d/%d/%02d   %d:%02d  %s", time.month, time.day, year, hour, time.minute,
                  afterNoon ? "P.M." : "A.M.");
    return "Tarvu   File Name  " + currentFileName + "   Page  " + std::to_string(pageNumber) + "   " + tail;
}

std::string_view cutPrintLine(std::string_view line) {
    return line.substr(0, PrintLayout::maxLineChars);
}

std::vector<PrintRun> expandTabs(std::string_view line, int origin, int averageCharWidth,
                                 const std::function<int(std::string_view)>& width) {
    const int tabWidth = std::max(averageCharWidth, 1) * PrintLayout::tabStopChars;
    std::vector<PrintRun> runs;
    int x = origin;
    for (;;) {
        const std::size_t tab = line.find('\t');
        const std::string_view piece = line.substr(0, tab);
        if (!piece.empty()) {
            runs.push_back({x, std::string(piece)});
            x += width(piece);
        }
        if (tab == std::string_view::npos)
            break;
        // Example: origin 96 and tabWidth 80, with text ending at x = 226 (130 in), gives (1 + 1)
        // * 80, so x = 256. Text ending exactly on a stop (x = 176) still moves a full stop on, to
        // 256.
        x = origin + ((x - origin) / tabWidth + 1) * tabWidth;
        line.remove_prefix(tab + 1);
    }
    return runs;
}

} // namespace tarvu
