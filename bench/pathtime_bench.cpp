// The path search with and without its screen writes, and the whole program
// in a pseudo-terminal.
//
// Target: the screen writes (one cursor move and one character per labelled
// cell) add at most 25 % to a search.
//
// BM_PathSearchAsJsonTimesIt reports the per-search time as --json and
// --stats measure it, beside the loops' own figures.
//
// Target: --compare adds under 5 % to a --repeat=1000 run's wall time
// (BM_CompareAddsToARunOfAThousandRepetitions, its added_percent).

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "console/console.hpp"
#include "console/memory_io.hpp"
#include "console/screen/renderer.hpp"
#include "pathtime/baseline.hpp"
#include "pathtime/comparison.hpp"
#include "pathtime/dungeon.hpp"
#include "pathtime/main_flow.hpp"
#include "pathtime/path_search.hpp"
#include "pathtime/run_json.hpp"
#include "pathtime/search_stats.hpp"
#include "tests/support/pseudo_terminal.hpp"

namespace {

using pathtime::DistanceMap;
using pathtime::Dungeon;

// The same flood, the writes only counted: a plain sink, so the baseline
// pays for nothing the screen writes do not (a DoNotOptimize on every write
// made it slower than the screen itself).
struct CountingSink {
  void moveCursor(int, int) {}
  void printChar(std::uint8_t) { ++writes; }
  int writes = 0;
};

// One fixed dungeon; start 0 is the first start cell its generator draws
// (a corridor), start 1 the middle of the room, whose door opens onto more
// floor within reach.
struct Fixture {
  Fixture() {
    console::Random random(123456);
    pathtime::GenerateDungeon(*dungeon, random);
    starts[0] = pathtime::PickStartCell(*dungeon, random);
    starts[1] = {2 * dungeon->roomLeft + 2 + dungeon->roomWidth,
                 2 * dungeon->roomTop + 2 + dungeon->roomHeight};
  }
  std::unique_ptr<Dungeon> dungeon = std::make_unique<Dungeon>();
  std::pair<int, int> starts[2];
  std::pair<int, int> start;
  std::unique_ptr<DistanceMap> distance = std::make_unique<DistanceMap>();
  console::Console console{"PATHTIME",
                           std::make_unique<console::LineScript>(std::vector<std::string>{}),
                           std::make_unique<console::FrameRecorder>()};
};

Fixture& Shared(const benchmark::State& state) {
  static Fixture fixture;
  fixture.start = fixture.starts[state.range(0)];
  return fixture;
}

template <class Sink>
void Search(Fixture& f, Sink& sink) {
  pathtime::PathSearchFrom(*f.dungeon, f.start.first, f.start.second, sink, *f.distance);
  benchmark::DoNotOptimize(f.distance->cell);
}

void BM_PathSearchWithScreenWrites(benchmark::State& state) {
  Fixture& f = Shared(state);
  for (auto _ : state) Search(f, f.console);
}
BENCHMARK(BM_PathSearchWithScreenWrites)->Arg(0)->Arg(1);

void BM_PathSearchWithoutScreenWrites(benchmark::State& state) {
  Fixture& f = Shared(state);
  CountingSink sink;
  for (auto _ : state) Search(f, sink);
  benchmark::DoNotOptimize(sink.writes);
}
BENCHMARK(BM_PathSearchWithoutScreenWrites)->Arg(0)->Arg(1);

// Both kinds in alternating batches, so the ratio is taken under the same
// conditions; the counters are ns per search and the percentage added.
void BM_ScreenWriteOverhead(benchmark::State& state) {
  Fixture& f = Shared(state);
  CountingSink sink;
  constexpr int kBatch = 64;
  std::chrono::nanoseconds with{0}, without{0};
  std::int64_t searches = 0;
  // Each kind goes first in every other round, so neither gains from the
  // caches the other warmed.
  bool withFirst = true;
  for (auto _ : state) {
    auto batch = [&](bool writes) {
      const auto t0 = std::chrono::steady_clock::now();
      for (int k = 0; k < kBatch; ++k) {
        if (writes) {
          Search(f, f.console);
        } else {
          Search(f, sink);
        }
      }
      (writes ? with : without) += std::chrono::steady_clock::now() - t0;
    };
    batch(withFirst);
    batch(!withFirst);
    withFirst = !withFirst;
    searches += kBatch;
  }
  benchmark::DoNotOptimize(sink.writes);
  const double withNs = static_cast<double>(with.count()) / static_cast<double>(searches);
  const double withoutNs = static_cast<double>(without.count()) / static_cast<double>(searches);
  state.counters["with_writes_ns"] = withNs;
  state.counters["without_writes_ns"] = withoutNs;
  state.counters["ratio"] = withNs / withoutNs;
  state.counters["added_percent"] = 100.0 * (withNs / withoutNs - 1.0);
  CountingSink counter;
  Search(f, counter);
  state.counters["cells_labelled"] = counter.writes;
}
BENCHMARK(BM_ScreenWriteOverhead)->Arg(0)->Arg(1);

// A real run's frames: the dungeon drawn and sent, then the 30 searches,
// each followed by the frame that brings a terminal up to date (as a busy
// frame would). The counters give the renderer's time and bytes per frame;
// the benchmark's time is a whole run of 30 searches and 30 frames.
void BM_ThirtySearchesAsFrames(benchmark::State& state) {
  console::Console console{"PATHTIME",
                           std::make_unique<console::LineScript>(std::vector<std::string>{}),
                           std::make_unique<console::FrameRecorder>()};
  auto dungeon = std::make_unique<Dungeon>();
  console.seedRandom(123456);
  pathtime::GenerateDungeon(*dungeon, console.random());
  const console::Random afterDungeon = console.random();
  console::Renderer renderer;
  std::string frame = renderer.start();
  std::chrono::nanoseconds rendering{0};
  std::int64_t frames = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    console.clearScreen();
    console.setColor(8);
    pathtime::DrawDungeon(*dungeon, console);
    console.random() = afterDungeon;
    frame.clear();
    renderer.render(console.screen(), console::TerminalSize{}, frame);
    for (int search = 1; search <= pathtime::kSearches; ++search) {
      pathtime::PathSearch(*dungeon, console);
      frame.clear();
      const auto t0 = std::chrono::steady_clock::now();
      renderer.render(console.screen(), console::TerminalSize{}, frame);
      rendering += std::chrono::steady_clock::now() - t0;
      bytes += frame.size();
      ++frames;
      benchmark::DoNotOptimize(frame.data());
    }
  }
  state.counters["render_ns_per_frame"] =
      static_cast<double>(rendering.count()) / static_cast<double>(frames);
  state.counters["bytes_per_frame"] = static_cast<double>(bytes) / static_cast<double>(frames);
}
BENCHMARK(BM_ThirtySearchesAsFrames)->Unit(benchmark::kMicrosecond);

