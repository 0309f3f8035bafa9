// A picture of the 80 x 25 screen model as SVG, for the documentation: the
// README's screenshots are written from the programs' own screens.
#pragma once

#include <string>
#include <string_view>

#include "console/screen/screen.hpp"

namespace tools {

// Size of one cell in SVG user units; the picture is 80 x 25 cells.
inline constexpr int kCellWidth = 10;
inline constexpr int kCellHeight = 20;

// "#RRGGBB" of a text-mode colour number 0..15 (only the low 4 bits count).
std::string_view paletteColor(int index);

// Text escaped for SVG/XML content and attribute values (& < > " ').
std::string xmlEscape(std::string_view text);

// The screen as a standalone SVG document:
// - one <rect class="bg"> per run of cells in a row with the same background;
// - one <text> per row holding one <tspan> per run of cells with the same
//   foreground and blink, each glyph placed at its own cell by an x list;
//   blanks only extend a run, and a run of blanks alone draws nothing;
// - the block glyphs (full, upper, lower, left and right half) as
//   <rect class="fg"> in the foreground colour, so walls have no seams;
// - blinking cells blink (an SVG animate on their tspan or rect, 1 s cycle),
//   the background stays;
// - with `showCursor`, the cursor as a 2-unit underline <rect class="cursor">
//   in its cell's foreground colour.
std::string screenToSvg(const console::Screen& screen, bool showCursor = true);

}  // namespace tools
