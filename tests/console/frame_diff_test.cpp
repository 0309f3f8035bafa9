#include "console/screen/frame_diff.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "console/screen/screen.hpp"

namespace console {
namespace {

using Runs = std::vector<CellRun>;

Runs everyRow(int rows, int columns) {
  Runs runs;
  for (int row = 1; row <= rows; ++row) runs.push_back(CellRun{row, 1, columns});
  return runs;
}

// The first frame, and every frame after invalidate, is every cell of the
// area; then only cells that look different, in runs of neighbours.
TEST(FrameDiffTest, RunsAreTheCellsThatChangedSinceTheLastFrame) {
  Screen screen;
  FrameDiff diff;
  EXPECT_EQ(diff.changedRuns(screen, kRows, kColumns), everyRow(kRows, kColumns));
  EXPECT_EQ(diff.changedRuns(screen, kRows, kColumns), Runs{});

  screen.setCell(3, 5, Cell{'a', 7});
  screen.setCell(3, 6, Cell{'b', 7});
  screen.setCell(3, 9, Cell{'c', 7});
  screen.setCell(3, 7, screen.at(3, 7));  // written again as it was
  screen.setCell(25, 80, Cell{kBlank, 0x17});
  EXPECT_EQ(diff.changedRuns(screen, kRows, kColumns), (Runs{{3, 5, 6}, {3, 9, 9}, {25, 80, 80}}));
  EXPECT_EQ(diff.at(3, 6), (Cell{'b', 7}));
  EXPECT_EQ(diff.at(25, 80), (Cell{kBlank, 0x17}));

  diff.invalidate();
  EXPECT_EQ(diff.changedRuns(screen, kRows, kColumns), everyRow(kRows, kColumns));
}

// Cells outside the area are neither compared nor taken into the frame; a
// drawer whose area grows invalidates.
TEST(FrameDiffTest, OnlyTheAreaGivenIsCompared) {
  Screen screen;
  FrameDiff diff;
  EXPECT_EQ(diff.changedRuns(screen, 2, 10), everyRow(2, 10));
  screen.setCell(1, 10, Cell{'x', 7});
  screen.setCell(1, 11, Cell{'y', 7});
  screen.setCell(3, 1, Cell{'z', 7});
  EXPECT_EQ(diff.changedRuns(screen, 2, 10), (Runs{{1, 10, 10}}));
  EXPECT_EQ(diff.at(1, 11), Cell{});
  // No rows, or no columns, shown: nothing compared.
  screen.setCell(1, 1, Cell{'v', 7});
  EXPECT_EQ(diff.changedRuns(screen, 0, kColumns), Runs{});
  EXPECT_EQ(diff.changedRuns(screen, kRows, 0), Runs{});
  EXPECT_EQ(diff.at(1, 1), Cell{});
}

// Changes that someone else took, or a copy of the screen, are not missed:
// the screen is then compared whole.
TEST(FrameDiffTest, ChangesTakenElsewhereAreFoundByComparingTheWholeScreen) {
  Screen screen;
  FrameDiff diff;
  diff.changedRuns(screen, kRows, kColumns);
  screen.setCell(12, 40, Cell{'q', 0x1E});
  screen.takeChanges();
  EXPECT_EQ(diff.changedRuns(screen, kRows, kColumns), (Runs{{12, 40, 40}}));

  Screen copy = screen;
  copy.setCell(1, 1, Cell{'w', 7});
  copy.takeChanges();
  EXPECT_EQ(diff.changedRuns(copy, kRows, kColumns), (Runs{{1, 1, 1}}));
}

// Cells that look alike to the drawer are no change: through the attribute
// table, and blanks by their background alone where the look says so.
TEST(FrameDiffTest, CellsThatLookAlikeAreNoChange) {
  std::array<std::uint8_t, 256> noBlink{};
  for (std::size_t a = 0; a < noBlink.size(); ++a) noBlink[a] = static_cast<std::uint8_t>(a & 0x7F);
  struct Case {
    const char* name;
    bool blanksByBackground;
    Cell from;
    Cell to;
    bool changed;
  };
  const Case cases[] = {
      {"blink dropped", false, {'A', 0x07}, {'A', 0x87}, false},
      {"colour kept", false, {'A', 0x07}, {'A', 0x17}, true},
      {"NUL and space on one background", true, {kBlank, 0x14}, {0, 0x1F}, false},
      {"255 and space on one background", true, {255, 0x14}, {kBlank, 0x12}, false},
      {"a blank on another background", true, {kBlank, 0x14}, {kBlank, 0x24}, true},
      {"NUL as its own code", false, {kBlank, 0x07}, {0, 0x07}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen;
    FrameDiff diff(CellLook(noBlink, c.blanksByBackground));
    screen.setCell(5, 5, c.from);
    diff.changedRuns(screen, kRows, kColumns);
    screen.setCell(5, 5, c.to);
    EXPECT_EQ(diff.changedRuns(screen, kRows, kColumns).size(), c.changed ? 1U : 0U);
    EXPECT_EQ(diff.at(5, 5), diff.look()(c.to));
  }
}

TEST(FrameDiffTest, JoinRunsJoinsARowsRunsAcrossShortGapsOnly) {
  const Runs runs = {{1, 1, 2}, {1, 10, 10}, {1, 19, 20}, {2, 1, 1}, {3, 80, 80}};
  // 7 unchanged cells between 2 and 10 join under 8; 8 between 10 and 19
  // do not.
  EXPECT_EQ(joinRuns(runs, 8), (Runs{{1, 1, 10}, {1, 19, 20}, {2, 1, 1}, {3, 80, 80}}));
  EXPECT_EQ(joinRuns(runs, 9), (Runs{{1, 1, 20}, {2, 1, 1}, {3, 80, 80}}));
  EXPECT_EQ(joinRuns(runs, 0), runs);
  EXPECT_EQ(joinRuns({}, 8), Runs{});
}

}  // namespace
}  // namespace console
