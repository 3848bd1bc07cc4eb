/*
 * Maps 1-based filter indices onto two parallel tables of display names and patterns. An index
 * outside 1 to filterCount gives an empty string.
 */
#include "Prompter.h"

namespace tarvu {

namespace {
const char* const names[] = {"Capture (*.cap)", "Messages (*.msg)", "Text Files (*.txt)", "All Files (*.*)"};
const char* const patterns[] = {"*.cap", "*.msg", "*.txt", "*.*"};
} // namespace

const char* FileDialogRecord::filterName(int index1) {
    return index1 >= 1 && index1 <= filterCount ? names[index1 - 1] : "";
}

const char* FileDialogRecord::filterPattern(int index1) {
    return index1 >= 1 && index1 <= filterCount ? patterns[index1 - 1] : "";
}

} // namespace tarvu
