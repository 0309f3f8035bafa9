// The path search: from one floor cell, step counts flood outward pass by
// pass up to 20 moves, and each newly reached cell gets its count written on
// the screen as one character.
//
// The pass-by-pass rescan of a growing window is the workload the program
// times, so it is kept as it is: no queue, no frontier list.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

#include "console/console.hpp"
#include "pathtime/dungeon.hpp"

namespace pathtime {

inline constexpr std::int16_t UNREACHED = 100;
inline constexpr int kMaxSteps = 20;

// Steps from the start cell (0..20) or UNREACHED, indexed [column][row] like
// the dungeon grid.
struct DistanceMap {
  std::int16_t cell[kGridColumns][kGridRows];
};

// Where a search's characters go: the Console itself in the program,
// something cheaper in tests and benchmarks.
template <class S>
concept ScreenSink = requires(S sink, int position, std::uint8_t code) {
  sink.moveCursor(position, position);
  sink.printChar(code);
};

// Whether one of the nine cells around (x, y), the cell itself included,
// holds `steps`. The cell itself holds UNREACHED while it is examined, so it
// never matches.
inline bool NeighbourHolds(const DistanceMap& distance, int x, int y, std::int16_t steps) {
  for (int dx = -1; dx <= 1; ++dx) {
    for (int dy = -1; dy <= 1; ++dy) {
      if (distance.cell[x + dx][y + dy] == steps) return true;
    }
  }
  return false;
}

// Searches from floor cell (sx, sy), leaving the step counts in `distance`
// (which need not be prepared: the search resets it first). Each cell
// labelled in pass r gets the character 48 + r at row y, column x.
// REQUIRES: dungeon.grid[sx][sy] == FLOOR, and no floor cell next to row 0
// or column 0 (a generated dungeon keeps floor in columns 3..49, rows 3..19).
template <ScreenSink Sink>
void PathSearchFrom(const Dungeon& dungeon, int sx, int sy, Sink& sink, DistanceMap& distance) {
  // Row 0 and column 0 keep 0; no floor cell is next to them, so they are
  // never examined.
  for (int x = 0; x < kGridColumns; ++x) {
    for (int y = 0; y < kGridRows; ++y) {
      distance.cell[x][y] = (x == 0 || y == 0) ? std::int16_t{0} : UNREACHED;
    }
  }
  distance.cell[sx][sy] = 0;

  for (int r = 1; r <= kMaxSteps; ++r) {
    const int x1 = std::max(sx - r, 1);
    const int x2 = std::min(sx + r, kLastShownColumn);
    const int y1 = std::max(sy - r, 1);
    const int y2 = std::min(sy + r, kLastShownRow);
    const auto previous = static_cast<std::int16_t>(r - 1);
    const auto label = static_cast<std::uint8_t>(48 + r);
    for (int x = x1; x <= x2; ++x) {
      for (int y = y1; y <= y2; ++y) {
        if (distance.cell[x][y] != UNREACHED || dungeon.grid[x][y] != FLOOR) continue;
        if (!NeighbourHolds(distance, x, y, previous)) continue;
        distance.cell[x][y] = static_cast<std::int16_t>(r);
        sink.moveCursor(y, x);
        sink.printChar(label);
      }
    }
  }
}

// Draws a start column with RandomUpTo(51) and row with RandomUpTo(21) until
// the cell is floor.
std::pair<int, int> PickStartCell(const Dungeon& dungeon, console::Random& random);

// One search as the program runs it: a start cell from the console's
// generator, a fresh distance map, the characters onto the console's screen.
// Returns the start cell, column first.
std::pair<int, int> PathSearch(const Dungeon& dungeon, console::Console& console);

}  // namespace pathtime