// The program's own run as --json makes it: a fixed seed, no input, an
// in-memory screen.
struct JsonRun {
  explicit JsonRun(int repetitions) {
    options.seed = 43200.5f;
    options.repetitions = repetitions;
    options.json = true;
  }
  pathtime::RunRecord operator()() { return pathtime::RunPathTime(console, *dungeon, options); }

  console::Console console{"pathtime",
                           std::make_unique<console::LineScript>(std::vector<std::string>{}),
                           std::make_unique<console::NoOutput>()};
  std::unique_ptr<Dungeon> dungeon = std::make_unique<Dungeon>();
  pathtime::RunOptions options;
};

// The program's own run as --json makes it (a fixed seed, an in-memory
// screen, each search alone on the monotonic clock), ten repetitions an
// iteration. The time shown is the mean of one search as the program
// measured it; the counters give its median and spread over all of them.
void BM_PathSearchAsJsonTimesIt(benchmark::State& state) {
  JsonRun program(10);
  std::vector<std::int64_t> times;
  for (auto _ : state) {
    const pathtime::RunRecord record = program();
    std::int64_t sum = 0;
    for (const pathtime::TimedSearch& search : record.searches) {
      sum += search.nanoseconds;
      times.push_back(search.nanoseconds);
    }
    state.SetIterationTime(static_cast<double>(sum) / static_cast<double>(record.searches.size()) *
                           1e-9);
  }
  const pathtime::SearchStatistics s = pathtime::Summarize(times);
  state.counters["searches"] = static_cast<double>(s.count);
  state.counters["median_ns"] = s.median;
  state.counters["min_ns"] = static_cast<double>(s.min);
  state.counters["sd_ns"] = s.sd;
}
// A fixed count: an iteration takes 300 searches' time but counts one
// search's, so a time limit would run it for minutes.
BENCHMARK(BM_PathSearchAsJsonTimesIt)
    ->UseManualTime()
    ->Iterations(50)
    ->Unit(benchmark::kMicrosecond);

