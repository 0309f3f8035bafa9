/*
 * Checks the path search by comparing it with a separate breadth-first search over the same grid.
 * Most tests generate a dungeon from a fixed generator state, choose floor cells as starts and
 * pass each to ExpectSearchMatchesBreadthFirst. That helper runs the search twice, once on a real
 * console to check the final screen and once on a recording sink to check the order of writes.
 * Other tests cover how start cells are drawn, small hand-made grids with known answers, and a
 * distance map used for two searches in turn. Grids and maps are indexed column first, the screen
 * row first.
 */
#include "pathtime/path_search.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "console/console.hpp"
#include "console/memory_io.hpp"
#include "pathtime/dungeon.hpp"

namespace pathtime {
namespace {

// The console owns its input script, which holds no lines, and its frame recorder. Callers make a
// new one for each search, so that every character found on the screen comes from that search.
std::unique_ptr<console::Console> MakeConsole() {
  return std::make_unique<console::Console>(
      "PATHTIME", std::make_unique<console::LineScript>(std::vector<std::string>{}),
      std::make_unique<console::FrameRecorder>());
}

// Least number of 8-neighbour moves over floor cells from (sx, sy), by a
// plain breadth-first search; -1 where no path exists.
std::vector<std::vector<int>> BreadthFirst(const Dungeon& d, int sx, int sy) {
  // The value -1 serves both as "not visited yet" during the search and as "no path" in the
  // result.
  std::vector<std::vector<int>> steps(kGridColumns, std::vector<int>(kGridRows, -1));
  std::deque<std::pair<int, int>> queue{{sx, sy}};
  steps[static_cast<std::size_t>(sx)][static_cast<std::size_t>(sy)] = 0;
  // Cells leave the queue in order of distance, so the first value a cell gets is its least and is
  // never changed.
  while (!queue.empty()) {
    const auto [x, y] = queue.front();
    queue.pop_front();
    for (int dx = -1; dx <= 1; ++dx) {
      for (int dy = -1; dy <= 1; ++dy) {
        const int nx = x + dx;
        const int ny = y + dy;
        // The bounds check must come before the cell is indexed in steps and in the grid.
        if (nx < 0 || nx >= kGridColumns || ny < 0 || ny >= kGridRows) continue;
        auto& s = steps[static_cast<std::size_t>(nx)][static_cast<std::size_t>(ny)];
        // Only the target cell is tested, not the two cells beside a diagonal move, so a path may
        // slip between walls that touch at a corner. The pass with dx and dy both 0 ends here too,
        // since the current cell already has its count.
        if (d.grid[nx][ny] != FLOOR || s >= 0) continue;
        s = steps[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)] + 1;
        queue.emplace_back(nx, ny);
      }
    }
  }
  return steps;
}

// Keeps every character written, at the position the cursor was moved to.
struct RecordingSink {
  struct Write {
    int row, column;
    std::uint8_t code;
  };
  // The search accepts this type in place of a console because it needs only these two calls.
  void moveCursor(int row, int column) {
    cursorRow = row;
    cursorColumn = column;
  }
  // Printing does not advance the cursor here, so the search has to move it before each character
  // for the recorded positions to be right.
  void printChar(std::uint8_t code) { writes.push_back({cursorRow, cursorColumn, code}); }
  int cursorRow = 0, cursorColumn = 0;
  std::vector<Write> writes;
};

// Runs the search from (sx, sy) on a blank screen and checks it against the
// breadth-first search: distances, screen characters and the order of writes.
void ExpectSearchMatchesBreadthFirst(const Dungeon& d, int sx, int sy) {
  SCOPED_TRACE("start " + std::to_string(sx) + ", " + std::to_string(sy));
  const auto steps = BreadthFirst(d, sx, sy);

  auto console = MakeConsole();
  auto distance = std::make_unique<DistanceMap>();
  PathSearchFrom(d, sx, sy, *console, *distance);

  // The screen shows only the final state, so a second run on the sink is needed to see the order
  // and number of writes.
  RecordingSink sink;
  auto again = std::make_unique<DistanceMap>();
  PathSearchFrom(d, sx, sy, sink, *again);

  int labelled = 0;
  for (int x = 1; x <= 51; ++x) {
    for (int y = 1; y <= 21; ++y) {
      const int s = steps[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)];
      // This leaves out the start, at 0 steps, cells without a path, at -1, and cells beyond the
      // step limit.
      const bool reached = s >= 1 && s <= kMaxSteps;
      const std::int16_t expected = (x == sx && y == sy)
                                        ? std::int16_t{0}
                                        : (reached ? static_cast<std::int16_t>(s) : UNREACHED);
      ASSERT_EQ(distance->cell[x][y], expected) << "cell " << x << ", " << y;
      // The code is 48, the character '0', plus the distance: 1 shows as '1', 10 as ':' and 20 as
      // 'D'. The start has distance 0 in the map but stays blank on the screen.
      const std::uint8_t shown = reached ? static_cast<std::uint8_t>(48 + s) : console::kBlank;
      ASSERT_EQ(console->screen().at(y, x).code, shown) << "screen row " << y << ", column " << x;
      if (reached) ++labelled;
    }
  }

