#include "pathtime/main_flow.hpp"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

#include "console/cli.hpp"
#include "console/console.hpp"
#include "console/memory_io.hpp"
#include "pathtime/path_search.hpp"
#include "pathtime/run_json.hpp"

namespace pathtime {
namespace {

// Counts what a search writes, for the record; the search itself is not
// timed this way.
struct WriteCounter {
  void moveCursor(int, int) {}
  void printChar(std::uint8_t code) {
    ++writes.cells;
    writes.highestStep = std::max(writes.highestStep, code - 48);
  }
  SearchWrites writes;
};

// Row `row` from `column` on, trailing blanks dropped.
std::string RowText(const console::Screen& screen, int row, int column) {
  std::string text;
  for (int c = column; c <= console::kColumns; ++c) {
    const std::uint8_t code = screen.at(row, c).code;
    text += static_cast<char>(code == 0 ? console::kBlank : code);
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::vector<std::string> DungeonRows(const console::Screen& screen) {
  const std::string frame = console::textFrame(screen, true);
  std::vector<std::string> rows;
  for (std::size_t from = 0; from < frame.size() && rows.size() < kLastShownRow;) {
    const std::size_t end = frame.find('\n', from);
    rows.push_back(frame.substr(from, end - from));
    from = end + 1;
  }
  rows.resize(kLastShownRow);
  return rows;
}

// Fills record.writes for every start cell searched from, each searched once
// more with nothing timed and nothing shown.
void CountWrites(const Dungeon& dungeon, RunRecord& record) {
  record.writes.assign(static_cast<std::size_t>(kGridColumns * kGridRows), SearchWrites{});
  std::vector<bool> counted(record.writes.size(), false);
  auto distance = std::make_unique<DistanceMap>();
  for (const TimedSearch& search : record.searches) {
    const auto cell = static_cast<std::size_t>(search.column * kGridRows + search.row);
    if (counted[cell]) continue;
    WriteCounter counter;
    PathSearchFrom(dungeon, search.column, search.row, counter, *distance);
    record.writes[cell] = counter.writes;
    counted[cell] = true;
  }
}

}  // namespace

void DrawDungeon(const Dungeon& dungeon, console::Console& console) {
  for (int x = 1; x <= kLastShownColumn; ++x) {
    for (int y = 1; y <= kLastShownRow; ++y) {
      console.moveCursor(y, x);
      console.printChar(static_cast<std::uint8_t>(dungeon.grid[x][y]));
    }
  }
}

namespace {

// --stats, --json and --compare time each search alone.
bool TimesEachSearch(const RunOptions& options) {
  return options.statsLine || options.json || options.compareFile.has_value();
}

// The screen shows the statistics for --stats and below them a comparison.
bool ShowsStatistics(const RunOptions& options) {
  return !options.json && (options.statsLine || options.compareFile.has_value());
}

// Seeds the generator, builds the dungeon and draws it; returns the
// generator's state after the dungeon, where every repetition's searches
// start.
console::Random BuildAndDrawDungeon(console::Console& console, Dungeon& dungeon,
                                    const RunOptions& options, RunRecord& record) {
  console.clearScreen();
  record.seed = options.seed ? *options.seed : console.readClock();
  console.seedRandom(static_cast<double>(record.seed));

  GenerateDungeon(dungeon, console.random());
  console.setColor(8);  // dark grey; the background stays as it is
  DrawDungeon(dungeon, console);
  if (TimesEachSearch(options)) {
    record.dungeonRows = DungeonRows(console.screen());
    record.searches.reserve(static_cast<std::size_t>(kSearches) *
                            static_cast<std::size_t>(options.repetitions));
  }
  return console.random();
}

// The 30 searches of every repetition, the warm-up's first; returns the
// seconds the timed ones took by the clock. Only the searches, with their
// screen writes, are timed. The warm-up does the same, fine clock and all,
// and its times are dropped.
double TimeSearches(console::Console& console, const Dungeon& dungeon, const RunOptions& options,
                    const console::Random& afterDungeon, RunRecord& record) {
  const bool timeEach = TimesEachSearch(options);
  double elapsed = 0.0;
  for (int repetition = 1 - options.warmup; repetition <= options.repetitions; ++repetition) {
    if (repetition > 1 - options.warmup) {
      DrawDungeon(dungeon, console);
      console.random() = afterDungeon;
    }
    const bool warmingUp = repetition < 1;
    const float t0 = warmingUp ? 0.0f : console.readClock();
    for (int search = 1; search <= kSearches; ++search) {
      if (!timeEach) {
        PathSearch(dungeon, console);
        continue;
      }
      const std::int64_t start = console.readFineClock();
      const auto [column, row] = PathSearch(dungeon, console);
      const std::int64_t end = console.readFineClock();
      if (warmingUp) continue;
      record.searches.push_back({repetition, static_cast<std::int16_t>(column),
                                 static_cast<std::int16_t>(row), end - start});
    }
    if (warmingUp) continue;
    if (repetition == options.repetitions) console.moveCursor(22, 2);
    const float t = console.readClock();
    // Worked out in double and rounded once: across midnight the difference
    // of two readings need not be a single-precision number.
    elapsed += static_cast<double>(t) - static_cast<double>(t0);
  }
  return elapsed;
}

// The time line at the cursor: the average of one search.
void PrintAverageTime(console::Console& console, double elapsed, int repetitions,
                      RunRecord& record) {
  const auto average = static_cast<float>(
      elapsed / (static_cast<double>(kSearches) * static_cast<double>(repetitions)));
  console.setTemplate("Time to do one path-search:#.###");
  console.printFormatted(average);
  console.endOutput(true);
  record.timeLine = RowText(console.screen(), 22, 2);
}

std::vector<std::int64_t> SearchTimes(const RunRecord& record) {
  std::vector<std::int64_t> times;
  times.reserve(record.searches.size());
  for (const TimedSearch& search : record.searches) times.push_back(search.nanoseconds);
  return times;
}

// The statistics of the searches timed alone, and the comparison with the
// baseline's.
void SummarizeSearchTimes(const RunOptions& options, const Baseline* baseline, RunRecord& record) {
  if (!TimesEachSearch(options)) return;
  std::vector<std::int64_t> times = SearchTimes(record);
  std::sort(times.begin(), times.end());
  record.statistics = SummarizeSorted(times);
  if (baseline == nullptr) return;
  ComparisonRecord& comparison = record.comparison.emplace();
  comparison.baselineName = options.compareFile.value_or("");
  comparison.baselineSeed = baseline->seed;
  comparison.baselineSearches = baseline->nanoseconds.size();
  comparison.sameWork = SameWork(*baseline, record);
  std::vector<std::int64_t> baselineTimes = baseline->nanoseconds;
  std::sort(baselineTimes.begin(), baselineTimes.end());
  comparison.comparison = CompareSorted(times, baselineTimes);
}

// The lines below the time line, from row 23: the statistics, the
// comparison and the outliers' warning, each where the run has it.
void PrintSummaryLines(console::Console& console, const RunOptions& options,
                       const RunRecord& record) {
  std::vector<std::string> lines;
  if (ShowsStatistics(options)) {
    lines.push_back(StatisticsLine(record.statistics));
    if (record.comparison) {
      const ComparisonRecord& c = *record.comparison;
      lines.push_back(ComparisonLine(console.screenText(c.baselineName), c.comparison, c.sameWork));
    }
  }
  if (TimesEachSearch(options) && ManyOutliers(record.statistics)) {
    const std::string warning = OutlierLine(record.statistics);
    if (!options.json) lines.push_back(warning);
    console.addNote(warning);
  }
  int row = 23;
  for (const std::string& line : lines) {
    console.moveCursor(row, 2);
    console.printText(line);
    ++row;
  }
  // A line may end in column 80, where the cursor has wrapped already.
  if (!lines.empty()) console.moveCursor(std::min(row, console::kRows), 1);
}

}  // namespace

RunRecord RunPathTime(console::Console& console, Dungeon& dungeon, const RunOptions& options,
                      const Baseline* baseline) {
  RunRecord record;
  record.repetitions = options.repetitions;
  record.warmup = options.warmup;
  const console::Random afterDungeon = BuildAndDrawDungeon(console, dungeon, options, record);
  const double elapsed = TimeSearches(console, dungeon, options, afterDungeon, record);
  PrintAverageTime(console, elapsed, options.repetitions, record);
  SummarizeSearchTimes(options, baseline, record);
  PrintSummaryLines(console, options, record);
  if (options.json) CountWrites(dungeon, record);
  return record;
}

void RunPathTime(console::Console& console, Dungeon& dungeon) {
  RunPathTime(console, dungeon, RunOptions{});
}

void RunPathTime(console::Console& console) {
  auto dungeon = std::make_unique<Dungeon>();
  RunPathTime(console, *dungeon);
}

int RunPathTimeAsJson(const RunOptions& options, const Baseline* baseline, std::FILE* out,
                      std::FILE* err) {
  console::Console console("pathtime",
                           std::make_unique<console::LineScript>(std::vector<std::string>{}),
                           std::make_unique<console::NoOutput>());
  RunRecord record;
  RunOptions json = options;
  json.json = true;
  json.statsLine = false;  // nobody sees the screen
  const int status = console.run([&](console::Console& c) {
    auto dungeon = std::make_unique<Dungeon>();
    record = RunPathTime(c, *dungeon, json, baseline);
  });
  if (status != 0) {
    // The report went to the screen nobody sees: its line is the last one.
    std::string frame = console::textFrame(console.screen(), false);
    while (!frame.empty() && frame.back() == '\n') frame.pop_back();
    std::string report = frame.substr(frame.rfind('\n') + 1);
    report.erase(0, report.find_first_not_of(' '));
    console::writeWhole(err, "pathtime: " + report + "\n");
    return status;
  }
  int cause = 0;
  try {
    WriteRunJson(record, [&](std::string_view text) {
      if (cause == 0) cause = console::writeWhole(out, text);
    });
  } catch (const std::bad_alloc&) {
    console::writeWhole(
        err, "pathtime: " + std::string(console::errorText(console::kOutOfMemory)) + "\n");
    return console::kExitFatal;
  }
  if (cause != 0) {
    console::writeWhole(err, console::outputFailureLine("pathtime", cause) + "\n");
    return console::kExitFatal;
  }
  // After the document, which the outliers' warning does not stop.
  for (const std::string& note : console.closingNotes()) {
    console::writeWhole(err, "pathtime: " + note + "\n");
  }
  return status;
}

}  // namespace pathtime
