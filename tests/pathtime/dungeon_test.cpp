/*
 * Checks dungeon generation from the single draw up to the whole map. The first tests pin down
 * RandomUpTo and the rounding helpers with hand-worked rows, using StateBefore to run the
 * generator backwards and force a chosen draw. The later ones start GenerateDungeon from states
 * spread by StateFor and judge the result in three ways: by its structure (ExpectWellFormed, with
 * a union-find for wall loops and a flood fill for the floor), against one pinned picture, and
 * against PlainGeneration, a second implementation that must use the same draws in the same order.
 */
#include "pathtime/dungeon.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <numeric>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace pathtime {
namespace {

using console::Random;

TEST(RandomUpToTest, FollowsTheGeneratorsFirstValuesFromTheStartState) {
  // The first five draws from the start state are 0.7055475115776062,
  // 0.5334240198135376, 0.5795186161994934, 0.289562463760376 and
  // 0.30194801092147827; each row is floor(u * n) + 1 of them.
  struct Case {
    std::int16_t n;
    std::array<std::int16_t, 5> expected;
  };
  // For n = 9 the second draw gives 0.5334 * 9 = 4.80, floored to 4, so the result is 5.
  const Case cases[] = {
      {1, {1, 1, 1, 1, 1}},     {2, {2, 2, 2, 1, 1}},     {3, {3, 2, 2, 1, 1}},
      {4, {3, 3, 3, 2, 2}},     {6, {5, 4, 4, 2, 2}},     {9, {7, 5, 6, 3, 3}},
      {21, {15, 12, 13, 7, 7}}, {24, {17, 13, 14, 7, 8}}, {51, {36, 28, 30, 15, 16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("n = " + std::to_string(c.n));
    // A new generator for each n, so that every row begins at the start state and sees the same
    // five draws.
    Random random;
    for (std::size_t k = 0; k < c.expected.size(); ++k) {
      EXPECT_EQ(RandomUpTo(random, c.n), c.expected[k]) << "draw " << k;
    }
  }
}

TEST(RandomUpToTest, DrawsExactlyOneNumberPerCall) {
  Random counted;
  Random reference;
  for (int k = 0; k < 100; ++k) {
    // k % 7 + 1 takes n through 1 to 7. Even n = 1, whose result is fixed, has to use up a draw,
    // or all later draws of a dungeon would shift.
    RandomUpTo(counted, static_cast<std::int16_t>(k % 7 + 1));
    reference.next();
    // Stops at the first difference, because once the two generators are out of step the later
    // calls tell nothing new.
    ASSERT_EQ(counted.state(), reference.state()) << "call " << k;
  }
}

// The state whose next draw is target / 2^24.
std::uint32_t StateBefore(std::uint32_t target) {
  // Multiplicative inverse of the multiplier modulo 2^24 (Newton's method).
  std::uint32_t inverse = Random::kMultiplier;
  // An odd number is its own inverse modulo 8, so the starting value is right in its low 3 bits.
  // Each round doubles that to 6, 12 and then 24 bits; five rounds are more than enough.
  for (int k = 0; k < 5; ++k) {
    // The unsigned product wraps modulo 2^32, which 2^24 divides, so the masked low bits are still
    // exact.
    inverse = (inverse * (2 - Random::kMultiplier * inverse)) & Random::kMask;
  }
  // Undoes one step of the generator: next = state * multiplier + increment, so the increment
  // comes off first and the inverse then cancels the multiplier.
  return ((target - Random::kIncrement) * inverse) & Random::kMask;
}

TEST(RandomUpToTest, StaysWithinOneToNAtTheExtremesOfTheDraw) {
  // States whose next draw is 0 and the largest value below 1.
  for (const std::int16_t n : std::array<std::int16_t, 9>{1, 2, 3, 4, 6, 9, 21, 24, 51}) {
    SCOPED_TRACE("n = " + std::to_string(n));
    Random lowest(StateBefore(0));
    EXPECT_EQ(RandomUpTo(lowest, n), 1);
    // This draw is 1 - 2^-24, so u * n stays just under n. If the product were rounded up to n,
    // the result would be n + 1, one past the range.
    Random highest(StateBefore(Random::kMask));
    EXPECT_EQ(RandomUpTo(highest, n), n);
  }
}

TEST(RandomUpToTest, DrawsJustBelowAStepAreNotRoundedUpToIt) {
  // The draws a / 2^24 on either side of each step k / n: the product u * n
  // must be floored as it is, not after rounding to single precision (which
  // would turn 7689557 / 2^24 * 24 into 11 and 13981013 / 2^24 * 6 into 5).
  constexpr std::uint64_t kScale = std::uint64_t{1} << 24;
  for (const std::int16_t n : std::array<std::int16_t, 10>{2, 3, 4, 5, 6, 9, 21, 24, 51, 32767}) {
    // For n = 32767 a stride of 997 visits 33 of the steps; the small n have each step visited.
    for (std::uint64_t k = 1; k < static_cast<std::uint64_t>(n); k += (n > 100 ? 997 : 1)) {
      // The largest a with a * n < k * 2^24. For n = 24 and k = 11 it is 7689557: the products
      // 184549368 and, for the next a, 184549392 lie on either side of 184549376, so the results
      // are 11 and 12. Taking off 1 first matters where n divides k * 2^24 exactly, as for n = 2,
      // where the step itself must count as the upper neighbour.
      const std::uint64_t below = (k * kScale - 1) / static_cast<std::uint64_t>(n);
      for (const std::uint64_t a : {below, below + 1}) {
        SCOPED_TRACE("n = " + std::to_string(n) + ", draw " + std::to_string(a) + " / 2^24");
        // Reckoned in 64-bit whole numbers, so the expected value involves no rounding of its own.
        // It is at most n, which fits even for 32767.
        const auto expected =
            static_cast<std::int16_t>(a * static_cast<std::uint64_t>(n) / kScale + 1);
        Random random(StateBefore(static_cast<std::uint32_t>(a)));
        ASSERT_EQ(RandomUpTo(random, n), expected);
      }
    }
  }
}

TEST(RoomPlacementTest, HalvesRoundToTheEvenNodeColumn) {
  struct Case {
    std::int16_t width;
    std::int16_t draw;
    std::int16_t expected;
  };
  // The column is draw + 9 - width / 2. Width 3 gives 8.5, 9.5 and 10.5 for draws 1 to 3, which go
  // to 8, 10 and 10; rounding halves up would give 9, 10 and 11. Even widths have no halves: width
  // 4 with draw 6 is 15 - 2 = 13.
  const Case cases[] = {
      {3, 1, 8},  {3, 2, 10}, {3, 3, 10}, {3, 4, 12}, {3, 5, 12}, {3, 6, 14}, {4, 1, 8},
      {4, 6, 13}, {5, 1, 8},  {5, 2, 8},  {5, 3, 10}, {5, 6, 12}, {6, 1, 7},  {6, 6, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("width " + std::to_string(c.width) + ", draw " + std::to_string(c.draw));
    EXPECT_EQ(RoomColumnFor(c.width, c.draw), c.expected);
  }
}

TEST(RoomPlacementTest, HalvesRoundToTheEvenNodeRow) {
  struct Case {
    std::int16_t height;
    std::int16_t draw;
    std::int16_t expected;
  };
  // The row is draw + 3 - height / 2, so height 3 gives 2.5, 3.5 and 4.5, rounded to 2, 4 and 4.
  const Case cases[] = {
      {3, 1, 2}, {3, 2, 4}, {3, 3, 4}, {2, 1, 3}, {2, 2, 4}, {2, 3, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("height " + std::to_string(c.height) + ", draw " + std::to_string(c.draw));
    EXPECT_EQ(RoomRowFor(c.height, c.draw), c.expected);
  }
}

TEST(GrowthThresholdTest, IsThreeTenthsOfTheFreePostsForEveryRoomSize) {
  struct Case {
    std::int16_t width;
    std::int16_t height;
    std::int16_t freeNodes;
    std::int16_t threshold;
  };
  // A lattice of 23 x 8 inner posts loses the (width + 1) * (height + 1) posts that the room
  // covers. For 4 x 2 that leaves 184 - 15 = 169, and three tenths of it, 50.7, rounds to 51. The
  // size 3 x 2 has no row because its area is below the 8 a room needs.
  const Case cases[] = {
      {3, 3, 168, 50}, {4, 2, 169, 51}, {4, 3, 164, 49}, {5, 2, 166, 50},
      {5, 3, 160, 48}, {6, 2, 163, 49}, {6, 3, 156, 47},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    EXPECT_EQ(FreeNodeCountFor(c.width, c.height), c.freeNodes);
    EXPECT_EQ(GrowthThreshold(c.freeNodes), c.threshold);
  }
}

// Union-find over the node lattice, for the wall graph's cycles.
class Components {
 public:
  explicit Components(int size) : parent_(static_cast<std::size_t>(size)) {
    // Each node begins as its own parent, which is what marks a root.
    std::iota(parent_.begin(), parent_.end(), 0);
  }
  int find(int a) {
    while (parent_[static_cast<std::size_t>(a)] != a) {
      // Points a at its grandparent on the way up, which halves the path for later lookups. For a
      // child of the root the grandparent is the root itself, so nothing changes.
      parent_[static_cast<std::size_t>(a)] =
          parent_[static_cast<std::size_t>(parent_[static_cast<std::size_t>(a)])];
      a = parent_[static_cast<std::size_t>(a)];
    }
    return a;
  }
  // False when a and b were already joined: the edge closes a loop.
  bool join(int a, int b) {
    a = find(a);
    b = find(b);
    if (a == b) return false;
    // Both are roots by now; linking anything but a root would cut its tree off from the rest.
    parent_[static_cast<std::size_t>(a)] = b;
    return true;
  }

 private:
  std::vector<int> parent_;
};

int NodeIndex(int i, int j) { return i * kNodeRows + j; }

// Wall segments between neighbouring posts that close a loop. `extraWall`
// counts one more cell as wall (the door, to see the room frame whole).
int ClosedLoops(const Dungeon& d, std::pair<int, int> extraWall = {-1, -1}) {
  auto isWall = [&](int x, int y) {
    return d.grid[x][y] == WALL || (x == extraWall.first && y == extraWall.second);
  };
  Components components(kNodeColumns * kNodeRows);
  int loops = 0;
  for (int i = 0; i < kNodeColumns; ++i) {
    for (int j = 0; j < kNodeRows; ++j) {
      // Post (i, j) sits at cell (2i + 2, 2j + 2), so the segment to its right-hand neighbour is
      // the cell at column 2i + 3. Looking only right and down meets each segment once; a segment
      // met twice would count as a loop. The wall test comes first so that open segments join
      // nothing.
      if (i + 1 < kNodeColumns && isWall(2 * i + 3, 2 * j + 2) &&
          !components.join(NodeIndex(i, j), NodeIndex(i + 1, j))) {
        ++loops;
      }
      if (j + 1 < kNodeRows && isWall(2 * i + 2, 2 * j + 3) &&
          !components.join(NodeIndex(i, j), NodeIndex(i, j + 1))) {
        ++loops;
      }
    }
  }
  return loops;
}

// Floor cells not reached from the first floor cell by 8-neighbour moves.
int UnreachedFloorCells(const Dungeon& d) {
  bool seen[kGridColumns][kGridRows] = {};
  std::vector<std::pair<int, int>> stack;
  int floorCells = 0;
  for (int x = 0; x < kGridColumns; ++x) {
    for (int y = 0; y < kGridRows; ++y) {
      if (d.grid[x][y] != FLOOR) continue;
      ++floorCells;
      // Only the first floor cell seeds the fill. The count goes on over the whole grid, since the
      // later subtraction needs the total.
      if (stack.empty() && floorCells == 1) {
        stack.emplace_back(x, y);
        seen[x][y] = true;
      }
    }
  }
  int reached = 0;
  while (!stack.empty()) {
    const auto [x, y] = stack.back();
    stack.pop_back();
    ++reached;
    for (int dx = -1; dx <= 1; ++dx) {
      for (int dy = -1; dy <= 1; ++dy) {
        const int nx = x + dx;
        const int ny = y + dy;
        if (nx < 0 || nx >= kGridColumns || ny < 0 || ny >= kGridRows) continue;
        // Marked when pushed, not when popped, so no cell enters the stack twice and `reached`
        // counts it once.
        if (d.grid[nx][ny] == FLOOR && !seen[nx][ny]) {
          seen[nx][ny] = true;
          stack.emplace_back(nx, ny);
        }
      }
    }
  }
  // Zero when the floor is one connected area, and also when there is no floor at all, so callers
  // must check for floor separately.
  return floorCells - reached;
}

// Every invariant of one generated dungeon; failures name the cell.
void ExpectWellFormed(const Dungeon& d) {
  const int rx = d.roomLeft, ry = d.roomTop, w = d.roomWidth, h = d.roomHeight;
  // Room frame cells, as grid columns and rows.
  const int left = 2 * rx + 2, right = 2 * (rx + w) + 2;
  const int top = 2 * ry + 2, bottom = 2 * (ry + h) + 2;

  ASSERT_TRUE(w >= 3 && w <= 6 && h >= 2 && h <= 3 && w * h >= 8) << w << " x " << h;
  ASSERT_TRUE(rx >= 7 && rx <= 14 && ry >= 2 && ry <= 5) << rx << ", " << ry;
  // The furthest right is a room 6 wide at column 12, ending at 18; the furthest down is one 2
  // high at row 5, ending at 7. Both stop short of the outer wall's nodes at 24 and 9.
  ASSERT_LE(rx + w, 18);
  ASSERT_LE(ry + h, 7);

  for (int x = 0; x < kGridColumns; ++x) {
    for (int y = 0; y < kGridRows; ++y) {
      const std::int16_t cell = d.grid[x][y];
      const bool margin = x < 2 || x > 50 || y < 2 || y > 20;
      const bool outer = !margin && (x == 2 || x == 50 || y == 2 || y == 20);
      const bool onFrame = x >= left && x <= right && y >= top && y <= bottom &&
                           (x == left || x == right || y == top || y == bottom);
      const bool inRoom = x > left && x < right && y > top && y < bottom;
      const bool post = x % 2 == 0 && y % 2 == 0;
      const bool squareMiddle = x % 2 == 1 && y % 2 == 1;
      // The first match decides, so the order counts: posts inside the room are floor and must be
      // caught before the post test. Posts on the room's frame drop to the last branch, and the
      // door check below then holds them to WALL.
      if (margin) {
        ASSERT_EQ(cell, 0) << "margin cell " << x << ", " << y;
      } else if (outer) {
        ASSERT_EQ(cell, WALL) << "outer wall cell " << x << ", " << y;
      } else if (inRoom) {
        ASSERT_EQ(cell, FLOOR) << "room cell " << x << ", " << y;
      } else if (post && !onFrame) {
        ASSERT_EQ(cell, WALL) << "post " << x << ", " << y;
      } else if (squareMiddle) {
        ASSERT_EQ(cell, FLOOR) << "lattice square " << x << ", " << y;
      } else {
        ASSERT_TRUE(cell == WALL || cell == FLOOR) << "cell " << x << ", " << y;
      }
    }
  }

  // The frame: walls all round but for one door, a segment between two
  // posts of one side.
  std::vector<std::pair<int, int>> doors;
  for (int x = left; x <= right; ++x) {
    for (int y = top; y <= bottom; ++y) {
      const bool onFrame = x == left || x == right || y == top || y == bottom;
      if (onFrame && d.grid[x][y] != WALL) doors.emplace_back(x, y);
    }
  }
  // An assertion, not an expectation, since front() below needs a door to exist.
  ASSERT_EQ(doors.size(), 1u) << "room " << rx << ", " << ry << ", " << w << " x " << h;
  const auto [doorX, doorY] = doors.front();
  // Posts have even coordinates, so an odd coordinate along a side means a cell between two posts.
  // This rules out the corners too.
  const bool betweenPostsOfASide = ((doorX == left || doorX == right) && doorY % 2 == 1) ||
                                   ((doorY == top || doorY == bottom) && doorX % 2 == 1);
  EXPECT_TRUE(betweenPostsOfASide) << "door " << doorX << ", " << doorY;
  EXPECT_EQ(d.grid[doorX][doorY], FLOOR);

  // Every post joined.
  EXPECT_EQ(d.freeNodes, 0);
  for (int i = 0; i < kNodeColumns; ++i) {
    for (int j = 0; j < kNodeRows; ++j) {
      ASSERT_EQ(d.nodes[i][j], 1) << "node " << i << ", " << j;
    }
  }

  // The outer rectangle is the one closed loop; the door is the room
  // frame's only opening.
  EXPECT_EQ(ClosedLoops(d), 1);
  // Closing the door completes the frame, which adds exactly one loop. A count still at 1 would
  // mean the frame has another gap.
  EXPECT_EQ(ClosedLoops(d, {doorX, doorY}), 2);

  EXPECT_EQ(UnreachedFloorCells(d), 0);
}

// Spreads k over the 24-bit state space.
std::uint32_t StateFor(std::uint32_t k) { return (k * 2654435761u + 12345u) & Random::kMask; }

TEST(GenerateDungeonTest, EveryDungeonIsWellFormedAcrossManyGeneratorStates) {
  auto dungeon = std::make_unique<Dungeon>();
  std::set<std::pair<int, int>> sizes;
  for (std::uint32_t k = 0; k < 3000; ++k) {
    const std::uint32_t state = StateFor(k);
    SCOPED_TRACE("generator state " + std::to_string(state));
    *dungeon = Dungeon{};
    Random random(state);
    GenerateDungeon(*dungeon, random);
    ExpectWellFormed(*dungeon);
    // A failed ASSERT inside the helper leaves only the helper, so the loop has to stop itself;
    // otherwise one fault would be reported for thousands of states.
    if (testing::Test::HasFatalFailure() || testing::Test::HasNonfatalFailure()) return;
    sizes.emplace(dungeon->roomWidth, dungeon->roomHeight);
  }
  const std::set<std::pair<int, int>> allSizes = {{3, 3}, {4, 2}, {4, 3}, {5, 2},
                                                  {5, 3}, {6, 2}, {6, 3}};
  // Equality works both ways: each of the seven sizes turned up, and a 3 x 2 room never did.
  EXPECT_EQ(sizes, allSizes);
}

TEST(GenerateDungeonTest, RoomTooSmallIsDrawnAgain) {
  // Find states whose first two draws give a 3 x 2 room and check the room
  // that comes out is another size, drawn from the next two numbers.
  int found = 0;
  for (std::uint32_t k = 0; k < 5000 && found < 20; ++k) {
    const std::uint32_t state = StateFor(k);
    Random probe(state);
    // The width is drawn before the height, and a state that fails the first test is dropped with
    // its probe. When both tests pass, the probe has used exactly two draws and stands at the
    // start of the second attempt.
    if (RandomUpTo(probe, 4) + 2 != 3 || RandomUpTo(probe, 2) + 1 != 2) continue;
    ++found;
    SCOPED_TRACE("generator state " + std::to_string(state));
    // Starts from the rejected size, whose area of 6 makes the loop draw at least once more.
    std::int16_t w = 3, h = 2;
    while (w * h < 8) {
      w = static_cast<std::int16_t>(RandomUpTo(probe, 4) + 2);
      h = static_cast<std::int16_t>(RandomUpTo(probe, 2) + 1);
    }
    auto dungeon = std::make_unique<Dungeon>();
    Random random(state);
    GenerateDungeon(*dungeon, random);
    EXPECT_EQ(dungeon->roomWidth, w);
    EXPECT_EQ(dungeon->roomHeight, h);
  }
  // Without this the test would pass silently if no state ever gave a 3 x 2 room.
  EXPECT_GT(found, 0);
}

TEST(GenerateDungeonTest, RoomPositionComesFromTheDrawsAfterTheSize) {
  for (std::uint32_t k = 0; k < 200; ++k) {
    const std::uint32_t state = StateFor(k);
    SCOPED_TRACE("generator state " + std::to_string(state));
    auto dungeon = std::make_unique<Dungeon>();
    Random random(state);
    GenerateDungeon(*dungeon, random);

    Random replay(state);
    std::int16_t w = 0, h = 0;
    // Replays the size draws, redraws included, to bring the generator to the first position draw.
    while (w * h < 8) {
      w = static_cast<std::int16_t>(RandomUpTo(replay, 4) + 2);
      h = static_cast<std::int16_t>(RandomUpTo(replay, 2) + 1);
    }
    // Column first, then row, in separate statements: the order of the two draws is part of what
    // is checked.
    EXPECT_EQ(dungeon->roomLeft, RoomColumnFor(w, RandomUpTo(replay, 6)));
    EXPECT_EQ(dungeon->roomTop, RoomRowFor(h, RandomUpTo(replay, 3)));
  }
}

TEST(GenerateDungeonTest, RewritesEveryCellOfAnEarlierDungeon) {
  // The grid is never cleared between generations, so the second dungeon
  // must not depend on what the first left behind.
  for (std::uint32_t k = 0; k < 50; ++k) {
    SCOPED_TRACE("pair " + std::to_string(k));
    auto reused = std::make_unique<Dungeon>();
    Random first(StateFor(k));
    GenerateDungeon(*reused, first);
    // An offset of 1000 gives the second dungeon a different state from the first, so leftovers
    // would show.
    Random second(StateFor(k + 1000));
    GenerateDungeon(*reused, second);

    auto fresh = std::make_unique<Dungeon>();
    Random again(StateFor(k + 1000));
    GenerateDungeon(*fresh, again);
    for (int x = 0; x < kGridColumns; ++x) {
      for (int y = 0; y < kGridRows; ++y) {
        ASSERT_EQ(reused->grid[x][y], fresh->grid[x][y]) << "cell " << x << ", " << y;
      }
    }
  }
}

// One dungeon pinned whole, a picture row per screen row 1..21 over columns
// 1..51 ('#' WALL, '.' FLOOR, blank for 0): a change in the generation shows
// as the rows that differ.
TEST(GenerateDungeonTest, FixedGeneratorStateGivesThePinnedDungeon) {
  // Row y is element y - 1 and column x is character x - 1. The room is the 4 x 3 one whose frame
  // spans columns 18 to 26 and rows 6 to 12, with its door at column 26, row 11.
  const std::array<std::string, 21> picture = {
      "                                                   ",
      " ################################################# ",
      " #.#.........#...........#.#.......#.....#.......# ",
      " #.#.###.###.###########.#.#.#.#.###.###########.# ",
      " #.#.#...#.#...#...........#.#.#...#.....#.#.#...# ",
      " #.#.#.#.#.#.#.#.#########.#######.#.#.#.#.#.#.#.# ",
      " #.#.#.#.#...#...#.......#.#.......#.#.#.#.#...#.# ",
      " #.###.#########.#.......#.###.###.#.#.#.#.###.### ",
      " #.#...#.........#.......#.....#...#.#.#.........# ",
      " #.#.#.#.#.#.#.#.#.......#.#####.#.#.#.########### ",
      " #.#.#.#.#.#.#.#.#.............#.#.#.#.#.........# ",
      " #.#.#.#####.###############.#.#.#.#.#.#####.##### ",
      " #.#.#.#.....................#.#.#.#.#...........# ",
      " #.#.#.#.#####################.#.#.#.#.#.#######.# ",
      " #...#.#.#...#.#.........#.....#.#.#.#.#.......#.# ",
      " #####.#.#.###.#####.#########.#.#.#######.#####.# ",
      " #.....#.......#...............#.#.#.......#.#.#.# ",
      " ###########.#####################.#.###.###.#.#.# ",
      " #...........................#.......#.....#.....# ",
      " ################################################# ",
      "                                                   ",
  };
  auto dungeon = std::make_unique<Dungeon>();
  Random random(123456);
  GenerateDungeon(*dungeon, random);
  EXPECT_EQ(
      std::make_tuple(dungeon->roomWidth, dungeon->roomHeight, dungeon->roomLeft, dungeon->roomTop),
      std::make_tuple(4, 3, 8, 2));
  // The final state pins the number of draws as well, which the picture alone could not show.
  EXPECT_EQ(random.state(), 12855819u);
  for (int y = 1; y <= 21; ++y) {
    std::string shown;
    for (int x = 1; x <= 51; ++x) {
      const std::int16_t code = dungeon->grid[x][y];
      shown += code == WALL ? '#' : code == FLOOR ? '.' : ' ';
    }
    EXPECT_EQ(shown, picture[static_cast<std::size_t>(y - 1)]) << "row " << y;
  }
}

// The generation steps written out once more in whole-number arithmetic,
// with a generator of its own: a draw u = s / 2^24 gives floor(u * n) + 1 as
// (s * n >> 24) + 1, so a slip in the order or the number of draws, in a
// probability or in a rounding shows up as a different dungeon.
class PlainGeneration {
 public:
  explicit PlainGeneration(std::uint32_t state) : state_(state) {}

  std::int16_t grid[kGridColumns][kGridRows] = {};
  std::int16_t nodes[kNodeColumns][kNodeRows] = {};
  int roomWidth = 0, roomHeight = 0, roomLeft = 0, roomTop = 0;
  std::uint32_t state() const { return state_; }

  // Each step writes over the one before: floor, outer wall, posts, room, grown walls, door. Both
  // the order of the writes and the order of the draws must stay as they are.
  void Generate() {
    roomWidth = 0;
    roomHeight = 0;
    while (roomWidth * roomHeight < 8) {
      roomWidth = UpTo(4) + 2;
      roomHeight = UpTo(2) + 1;
    }
    // Works with twice the position to stay in whole numbers. Width 3 and draw 2 give 2 * 11 - 3 =
    // 19, that is 9.5, which goes to 10.
    roomLeft = HalfEven(2 * (UpTo(6) + 9) - roomWidth);
    roomTop = HalfEven(2 * (UpTo(3) + 3) - roomHeight);
    for (auto& column : nodes) {
      for (auto& node : column) node = 0;
    }
    for (int x = 3; x <= 49; ++x) {
      for (int y = 3; y <= 19; ++y) grid[x][y] = FLOOR;
    }
    for (int x = 2; x <= 50; ++x) grid[x][2] = grid[x][20] = WALL;
    for (int y = 2; y <= 20; ++y) grid[2][y] = grid[50][y] = WALL;
    // The outer nodes count as joined from the start, so walls can grow from them and a walk
    // across free nodes ends on them.
    for (int i = 0; i <= 24; ++i) nodes[i][0] = nodes[i][9] = 1;
    for (int j = 0; j <= 9; ++j) nodes[0][j] = nodes[24][j] = 1;
    for (int x = 4; x <= 48; x += 2) {
      for (int y = 4; y <= 18; y += 2) grid[x][y] = WALL;
    }
    // Marks the nodes inside the room as well as those on its frame, so that no wall grows into
    // it.
    for (int i = roomLeft; i <= roomLeft + roomWidth; ++i) {
      for (int j = roomTop; j <= roomTop + roomHeight; ++j) nodes[i][j] = 1;
    }
    for (int x = 2 * roomLeft + 2; x <= 2 * (roomLeft + roomWidth) + 2; ++x) {
      for (int y = 2 * roomTop + 2; y <= 2 * (roomTop + roomHeight) + 2; ++y) {
        const bool inside = x > 2 * roomLeft + 2 && x < 2 * (roomLeft + roomWidth) + 2 &&
                            y > 2 * roomTop + 2 && y < 2 * (roomTop + roomHeight) + 2;
        grid[x][y] = inside ? FLOOR : WALL;
      }
    }
    Grow();
    const int side = UpTo(4);
    // The second draw picks a segment of the chosen side. For roomTop 2, height 3 and draw 3 the
    // row is 2 * 5 + 1 = 11, between the posts at 10 and 12. Only one of the four conditions
    // holds, so the door takes two draws whichever side it is on.
    if (side == 1) grid[2 * roomLeft + 2][2 * (roomTop + UpTo(roomHeight)) + 1] = FLOOR;
    if (side == 2)
      grid[2 * (roomLeft + roomWidth) + 2][2 * (roomTop + UpTo(roomHeight)) + 1] = FLOOR;
    if (side == 3) grid[2 * (roomLeft + UpTo(roomWidth)) + 1][2 * roomTop + 2] = FLOOR;
    if (side == 4)
      grid[2 * (roomLeft + UpTo(roomWidth)) + 1][2 * (roomTop + roomHeight) + 2] = FLOOR;
  }

 private:
  std::uint32_t Next() {
    state_ = (state_ * 16598013u + 12820163u) & 0xFFFFFFu;
    return state_;
  }
  int UpTo(int n) {
    return static_cast<int>((std::uint64_t{Next()} * static_cast<std::uint64_t>(n)) >> 24) + 1;
  }
  // The nearest integer to v / 2, a half going to the even one.
  static int HalfEven(int v) {
    if (v % 2 == 0) return v / 2;
    // For v = 5 the lower integer is 2, even, and is kept; for v = 7 it is 3, odd, so the result
    // is 4. The values passed here are positive.
    const int below = (v - 1) / 2;
    return below % 2 == 0 ? below : below + 1;
  }
  // 0.4 in single precision is 13421773 / 2^25.
  bool Turns() { return 2 * Next() < 13421773u; }

  // Directions run 1 left, 2 down, 3 right, 4 up, so opposite ones differ by 2 and neighbouring
  // ones by 1. The turning arithmetic in GrowFrom relies on this.
  static void Move(int d, int& i, int& j) {
    if (d == 1) --i;
    if (d == 2) ++j;
    if (d == 3) ++i;
    if (d == 4) --j;
  }

  // Finds a joined node to grow from, then extends a wall from it until the next node is taken. It
  // may add nothing, so callers must loop on free_.
  void GrowFrom(int i, int j) {
    int d = 0;
    // The first pass would leave joined nodes for a free one, the second crosses free nodes to a
    // joined one. Grow hands over a free node, so the first pass moves nowhere, but its direction
    // is still drawn and must be, to keep the draws in step.
    for (int v = 1; v >= 0; --v) {
      d = UpTo(4);
      const int oi = i, oj = j;
      while (nodes[i][j] == v) {
        Move(d, i, j);
        if (i < 0 || i > 24 || j < 0 || j > 9) {
          // Off the lattice: take the next direction and begin again from where the pass started,
          // before the loop condition reads nodes at an invalid index.
          d = d % 4 + 1;
          i = oi;
          j = oj;
        }
      }
    }
    // Turns back the way the walk came: 1 and 3 swap, as do 2 and 4. The node in that direction is
    // the free one just crossed, so a first step without a turn succeeds.
    int heading = (d + 1) % 4 + 1;
    for (;;) {
      d = heading;
      // Draws 1, 2 and 3 give d - 1, d and d + 1, wrapped into 1 to 4; for d = 1 and draw 1, 3 % 4
      // + 1 = 4. One turn in three thus goes straight on, and none reverses. The second draw is
      // made only when Turns() is true.
      if (Turns()) d = (d + UpTo(3) - 2 + 3) % 4 + 1;
      int ni = i, nj = j;
      Move(d, ni, nj);
      // The range test has to come before the array read: a wall that starts on the outer ring can
      // turn outwards to index -1. Stopping without drawing the segment is what keeps grown walls
      // from closing a loop.
      if (ni < 1 || ni > 23 || nj < 1 || nj > 8 || nodes[ni][nj] != 0) return;
      // The cell midway between the two posts: nodes 8 and 9 lie at cells 18 and 20, and 8 + 9 + 2
      // = 19.
      grid[i + ni + 2][j + nj + 2] = WALL;
      nodes[ni][nj] = 1;
      --free_;
      i = ni;
      j = nj;
      heading = d;
    }
  }

  void Grow() {
    free_ = 184 - (roomWidth + 1) * (roomHeight + 1);
    // Adding 5 before dividing by 10 rounds to the nearest: 168 gives 509 / 10 = 50, and 169 gives
    // 512 / 10 = 51.
    const int threshold = (free_ * 3 + 5) / 10;  // no room size gives a tie
    while (threshold < free_) {
      int i = 0, j = 0;
      do {
        // Column 24 and row 9 can come up too. They belong to the outer ring, are already joined,
        // and so lead to another pair of draws.
        i = UpTo(24);
        j = UpTo(9);
      } while (nodes[i][j] == 1);
      GrowFrom(i, j);
    }
    // The sweep advances before it tests, so it looks at (1, 2) first and reaches (1, 1) only
    // after wrapping round. It carries on from its last place after each wall, and a node left
    // free by a wall that added nothing is met again on the next round.
    int pi = 1, pj = 1;
    while (free_ > 0) {
      do {
        if (++pj == 9) {
          pj = 1;
          if (++pi == 24) pi = 1;
        }
      } while (nodes[pi][pj] == 1);
      GrowFrom(pi, pj);
    }
  }

  std::uint32_t state_;
  int free_ = 0;
};

TEST(GenerateDungeonTest, MatchesThePlainStepsDrawForDraw) {
  auto dungeon = std::make_unique<Dungeon>();
  auto plain = std::make_unique<PlainGeneration>(0);
  for (std::uint32_t k = 0; k < 3000; ++k) {
    // The offset moves to states other than those the structure test uses.
    const std::uint32_t state = StateFor(k + 50000);
    SCOPED_TRACE("generator state " + std::to_string(state));
    *dungeon = Dungeon{};
    Random random(state);
    GenerateDungeon(*dungeon, random);
    *plain = PlainGeneration(state);
    plain->Generate();

    // Compared first, because a slip in the number of draws explains any differences in the room,
    // cells and nodes that follow.
    ASSERT_EQ(random.state(), plain->state()) << "a different number of draws";
    ASSERT_EQ(
        std::make_tuple(dungeon->roomWidth, dungeon->roomHeight, dungeon->roomLeft,
                        dungeon->roomTop),
        std::make_tuple(plain->roomWidth, plain->roomHeight, plain->roomLeft, plain->roomTop));
    for (int x = 0; x < kGridColumns; ++x) {
      for (int y = 0; y < kGridRows; ++y) {
        ASSERT_EQ(dungeon->grid[x][y], plain->grid[x][y]) << "cell " << x << ", " << y;
      }
    }
    for (int i = 0; i < kNodeColumns; ++i) {
      for (int j = 0; j < kNodeRows; ++j) {
        ASSERT_EQ(dungeon->nodes[i][j], plain->nodes[i][j]) << "node " << i << ", " << j;
      }
    }
  }
}

}  // namespace
}  // namespace pathtime