  // One write per labelled cell, pass by pass.
  ASSERT_EQ(sink.writes.size(), static_cast<std::size_t>(labelled));
  // Codes rise with distance, so a sequence that never falls means that all cells at one distance
  // are written before the next. Starting at 1 also keeps the loop from running when nothing was
  // written.
  for (std::size_t k = 1; k < sink.writes.size(); ++k) {
    ASSERT_LE(sink.writes[k - 1].code, sink.writes[k].code) << "write " << k;
  }
  for (const auto& w : sink.writes) {
    ASSERT_EQ(w.code, 48 + distance->cell[w.column][w.row]) << w.row << ", " << w.column;
  }
}

// Unsigned multiplication wraps by definition, and the mask keeps the result within the
// generator's state. The same k gives the same dungeon on each run, so a failure can be repeated.
std::uint32_t StateFor(std::uint32_t k) {
  return (k * 2654435761u + 777u) & console::Random::kMask;
}

TEST(PathSearchTest, LabelsLeastMovesFromRandomStartsInGeneratedDungeons) {
  for (std::uint32_t k = 0; k < 40; ++k) {
    SCOPED_TRACE("generator state " + std::to_string(StateFor(k)));
    auto d = std::make_unique<Dungeon>();
    console::Random random(StateFor(k));
    GenerateDungeon(*d, random);
    for (int search = 0; search < 5; ++search) {
      // The starts come from the generator that built the dungeon, so each search continues its
      // sequence and the whole run follows from k.
      const auto [sx, sy] = PickStartCell(*d, random);
      ExpectSearchMatchesBreadthFirst(*d, sx, sy);
      // A failed ASSERT in the helper returns only from the helper, so the test has to stop itself
      // or it would go on to the remaining starts.
      if (HasFailure()) return;
    }
  }
}

TEST(PathSearchTest, WindowIsClippedForStartsNextToTheOuterWall) {
  for (std::uint32_t k = 0; k < 4; ++k) {
    auto d = std::make_unique<Dungeon>();
    console::Random random(StateFor(k + 100));
    GenerateDungeon(*d, random);
    for (int x = 3; x <= 49; ++x) {
      for (int y = 3; y <= 19; ++y) {
        const bool nextToWall = x == 3 || x == 49 || y == 3 || y == 19;
        // Keeps only floor cells in columns 3 and 49 or rows 3 and 19, where the search window
        // would reach past the grid's edge.
        if (!nextToWall || d->grid[x][y] != FLOOR) continue;
        ExpectSearchMatchesBreadthFirst(*d, x, y);
        if (HasFailure()) return;
      }
    }
  }
}

