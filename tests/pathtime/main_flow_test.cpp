#include "pathtime/main_flow.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/memory_io.hpp"
#include "pathtime/path_search.hpp"

namespace pathtime {
namespace {

constexpr std::uint8_t kDarkGrey = console::makeAttribute(8, 0);

// A console whose clock gives the listed readings in turn.
std::unique_ptr<console::Console> ConsoleWithClock(std::vector<float> readings) {
  auto console = std::make_unique<console::Console>(
      "PATHTIME", std::make_unique<console::LineScript>(std::vector<std::string>{}),
      std::make_unique<console::FrameRecorder>());
  auto next = std::make_shared<std::size_t>(0);
  console->setClock([readings, next] {
    const float value = readings.at(*next);
    ++*next;
    return value;
  });
  return console;
}

std::string RowText(const console::Screen& screen, int row, int from, int to) {
  std::string text;
  for (int column = from; column <= to; ++column) {
    text += static_cast<char>(screen.at(row, column).code);
  }
  return text;
}

// Character codes for rows 1..21 and columns 1..51, applied like a screen.
struct Picture {
  std::uint8_t code[22][52] = {};
  int row = 1, column = 1;
  void moveCursor(int r, int c) {
    row = r;
    column = c;
  }
  void printChar(std::uint8_t value) { code[row][column] = value; }
};

TEST(RunPathTimeTest, DrawsTheSeededDungeonAndTheSearchesInDarkGrey) {
  const float seedReading = 45296.25f;
  auto console = ConsoleWithClock({seedReading, 50000.0f, 50001.5f});
  auto dungeon = std::make_unique<Dungeon>();
  RunPathTime(*console, *dungeon);

  // The same run rebuilt from its parts: a generator seeded with the first
  // reading builds the dungeon, then draws the 30 start cells.
  console::Random random;
  random.seed(static_cast<double>(seedReading));
  auto expected = std::make_unique<Dungeon>();
  GenerateDungeon(*expected, random);
  Picture picture;
  for (int x = 1; x <= 51; ++x) {
    for (int y = 1; y <= 21; ++y)
      picture.code[y][x] = static_cast<std::uint8_t>(expected->grid[x][y]);
  }
  auto distance = std::make_unique<DistanceMap>();
  for (int search = 0; search < kSearches; ++search) {
    const auto [sx, sy] = PickStartCell(*expected, random);
    PathSearchFrom(*expected, sx, sy, picture, *distance);
  }
  EXPECT_EQ(console->random().state(), random.state());

  const console::Screen& screen = console->screen();
  for (int row = 1; row <= 21; ++row) {
    for (int column = 1; column <= 80; ++column) {
      SCOPED_TRACE("row " + std::to_string(row) + ", column " + std::to_string(column));
      const console::Cell cell = screen.at(row, column);
      if (column <= 51) {
        ASSERT_EQ(cell.code, picture.code[row][column]);
        ASSERT_EQ(cell.attribute, kDarkGrey);
        const std::int16_t grid = dungeon->grid[column][row];
        if (grid == WALL) {
          ASSERT_EQ(cell.code, WALL);
        } else if (grid == 0) {
          ASSERT_EQ(cell.code, 0);
        } else {
          ASSERT_EQ(grid, FLOOR);
          ASSERT_TRUE(cell.code == FLOOR || (cell.code >= 49 && cell.code <= 68));
        }
      } else {
        ASSERT_EQ(cell, console::Cell{});  // cleared in the start colours
      }
    }
  }
}

TEST(RunPathTimeTest, PrintsTheAverageOfTheTimedSearchesAtRowTwentyTwo) {
  struct Case {
    const char* name;
    float t0, t;
    std::string field;
  };
  const Case cases[] = {
      {"half a second each", 50000.0f, 50015.0f, "0.500"},
      {"no time at all", 3000.0f, 3000.0f, "0.000"},
      {"a typical short run", 2000.0f, 2000.5f, "0.017"},
      {"just under the overflow", 100.0f, 399.0f, "9.967"},
      {"ten seconds each overflows the field", 100.0f, 400.0f, "%10.000"},
      {"a run across midnight goes negative", 86399.0f, 1.0f, "%-2879.933"},
      // 0.84 - 86390 is not a single-precision number: rounding it before the
      // division would show -2879.638.
      {"across midnight the difference is divided before it is rounded", 86390.0f, 0.84f,
       "%-2879.639"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto console = ConsoleWithClock({1234.5f, c.t0, c.t});
    RunPathTime(*console);
    const console::Screen& screen = console->screen();
    const int end = 28 + static_cast<int>(c.field.size());
    EXPECT_EQ(RowText(screen, 22, 1, end + 1), " Time to do one path-search:" + c.field + " ");
    for (int column = 2; column <= end; ++column) {
      EXPECT_EQ(screen.at(22, column).attribute, kDarkGrey) << "column " << column;
    }
    EXPECT_EQ(screen.cursorRow(), 23);
    EXPECT_EQ(screen.cursorColumn(), 1);
  }
}

}  // namespace
}  // namespace pathtime
