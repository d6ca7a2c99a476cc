#pragma once
// The text of a message box, broken into lines that fit the screen: the system's box grows with
// its longest line and would otherwise run past the screen's edge, cutting a long reason off.
#include <string>

namespace kvsdl {

// Columns a box line may take on a screen this many pixels wide (the box's font takes about
// eight pixels a column, a Japanese character two columns): half the screen, between 40 and 100.
int BoxColumnsForScreen(int screenWidth);
// Breaks every line of `text` (lines end in LF) longer than `columns` columns: after the last
// space or slash that fits, else between two characters; a closing mark (。、」) stays with the
// word before it. No character is split and nothing is dropped but the spaces at a break.
std::string WrapBoxText(const std::string& text, int columns);

} // namespace kvsdl
