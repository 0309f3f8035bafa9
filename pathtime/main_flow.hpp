// The program's run: generate one dungeon, draw it, time 30 path searches and
// print the average time of one; on request repeated, each search timed on
// the fine clock too, with the statistics shown or the run kept for --json.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "pathtime/baseline.hpp"
#include "pathtime/comparison.hpp"
#include "pathtime/dungeon.hpp"
#include "pathtime/options.hpp"
#include "pathtime/search_stats.hpp"

namespace console {
class Console;
}

namespace pathtime {

inline constexpr int kSearches = 30;

// What one search wrote: the cells it labelled and the highest step count
// among them.
struct SearchWrites {
  int cells = 0;
  int highestStep = 0;
};

// One search on the fine clock; the start cell is the screen's column and row.
struct TimedSearch {
  std::int32_t repetition = 0;  // from 1
  std::int16_t column = 0;
  std::int16_t row = 0;
  std::int64_t nanoseconds = 0;
};

// This run against a --compare baseline.
struct ComparisonRecord {
  std::string baselineName;  // as named on the command line
  float baselineSeed = 0.0f;
  std::size_t baselineSearches = 0;
  bool sameWork = false;  // see SameWork
  Comparison comparison;
};

// What a run measured.
struct RunRecord {
  float seed = 0.0f;  // the clock reading the generator was seeded with
  int repetitions = 1;
  int warmup = 0;  // repetitions run before these, not timed
  // Filled when each search is timed (--stats, --json):
  // Rows 1..21 of the dungeon as drawn, before the searches, as the text
  // frame shows them (UTF-8, trailing blanks dropped).
  std::vector<std::string> dungeonRows;
  std::vector<TimedSearch> searches;  // in the order run
  SearchStatistics statistics;        // of the searches' nanoseconds
  // With --json: by start cell (column * kGridRows + row), set for the
  // cells searched from.
  std::vector<SearchWrites> writes;
  // Always: row 22 from column 2, trailing blanks dropped.
  std::string timeLine;
  // With a baseline.
  std::optional<ComparisonRecord> comparison;

  const SearchWrites& writesFrom(const TimedSearch& search) const {
    return writes[static_cast<std::size_t>(search.column * kGridRows + search.row)];
  }
};

// Writes grid cells columns 1..51 by rows 1..21, column by column, each at
// its own screen position in the current colour; a 0 cell shows as a blank.
void DrawDungeon(const Dungeon& dungeon, console::Console& console);

// The whole run on `console`, building into `dungeon`: clear, seed from the
// clock (or options.seed), generate, draw in dark grey, time the searches,
// print the timing line at row 22, column 2 and leave the cursor at row 23,
// column 1.
// With options.repetitions N > 1 the 30 searches run N times, each time from
// the generator's state after the dungeon was built and on the dungeon drawn
// afresh, so every repetition does the same work; the timing line gives the
// average over all of them. With options.statsLine or options.json each
// search is timed alone on the fine clock as well; the statistics line
// (statsLine) goes on row 23 from column 2, and the cursor ends at row 24,
// column 1. options.warmup repetitions run first, in the same way, and
// count in no time. With `baseline` (options.compareFile's) the times are
// compared with its times; on the screen the statistics line is shown and
// the comparison's line goes below it. When over 1 % of the searches are
// outliers, a line below those says so, and the console holds the same
// line as a note. The cursor ends on the row below the last line, at most
// row 25, column 1.
RunRecord RunPathTime(console::Console& console, Dungeon& dungeon, const RunOptions& options,
                      const Baseline* baseline = nullptr);
// Without options, as the program runs by default.
void RunPathTime(console::Console& console, Dungeon& dungeon);
// The same with a dungeon of its own.
void RunPathTime(console::Console& console);

// --json: the run on an in-memory screen and no terminal, then the document
// on `out`. A run that fails, or a document that cannot be written, gets one
// line on `err`, as do many outliers. Returns the exit status.
int RunPathTimeAsJson(const RunOptions& options, const Baseline* baseline = nullptr,
                      std::FILE* out = stdout, std::FILE* err = stderr);

}  // namespace pathtime
