#pragma once

// The host text the benchmarks send: ordinary 80-column lines ending in CR LF, text with no line end
// at all, and "More?" prompts run together. None of it means anything to the line interpreter: no
// prompt characters (: ; < = > ? @) inside a line, no line that ends like a mail notice.

#include <cstddef>
#include <string>

namespace tarvu::bench {

enum class HostTextKind { Lines, NoLineEnd, Prompts };

// Bytes per unit of each kind: a line of 78 characters and CR LF, one character, one "More?".
std::size_t unitBytes(HostTextKind kind);

// Appends units [first, first + count) of the kind to `out`. Units are numbered so that lines differ.
void appendHostText(HostTextKind kind, std::size_t first, std::size_t count, std::string& out);

// What ends every stream: a line end for text still in the line builder, then a line of its own that
// a benchmark can look for in the pane.
inline constexpr const char* endMarker = "BENCH-END";
std::string streamEnd();

} // namespace tarvu::bench
