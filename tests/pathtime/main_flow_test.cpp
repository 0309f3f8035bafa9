/*
 * Runs the complete path-timing program on an in-memory console and checks the screen, the
 * returned record and the JSON text. The clocks are scripted: the coarse one hands out listed
 * readings, the seed first unless an option supplies it and then a start and an end for each timed
 * repetition, while the fine one is read in pairs around single searches. Expected screens are
 * rebuilt from the same generator, dungeon and search functions, with Picture taking the
 * characters instead of a screen. The later tests vary one option at a time and compare the run
 * with a simpler one.
 */
#include "pathtime/main_flow.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/memory_io.hpp"
#include "pathtime/options.hpp"
#include "pathtime/path_search.hpp"
#include "pathtime/run_json.hpp"

namespace pathtime {
namespace {

constexpr std::uint8_t kDarkGrey = console::makeAttribute(8, 0);

// A console whose clock gives the listed readings in turn.
std::unique_ptr<console::Console> ConsoleWithClock(std::vector<float> readings) {
  auto console = std::make_unique<console::Console>(
      "PATHTIME", std::make_unique<console::LineScript>(std::vector<std::string>{}),
      std::make_unique<console::FrameRecorder>());
  // The position is shared, so copies of the callable go on through one list instead of each
  // starting again at the first reading.
  auto next = std::make_shared<std::size_t>(0);
  console->setClock([readings, next] {
    // at() throws once the list is used up, so the length of a list also limits how often a run
    // may read this clock.
    const float value = readings.at(*next);
    ++*next;
    return value;
  });
  return console;
}

// Both ends are included, and columns count from 1, as on the screen.
std::string RowText(const console::Screen& screen, int row, int from, int to) {
  std::string text;
  for (int column = from; column <= to; ++column) {
    text += static_cast<char>(screen.at(row, column).code);
  }
  return text;
}

// Character codes for rows 1..21 and columns 1..51, applied like a screen.
struct Picture {
  // One larger than the dungeon's 21 rows and 51 columns, so that screen coordinates index it
  // directly; row 0 and column 0 stay unused.
  std::uint8_t code[22][52] = {};
  int row = 1, column = 1;
  void moveCursor(int r, int c) {
    row = r;
    column = c;
  }
  // The cursor does not advance here, so two characters without a move between them land on the
  // same cell.
  void printChar(std::uint8_t value) { code[row][column] = value; }
};

TEST(RunPathTimeTest, DrawsTheSeededDungeonAndTheSearchesInDarkGrey) {
  const float seedReading = 45296.25f;
  // The readings are the seed, the start of the timing and its end.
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
  // The searches draw over the dungeon, so its cells go in first. The grid is indexed column
  // first, the picture row first.
  for (int x = 1; x <= 51; ++x) {
    for (int y = 1; y <= 21; ++y)
      picture.code[y][x] = static_cast<std::uint8_t>(expected->grid[x][y]);
  }
  auto distance = std::make_unique<DistanceMap>();
  // Choosing a start uses the generator, so the starts must be drawn in this order, right after
  // the dungeon. All searches share one picture, where later step counts replace earlier ones.
  for (int search = 0; search < kSearches; ++search) {
    const auto [sx, sy] = PickStartCell(*expected, random);
    PathSearchFrom(*expected, sx, sy, picture, *distance);
  }
  // Equal states show that the run made no draws beyond those of the dungeon and the start cells.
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
          // A step count is shown as the character 48 + step, so 49 to 68 stand for steps 1 to 20.
          // A floor cell that no search wrote keeps its FLOOR code.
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
  // The value is (t - t0) / 30. 299 / 30 = 9.967 fills the five places of the field, while 300 /
  // 30 = 10.000 needs six and is shown whole behind a percent sign. Across midnight, (1 - 86399) /
  // 30 gives -2879.933.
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
    // The label takes columns 1 to 28, so this is the last column of the number. The text is read
    // one column further to see that nothing follows it.
    const int end = 28 + static_cast<int>(c.field.size());
    EXPECT_EQ(RowText(screen, 22, 1, end + 1), " Time to do one path-search:" + c.field + " ");
    for (int column = 2; column <= end; ++column) {
      EXPECT_EQ(screen.at(22, column).attribute, kDarkGrey) << "column " << column;
    }
    EXPECT_EQ(screen.cursorRow(), 23);
    EXPECT_EQ(screen.cursorColumn(), 1);
  }
}

// A fine clock whose search k (from 0) takes (k % 30 + 1) microseconds, with
// a millisecond between searches that no search may count.
std::function<std::int64_t()> SteppedFineClock(std::shared_ptr<int> calls) {
  return [calls] {
    // Even calls begin a search and odd calls end it. Calls 6 and 7 belong to search 3 and return
    // 3000000 and 3004000 ns, a time of 4 us. An extra reading anywhere would swap starts and ends
    // from then on.
    const int call = (*calls)++;
    const std::int64_t search = call / 2;
    const std::int64_t base = search * 1000000;
    return call % 2 == 0 ? base : base + (search % kSearches + 1) * 1000;
  };
}

std::vector<std::string> ScreenRows(const console::Screen& screen, int first, int last) {
  std::vector<std::string> rows;
  for (int row = first; row <= last; ++row) rows.push_back(RowText(screen, row, 1, 80));
  return rows;
}

TEST(RunPathTimeTest, WithoutOptionsNoSearchIsTimedAlone) {
  auto console = ConsoleWithClock({1234.5f, 2000.0f, 2000.5f});
  auto calls = std::make_shared<int>(0);
  console->setFineClock(SteppedFineClock(calls));
  RunPathTime(*console);
  // The average needs only the coarse clock, so a plain run must not spend time on reading the
  // fine one around each search.
  EXPECT_EQ(*calls, 0);
  EXPECT_EQ(RowText(console->screen(), 23, 1, 80), std::string(80, ' '));
}

TEST(RunPathTimeTest, SeedOptionBuildsTheRunThatClockReadingWouldHave) {
  const float reading = 45296.27f;
  auto fromClock = ConsoleWithClock({reading, 50000.0f, 50000.0f});
  auto dungeon = std::make_unique<Dungeon>();
  RunPathTime(*fromClock, *dungeon);

  // The clock is read for the timing only.
  auto fromSeed = ConsoleWithClock({50000.0f, 50000.0f});
  RunOptions options;
  options.seed = reading;
  const RunRecord record = RunPathTime(*fromSeed, *dungeon, options);
  EXPECT_EQ(record.seed, reading);
  // All 25 rows can be compared, timing line included, because both runs measure a time of zero.
  EXPECT_EQ(ScreenRows(fromSeed->screen(), 1, 25), ScreenRows(fromClock->screen(), 1, 25));
  EXPECT_EQ(fromSeed->random().state(), fromClock->random().state());

  auto other = ConsoleWithClock({50000.0f, 50000.0f});
  options.seed = 43200.5f;
  RunPathTime(*other, *dungeon, options);
  // Shows that the seed option has an effect; otherwise the equality above could hold for any
  // seed.
  EXPECT_NE(ScreenRows(other->screen(), 2, 20), ScreenRows(fromSeed->screen(), 2, 20));
}

TEST(RunPathTimeTest, StatsLineShowsTheFineClockTimesOfTheSearchesAlone) {
  auto console = ConsoleWithClock({1234.5f, 2000.0f, 2000.5f});
  auto calls = std::make_shared<int>(0);
  console->setFineClock(SteppedFineClock(calls));
  auto dungeon = std::make_unique<Dungeon>();
  RunOptions options;
  options.statsLine = true;
  const RunRecord record = RunPathTime(*console, *dungeon, options);

  // Two readings for each search, and none outside them.
  EXPECT_EQ(*calls, 2 * kSearches);
  ASSERT_EQ(record.searches.size(), static_cast<std::size_t>(kSearches));
  for (int k = 0; k < kSearches; ++k) {
    EXPECT_EQ(record.searches[static_cast<std::size_t>(k)].nanoseconds, (k + 1) * 1000);
  }
  const console::Screen& screen = console->screen();
  // This average comes from the coarse clock, 0.5 s / 30, and is not affected by the fine clock's
  // microseconds.
  EXPECT_EQ(RowText(screen, 22, 1, 34), " Time to do one path-search:0.017 ");
  // 1 to 30 us: the median and mean 15.5 us, the sd 1000 * sqrt(77.5) ns.
  const std::string line =
      " 30 searches: min 1.00 us, median 15.5 us, mean 15.5 us, max 30.0 us, sd 8.80 us";
  // The deviation is the sample one: the squared differences from 15.5 add up to 2247.5, and
  // dividing by 29 gives the 77.5 under the root. The rest of the row must be blank.
  EXPECT_EQ(RowText(screen, 23, 1, 80), line + std::string(80 - line.size(), ' '));
  EXPECT_EQ(screen.at(23, 2).attribute, kDarkGrey);
  EXPECT_EQ(screen.cursorRow(), 24);
  EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST(RunPathTimeTest, RepetitionsRunTheSameSearchesOnTheDungeonDrawnAfresh) {
  auto once = ConsoleWithClock({100.0f, 101.0f});
  auto dungeon = std::make_unique<Dungeon>();
  RunOptions options;
  options.seed = 43200.5f;
  options.json = true;
  const RunRecord single = RunPathTime(*once, *dungeon, options);

  // The timing line averages over all 90 searches: 1 s / 90.
  auto thrice = ConsoleWithClock({100.0f, 100.25f, 200.0f, 200.25f, 300.0f, 300.5f});
  options.repetitions = 3;
  const RunRecord record = RunPathTime(*thrice, *dungeon, options);
  EXPECT_EQ(record.repetitions, 3);
  EXPECT_EQ(RowText(thrice->screen(), 22, 1, 34), " Time to do one path-search:0.011 ");
  EXPECT_EQ(RowText(once->screen(), 22, 1, 34), " Time to do one path-search:0.033 ");

  // The last repetition's step counts, over the same dungeon: the screen of
  // one repetition.
  EXPECT_EQ(ScreenRows(thrice->screen(), 1, 21), ScreenRows(once->screen(), 1, 21));
  EXPECT_EQ(record.dungeonRows, single.dungeonRows);
  ASSERT_EQ(record.searches.size(), 3u * kSearches);
  for (std::size_t k = 0; k < record.searches.size(); ++k) {
    const TimedSearch& search = record.searches[k];
    // Search k belongs to repetition k / 30 + 1 and has the same start as search k % 30 of the
    // single run; k = 65 is in repetition 3 and matches search 5.
    const TimedSearch& first = single.searches[k % kSearches];
    SCOPED_TRACE(k);
    EXPECT_EQ(search.repetition, static_cast<int>(k / kSearches) + 1);
    EXPECT_EQ(search.column, first.column);
    EXPECT_EQ(search.row, first.row);
    // The console's own fine clock is in use here, so the times are real and only their sign can
    // be checked.
    EXPECT_GE(search.nanoseconds, 0);
  }
}

// A fine clock whose searches take the listed nanoseconds in turn, the
// last one again for every later search; a millisecond between searches.
std::function<std::int64_t()> ListedFineClock(std::vector<std::int64_t> durations,
                                              std::shared_ptr<int> calls) {
  return [durations, calls] {
    const int call = (*calls)++;
    const auto search = static_cast<std::size_t>(call / 2);
    const std::int64_t base = static_cast<std::int64_t>(search) * 1000000;
    // The list must not be empty, since size() - 1 would wrap round and the index would then run
    // past the end.
    return call % 2 == 0 ? base : base + durations[std::min(search, durations.size() - 1)];
  };
}

TEST(RunPathTimeTest, TheWarmUpRunsTheSameSearchesFirstAndCountsInNoTime) {
  RunOptions options;
  options.seed = 43200.5f;
  options.statsLine = true;
  auto dungeon = std::make_unique<Dungeon>();
  auto plain = ConsoleWithClock({100.0f, 100.5f});
  plain->setFineClock(SteppedFineClock(std::make_shared<int>(0)));
  const RunRecord without = RunPathTime(*plain, *dungeon, options);

  // Search k takes k + 1 us: the timed ones are the last 30 of 90.
  std::vector<std::int64_t> durations;
  // Enough times for two warm-up rounds and the timed one, each different, so that a time taken
  // from the wrong round would show.
  for (int k = 0; k < 3 * kSearches; ++k) durations.push_back((k + 1) * 1000);
  auto calls = std::make_shared<int>(0);
  // The hundredths clock is read for the timed repetition alone.
  auto warm = ConsoleWithClock({100.0f, 100.5f});
  warm->setFineClock(ListedFineClock(durations, calls));
  options.warmup = 2;
  const RunRecord record = RunPathTime(*warm, *dungeon, options);
  EXPECT_EQ(record.warmup, 2);
  // The fine clock is read during the warm-up as well, 180 times in all, but those readings do not
  // reach the record.
  EXPECT_EQ(*calls, 2 * 3 * kSearches);
  ASSERT_EQ(record.searches.size(), static_cast<std::size_t>(kSearches));
  for (std::size_t k = 0; k < record.searches.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(record.searches[k].repetition, 1);
    // The 60 warm-up searches took the first 60 times, so timed search 0 gets entry 60, which is
    // 61 us.
    EXPECT_EQ(record.searches[k].nanoseconds, static_cast<std::int64_t>(61 + k) * 1000);
    EXPECT_EQ(record.searches[k].row, without.searches[k].row);
    EXPECT_EQ(record.searches[k].column, without.searches[k].column);
  }
  EXPECT_EQ(record.statistics.min, 61000);
  EXPECT_EQ(record.timeLine, without.timeLine);
  // Row 23 is left out because the statistics there differ with the times; the dungeon, the step
  // counts and the average must be the same.
  EXPECT_EQ(ScreenRows(warm->screen(), 1, 22), ScreenRows(plain->screen(), 1, 22));
}

// A baseline of the run `record` did, each time multiplied by `factor`.
Baseline BaselineOf(const RunRecord& record, std::int64_t factor) {
  Baseline baseline;
  baseline.seed = record.seed;
  baseline.dungeonRows = record.dungeonRows;
  // starts and nanoseconds are filled together, so that entry k of both describes the same search.
  for (const TimedSearch& search : record.searches) {
    baseline.starts.emplace_back(search.row, search.column);
    baseline.nanoseconds.push_back(search.nanoseconds * factor);
  }
  return baseline;
}

// The JSON document's line that starts with `member`.
std::string JsonLine(const RunRecord& record, std::string_view member) {
  std::string text;
  WriteRunJson(record, [&](std::string_view piece) { text += piece; });
  // Requires a line break and an indent of exactly two spaces, so a member of the same name nested
  // deeper is not taken.
  const std::size_t at = text.find("\n  \"" + std::string(member) + "\"");
  if (at == std::string::npos) return "";
  // Skips the line break and the two spaces, then stops before the next line break, so a trailing
  // comma is part of the result.
  return text.substr(at + 3, text.find('\n', at + 1) - at - 3);
}

TEST(RunPathTimeTest, ComparesWithTheBaselineBelowTheStatisticsAndInTheRecord) {
  RunOptions options;
  options.seed = 43200.5f;
  // Makes the first run record its single searches, which the baseline is built from.
  options.json = true;
  auto dungeon = std::make_unique<Dungeon>();
  auto first = ConsoleWithClock({100.0f, 100.0f});
  first->setFineClock(SteppedFineClock(std::make_shared<int>(0)));
  const RunRecord earlier = RunPathTime(*first, *dungeon, options);

  // 1 to 30 us against twice as long; the figures as SciPy and every ratio
  // sorted give them.
  const Baseline doubled = BaselineOf(earlier, 2);
  options.json = false;
  options.compareFile = "base.json";
  auto console = ConsoleWithClock({100.0f, 100.0f});
  console->setFineClock(SteppedFineClock(std::make_shared<int>(0)));
  // The baseline's data arrive through the pointer; compareFile gives the name shown on the screen
  // and in the JSON.
  RunRecord record = RunPathTime(*console, *dungeon, options, &doubled);
  const console::Screen& screen = console->screen();
  EXPECT_EQ(RowText(screen, 23, 1, 16), " 30 searches: mi");  // no --stats needed
  // The medians are 15.5 and 31 us, hence 0.50x. The interval of 0.36 to 0.70 lies wholly below 1.
  const std::string line = " vs base.json: 0.50x (0.36-0.70), p<0.001, faster";
  EXPECT_EQ(RowText(screen, 24, 1, 80), line + std::string(80 - line.size(), ' '));
  EXPECT_EQ(screen.at(24, 2).attribute, kDarkGrey);
  EXPECT_EQ(screen.cursorRow(), 25);
  EXPECT_EQ(screen.cursorColumn(), 1);
  EXPECT_TRUE(console->closingNotes().empty());

  ASSERT_TRUE(record.comparison.has_value());
  EXPECT_TRUE(record.comparison->sameWork);
  // The test fills in writes itself, one empty entry for each grid cell, before the record goes to
  // WriteRunJson.
  record.writes.assign(static_cast<std::size_t>(kGridColumns * kGridRows), SearchWrites{});
  // Of the 900 pairs of times, this run's is the longer in 210 and equal in 15. Ties count half,
  // so u is 210 + 7.5 = 217.5. The bounds 0.357143 and 0.7 are the ratios 5/14 and 7/10.
  EXPECT_EQ(JsonLine(record, "comparison"),
            R"("comparison": {"baseline": "base.json", "baseline_seed": 43200.5, )"
            R"("baseline_searches": 30, "same_work": true, "median_ns": 15500, )"
            R"("baseline_median_ns": 31000, "ratio": 0.5, "ratio_low": 0.357143, )"
            R"("ratio_high": 0.7, "u": 217.5, "p_value": 0.000602022, "verdict": "faster"},)");

  // Another dungeon is compared too, and said to be one.
  Baseline other = doubled;
  // Only the seed changes; the rows, starts and times stay as they were. A different seed is thus
  // enough for the work to count as not the same, while the figures and the verdict remain.
  other.seed = 1234.5f;
  auto again = ConsoleWithClock({100.0f, 100.0f});
  again->setFineClock(SteppedFineClock(std::make_shared<int>(0)));
  record = RunPathTime(*again, *dungeon, options, &other);
  EXPECT_EQ(RowText(again->screen(), 24, 1, 64),
            " vs base.json: 0.50x (0.36-0.70), p<0.001, faster, other dungeon");
  EXPECT_FALSE(record.comparison->sameWork);
  record.writes.assign(static_cast<std::size_t>(kGridColumns * kGridRows), SearchWrites{});
  EXPECT_NE(JsonLine(record, "comparison").find(R"("baseline_seed": 1234.5, )"),
            std::string::npos);
  EXPECT_NE(JsonLine(record, "comparison").find(R"("same_work": false, )"), std::string::npos);
}

TEST(RunPathTimeTest, ManyOutliersAreSaidBelowTheOtherLinesAndAsANote) {
  // One search of 30 a thousand times slower: 3.3 %.
  std::vector<std::int64_t> durations(kSearches, 20000);
  // Search 7 ends long after the scripted start of search 8, so the clock steps backwards between
  // them. Only the difference within a pair of readings enters a time.
  durations[7] = 20000000;
  const std::string warning = "1 outlier in 30 searches (3.3%): try --warmup or a quieter machine";
  struct Case {
    const char* name;
    bool json, compare;
    int warningRow, cursorRow;
  };
  // The warning goes below whatever lines are there: the statistics on row 23 and, with a
  // baseline, the comparison on row 24. With the warning on row 25 the cursor stays on that row.
  // Warning row 0 matches no row, as the JSON run prints none of these lines.
  const Case cases[] = {
      {"--stats", false, false, 24, 25},
      {"--compare", false, true, 25, 25},
      {"--json: no screen", true, false, 0, 23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions options;
    options.seed = 43200.5f;
    options.statsLine = !c.json;
    options.json = c.json;
    if (c.compare) options.compareFile = "a.json";
    auto dungeon = std::make_unique<Dungeon>();
    auto console = ConsoleWithClock({100.0f, 100.0f});
    console->setFineClock(ListedFineClock(durations, std::make_shared<int>(0)));
    Baseline baseline;
    // Times alone are enough for a comparison; the seed, dungeon rows and starts keep their
    // defaults.
    baseline.nanoseconds = durations;
    const RunRecord record =
        RunPathTime(*console, *dungeon, options, c.compare ? &baseline : nullptr);
    EXPECT_EQ(record.statistics.outliers, 1u);
    // The note is given in every case, also when the screen shows no warning, and has no leading
    // space.
    EXPECT_EQ(console->closingNotes(), std::vector<std::string>{warning});
    const console::Screen& screen = console->screen();
    for (int row = 23; row <= 25; ++row) {
      const std::string text = RowText(screen, row, 1, 80);
      if (row == c.warningRow) {
        // One space, the text and the padding make up the full 80 columns.
        EXPECT_EQ(text, " " + warning + std::string(79 - warning.size(), ' '));
      } else {
        EXPECT_EQ(text.find("outliers"), std::string::npos) << "row " << row;
      }
    }
    EXPECT_EQ(screen.cursorRow(), c.cursorRow);
    EXPECT_EQ(screen.cursorColumn(), 1);
  }
}

TEST(RunPathTimeTest, RecordsWhatEachSearchWrote) {
  auto console = ConsoleWithClock({100.0f, 100.0f});
  auto dungeon = std::make_unique<Dungeon>();
  RunOptions options;
  options.seed = 1234.5f;
  options.json = true;
  const RunRecord record = RunPathTime(*console, *dungeon, options);

  // Each search again, on its own picture, from the recorded start.
  ASSERT_EQ(record.searches.size(), static_cast<std::size_t>(kSearches));
  auto distance = std::make_unique<DistanceMap>();
  for (const TimedSearch& search : record.searches) {
    SCOPED_TRACE(std::to_string(search.row) + ", " + std::to_string(search.column));
    ASSERT_EQ(dungeon->grid[search.column][search.row], FLOOR);
    // A blank picture for each search, so that a code other than 0 can only have been written by
    // this search. On a shared one, cells of earlier searches would be counted too.
    Picture picture;
    PathSearchFrom(*dungeon, search.column, search.row, picture, *distance);
    int cells = 0;
    int highest = 0;
    for (const auto& row : picture.code) {
      for (const std::uint8_t code : row) {
        if (code == 0) continue;
        ++cells;
        // Takes the step back out of the character: code 53 is step 5. The highest one is how far
        // the search got from its start.
        highest = std::max(highest, code - 48);
      }
    }
    // Guards against a search that writes nothing, for which the two comparisons below would agree
    // on zero.
    EXPECT_GT(cells, 0);
    EXPECT_EQ(record.writesFrom(search).cells, cells);
    EXPECT_EQ(record.writesFrom(search).highestStep, highest);
  }
}

}  // namespace
}  // namespace pathtime
