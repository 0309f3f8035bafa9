#include "pathtime/path_search.hpp"

namespace pathtime {

std::pair<int, int> PickStartCell(const Dungeon& dungeon, console::Random& random) {
  for (;;) {
    const int sx = RandomUpTo(random, 51);
    const int sy = RandomUpTo(random, 21);
    if (dungeon.grid[sx][sy] == FLOOR) return {sx, sy};
  }
}

void PathSearch(const Dungeon& dungeon, console::Console& console) {
  const auto [sx, sy] = PickStartCell(dungeon, console.random());
  DistanceMap distance;
  ConsoleScreen screen(console);
  PathSearchFrom(dungeon, sx, sy, screen, distance);
}

}  // namespace pathtime
