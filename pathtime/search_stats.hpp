// Statistics of the searches' times on the fine clock, and the line that
// shows them to people.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pathtime {

struct SearchStatistics {
  std::size_t count = 0;
  std::int64_t min = 0;  // nanoseconds, as all of them
  std::int64_t max = 0;
  double median = 0.0;  // the mean of the middle two for an even count
  double mean = 0.0;
  double sd = 0.0;  // the sample standard deviation (n - 1); 0 for one time
};

// Sorts its own vector: pass one that may go (std::move) to spare a copy.
// REQUIRES: !nanoseconds.empty().
SearchStatistics Summarize(std::vector<std::int64_t> nanoseconds);

// A time in the unit that suits it, to three significant digits: "850 ns",
// "21.3 us", "1.02 ms", "3.10 s" ("21.3us" without `space`).
std::string DurationText(double nanoseconds, bool space = true);

// "30 searches: min 21.3 us, median 23.0 us, mean 24.1 us, max 41.2 us,
// sd 3.10 us", within kStatsLineWidth columns: where the count is long, the
// blanks before the units go.
inline constexpr std::size_t kStatsLineWidth = 79;
std::string StatisticsLine(const SearchStatistics& statistics);

}  // namespace pathtime