TEST(PathSearchTest, StartsOnTheDoorAndInsideTheRoomLabelLeastMoves) {
  for (std::uint32_t k = 0; k < 20; ++k) {
    SCOPED_TRACE("generator state " + std::to_string(StateFor(k + 300)));
    auto d = std::make_unique<Dungeon>();
    console::Random random(StateFor(k + 300));
    GenerateDungeon(*d, random);
    // Room positions count in steps of two grid cells, offset by 2: a roomLeft of 3 with a
    // roomWidth of 4 gives frame columns 8 and 16. The inside runs from left + 1 to right - 1.
    const int left = 2 * d->roomLeft + 2, right = 2 * (d->roomLeft + d->roomWidth) + 2;
    const int top = 2 * d->roomTop + 2, bottom = 2 * (d->roomTop + d->roomHeight) + 2;
    std::vector<std::pair<int, int>> starts;
    for (int x = left; x <= right; ++x) {
      for (int y = top; y <= bottom; ++y) {
        const bool onFrame = x == left || x == right || y == top || y == bottom;
        if (onFrame && d->grid[x][y] == FLOOR) starts.emplace_back(x, y);  // the door
      }
    }
    // The frame must have exactly one opening. The next three starts lie inside the room: two
    // opposite corners and the middle.
    ASSERT_EQ(starts.size(), 1u);
    starts.emplace_back(left + 1, top + 1);
    starts.emplace_back((left + right) / 2, (top + bottom) / 2);
    starts.emplace_back(right - 1, bottom - 1);
    for (const auto& [sx, sy] : starts) {
      ASSERT_EQ(d->grid[sx][sy], FLOOR);
      ExpectSearchMatchesBreadthFirst(*d, sx, sy);
      if (HasFailure()) return;
    }
  }
}

TEST(PathSearchTest, StartCellsAreDrawnUntilOneIsFloor) {
  auto d = std::make_unique<Dungeon>();
  console::Random random(StateFor(7));
  GenerateDungeon(*d, random);
  for (int k = 0; k < 200; ++k) {
    // The copy is taken before the draw, so it can repeat the same sequence one pair at a time.
    console::Random replay = random;
    const auto [sx, sy] = PickStartCell(*d, random);
    ASSERT_EQ(d->grid[sx][sy], FLOOR);
    // The draws before the kept pair all landed off the floor.
    for (;;) {
      const int x = RandomUpTo(replay, 51);
      const int y = RandomUpTo(replay, 21);
      // The pair and the generator state must both match. If a pair is floor but the states
      // differ, PickStartCell skipped a usable cell, and the check below fails.
      if (x == sx && y == sy && replay.state() == random.state()) break;
      ASSERT_NE(d->grid[x][y], FLOOR) << "skipped floor cell " << x << ", " << y;
      // Reaching the final state with another pair means that the returned cell was not the last
      // one drawn.
      ASSERT_NE(replay.state(), random.state());
    }
  }
}

TEST(PathSearchTest, RunsOnTheConsolesGeneratorAndScreen) {
  auto d = std::make_unique<Dungeon>();
  console::Random build(StateFor(3));
  GenerateDungeon(*d, build);

  auto console = MakeConsole();
  // The console's generator and the copy begin in the same state, so the copy can predict which
  // start PathSearch draws.
  console->random() = console::Random(4242);
  console::Random replay(4242);
  PathSearch(*d, *console);

  const auto [sx, sy] = PickStartCell(*d, replay);
  // Equal states show that PathSearch took no random numbers beyond those for picking the start.
  EXPECT_EQ(console->random().state(), replay.state());
  RecordingSink sink;
  auto distance = std::make_unique<DistanceMap>();
  PathSearchFrom(*d, sx, sy, sink, *distance);
  // Without this check, a search that wrote nothing would pass the loop below.
  ASSERT_FALSE(sink.writes.empty());
  for (const auto& w : sink.writes) {
    EXPECT_EQ(console->screen().at(w.row, w.column).code, w.code) << w.row << ", " << w.column;
  }
  EXPECT_EQ(console->screen().at(sy, sx).code, console::kBlank);
}

// Hand-made grids: '#' wall, '.' floor, 'S' the floor start cell, ' ' a cell
// never written. The expected picture shows each labelled cell's character.
struct HandMadeCase {
  const char* name;
  int left, top;  // grid cell of the picture's first character
  std::vector<std::string> picture;
  std::vector<std::string> expected;
};