// What --compare adds to a --repeat=1000 run (30000 searches) against a
// baseline of another such run, as a share of the run's own wall time (the
// run as --json makes it): reading the baseline's document and the
// comparison itself. Target: under 5 %.
void BM_CompareAddsToARunOfAThousandRepetitions(benchmark::State& state) {
  JsonRun program(1000);
  std::string document;
  pathtime::WriteRunJson(program(), [&](std::string_view piece) { document += piece; });
  using Clock = std::chrono::steady_clock;
  Clock::duration run{}, reading{}, comparing{};
  std::size_t searches = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const pathtime::RunRecord record = program();
    const auto t1 = Clock::now();
    const auto read = pathtime::ParseBaseline(document, "base.json");
    const auto* baseline = std::get_if<pathtime::Baseline>(&read);
    if (baseline == nullptr) {
      state.SkipWithError(("no baseline: " + std::get<std::string>(read)).c_str());
      return;
    }
    const auto t2 = Clock::now();
    // What the run adds for a baseline: the run sorts its own times for
    // its statistics in any case.
    std::vector<std::int64_t> times;
    times.reserve(record.searches.size());
    for (const pathtime::TimedSearch& search : record.searches) times.push_back(search.nanoseconds);
    std::sort(times.begin(), times.end());
    const auto t2sorted = Clock::now();
    benchmark::DoNotOptimize(pathtime::SameWork(*baseline, record));
    std::vector<std::int64_t> baselineTimes = baseline->nanoseconds;
    std::sort(baselineTimes.begin(), baselineTimes.end());
    const pathtime::Comparison comparison = pathtime::CompareSorted(times, baselineTimes);
    benchmark::DoNotOptimize(comparison.ratio.ratio);
    const auto t3 = Clock::now();
    run += t1 - t0;
    reading += t2 - t1;
    comparing += t3 - t2sorted;
    searches = record.searches.size() + baseline->nanoseconds.size();
  }
  const auto ms = [&](Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count() /
           static_cast<double>(state.iterations());
  };
  state.counters["searches_compared"] = static_cast<double>(searches);
  state.counters["run_ms"] = ms(run);
  state.counters["read_ms"] = ms(reading);
  state.counters["compare_ms"] = ms(comparing);
  state.counters["added_percent"] = 100.0 * (ms(reading) + ms(comparing)) / ms(run);
}
BENCHMARK(BM_CompareAddsToARunOfAThousandRepetitions)->Iterations(3)->Unit(benchmark::kMillisecond);

// The comparison alone, on two samples of 30000 times spread as a busy
// machine spreads them.
void BM_CompareThirtyThousandTimes(benchmark::State& state) {
  std::mt19937_64 random(2027);
  std::lognormal_distribution<double> spread(std::log(25000.0), 0.3);
  std::vector<std::int64_t> current(30000);
  std::vector<std::int64_t> baseline(30000);
  for (std::int64_t& t : current) t = std::llround(spread(random));
  for (std::int64_t& t : baseline) t = std::llround(spread(random) * 1.02);
  for (auto _ : state) {
    const pathtime::Comparison comparison = pathtime::Compare(current, baseline);
    benchmark::DoNotOptimize(comparison.ratio.ratio);
  }
}
BENCHMARK(BM_CompareThirtyThousandTimes)->Unit(benchmark::kMillisecond);

// Runs the program on a fresh 80 x 25 pseudo-terminal and drains everything
// it draws until the terminal closes. False if it could not be run.
bool RunInPseudoTerminal(const std::string& program, int& status) {
  test_support::PseudoTerminal terminal;
  if (!terminal.start(test_support::Launch(program))) return false;
  // Give up on a program that hangs.
  if (!terminal.readToEnd(20000)) terminal.kill();
  status = terminal.reap().value_or(-1);
  return true;
}

void BM_WholeProgramInPseudoTerminal(benchmark::State& state) {
  const std::string program = std::string(SPT_BIN_DIR) + "/pathtime";
  if (access(program.c_str(), X_OK) != 0) {
    state.SkipWithError("pathtime is not built");
    return;
  }
  for (auto _ : state) {
    int status = 0;
    if (!RunInPseudoTerminal(program, status)) {
      state.SkipWithError("no pseudo-terminal");
      return;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("pathtime did not exit with status 0");
      return;
    }
  }
}
BENCHMARK(BM_WholeProgramInPseudoTerminal)
    ->UseRealTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
