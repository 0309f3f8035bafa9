// The program's run: generate one dungeon, draw it, time 30 path searches and
// print the average time of one.
#pragma once

#include "pathtime/dungeon.hpp"

namespace console {
class Console;
}

namespace pathtime {

inline constexpr int kSearches = 30;

// Writes grid cells columns 1..51 by rows 1..21, column by column, each at
// its own screen position in the current colour; a 0 cell shows as a blank.
void DrawDungeon(const Dungeon& dungeon, console::Console& console);

// The whole run on `console`, building into `dungeon`: clear, seed from the
// clock, generate, draw in dark grey, time the searches, print the timing
// line at row 22, column 2 and leave the cursor at row 23, column 1.
void RunPathTime(console::Console& console, Dungeon& dungeon);
// The same with a dungeon of its own.
void RunPathTime(console::Console& console);

}  // namespace pathtime