TEST(PathSearchTest, HandMadeGridsGetTheirStepCounts) {
  // In the detour case the way leads down the second column, along the bottom row and up again.
  // The last bottom cell takes 3 moves, as does the cell above it, reached diagonally, and the two
  // top right cells take 4.
  const HandMadeCase cases[] = {
      {"cells touching at a corner are one step apart", 10, 10, {"S#", "#."}, {"S#", "#1"}},
      {"a diagonal squeezes between two walls",
       10,
       10,
       {"S#.", "#.#", "..."},
       {"S#2", "#1#", "222"}},
      {"a wall forces a detour", 10, 10, {"S.#..", "#.#.#", "#...#"}, {"S1#44", "#1#3#", "#223#"}},
      {"open floor fills in squares",
       10,
       10,
       {".....", ".....", "..S..", ".....", "....."},
       {"22222", "21112", "21S12", "21112", "22222"}},
      {"cells cut off by walls stay unlabelled", 10, 10, {"S.#..", "..#.."}, {"S1#..", "11#.."}},
      {"more than twenty moves away stays unlabelled",
       3,
       10,
       {"S........................"},
       {"S123456789:;<=>?@ABCD...."}},
      {"a start in the top left corner clips the window",
       3,
       3,
       {"S..", "...", "..."},
       {"S12", "112", "222"}},
      {"a start in the bottom right corner clips the window",
       47,
       17,
       {"...", "...", "..S"},
       {"222", "211", "21S"}},
  };
  for (const HandMadeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Cells outside the picture keep a new Dungeon's value, which must not be FLOOR. Otherwise the
    // detour case could go round above its top row and reach the first cell marked 4 in 3 moves.
    auto d = std::make_unique<Dungeon>();
    int sx = 0, sy = 0;
    for (std::size_t row = 0; row < c.picture.size(); ++row) {
      for (std::size_t column = 0; column < c.picture[row].size(); ++column) {
        const int x = c.left + static_cast<int>(column);
        const int y = c.top + static_cast<int>(row);
        const char ch = c.picture[row][column];
        if (ch == '#') d->grid[x][y] = WALL;
        if (ch == '.' || ch == 'S') d->grid[x][y] = FLOOR;
        if (ch == 'S') std::tie(sx, sy) = std::pair{x, y};
      }
    }
    auto console = MakeConsole();
    auto distance = std::make_unique<DistanceMap>();
    PathSearchFrom(*d, sx, sy, *console, *distance);
    for (std::size_t row = 0; row < c.expected.size(); ++row) {
      // The result starts as the picture and takes over only characters that the search wrote.
      // Unlabelled cells keep their '.' or '#', and 'S' survives only if the start stays blank on
      // the screen.
      std::string shown = c.picture[row];
      for (std::size_t column = 0; column < shown.size(); ++column) {
        const auto code = console->screen()
                              .at(c.top + static_cast<int>(row), c.left + static_cast<int>(column))
                              .code;
        if (code != console::kBlank) shown[column] = static_cast<char>(code);
      }
      EXPECT_EQ(shown, c.expected[row]) << "picture row " << row;
    }
    // The pictures cover only their own cells; this call also checks the rest of the grid and the
    // order of writes.
    ExpectSearchMatchesBreadthFirst(*d, sx, sy);
  }
}

TEST(PathSearchTest, EachSearchStartsFromAFreshMap) {
  // A map left over from a search elsewhere must not leak into the next.
  auto d = std::make_unique<Dungeon>();
  console::Random random(StateFor(11));
  GenerateDungeon(*d, random);
  auto distance = std::make_unique<DistanceMap>();
  RecordingSink first;
  const auto [ax, ay] = PickStartCell(*d, random);
  PathSearchFrom(*d, ax, ay, first, *distance);
  const auto [bx, by] = PickStartCell(*d, random);
  RecordingSink second;
  // This search reuses the map filled from the first start, while the one below uses a new map.
  // Any cell that differs holds a value left from the first search.
  PathSearchFrom(*d, bx, by, second, *distance);

  auto fresh = std::make_unique<DistanceMap>();
  RecordingSink alone;
  PathSearchFrom(*d, bx, by, alone, *fresh);
  for (int x = 1; x <= 51; ++x) {
    for (int y = 1; y <= 21; ++y) {
      ASSERT_EQ(distance->cell[x][y], fresh->cell[x][y]) << x << ", " << y;
    }
  }
  EXPECT_EQ(second.writes.size(), alone.writes.size());
}

}  // namespace
}  // namespace pathtime
