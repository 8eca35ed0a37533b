// Values from outside the program (the environment, display names, paths, SDL's error texts)
// made fit to stand in the program's one line on stderr.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The most characters a value takes in a line: a long path still shows whole, and a line with a
// value and the words around it still fits a few rows of a terminal.
constexpr size_t MostShownCharacters = 128;

// `value` with what a terminal would act on written out as text: newline, carriage return and
// tab as \n, \r and \t, a backslash as \\, every other control character (C0, DEL, C1), the
// marks that reorder text (bidirectional overrides and isolates, line and paragraph separators)
// and bytes that are no UTF-8 as \xNN, one for each byte. A value longer than
// MostShownCharacters keeps its first characters, never half an escape or half a UTF-8
// character, and ends with "…", in at most MostShownCharacters characters in all.
std::string Printable(std::string_view value);

}  // namespace platform
