#include "pathtime/main_flow.hpp"

#include <memory>

#include "console/console.hpp"
#include "pathtime/path_search.hpp"

namespace pathtime {

void DrawDungeon(const Dungeon& dungeon, console::Console& console) {
  for (int x = 1; x <= kLastShownColumn; ++x) {
    for (int y = 1; y <= kLastShownRow; ++y) {
      console.moveCursor(y, x);
      console.printChar(static_cast<std::uint8_t>(dungeon.grid[x][y]));
    }
  }
}

void RunPathTime(console::Console& console, Dungeon& dungeon) {
  console.clearScreen();
  console.seedRandom(static_cast<double>(console.readClock()));

  GenerateDungeon(dungeon, console.random());
  console.setColor(8);  // dark grey; the background stays as it is
  DrawDungeon(dungeon, console);

  // Only the searches, with their screen writes, are timed.
  const float t0 = console.readClock();
  for (int search = 1; search <= kSearches; ++search) PathSearch(dungeon, console);

  console.moveCursor(22, 2);
  const float t = console.readClock();
  // Worked out in double and rounded once: across midnight the difference
  // of two readings need not be a single-precision number.
  const auto average = static_cast<float>((static_cast<double>(t) - static_cast<double>(t0)) /
                                          static_cast<double>(kSearches));
  console.setTemplate("Time to do one path-search:#.###");
  console.printFormatted(average);
  console.endOutput(true);
}

void RunPathTime(console::Console& console) {
  auto dungeon = std::make_unique<Dungeon>();
  RunPathTime(console, *dungeon);
}

}  // namespace pathtime
