/*
 * Draws a random start cell, again and again until it hits floor, so the dungeon must have some,
 * then floods from it with the console itself as the sink.
 */
#include "pathtime/path_search.hpp"

namespace pathtime {

std::pair<int, int> PickStartCell(const Dungeon& dungeon, console::Random& random) {
  for (;;) {
    const int sx = RandomUpTo(random, kLastShownColumn);
    const int sy = RandomUpTo(random, kLastShownRow);
    if (dungeon.grid[sx][sy] == FLOOR) return {sx, sy};
  }
}

std::pair<int, int> PathSearch(const Dungeon& dungeon, console::Console& console) {
  const auto [sx, sy] = PickStartCell(dungeon, console.random());
  DistanceMap distance;
  PathSearchFrom(dungeon, sx, sy, console, distance);
  return {sx, sy};
}

}  // namespace pathtime
