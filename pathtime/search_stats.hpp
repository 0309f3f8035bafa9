// Statistics of the searches' times on the fine clock, and the line that
// shows them to people.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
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
  double cv = 0.0;  // sd / mean; 0 for a mean of 0
  // The quartiles, each between the two times nearest its place in order
  // ((n - 1) / 4 and 3 (n - 1) / 4 from 0), in proportion.
  double lowerQuartile = 0.0;
  double upperQuartile = 0.0;
  // Times above the upper quartile plus three interquartile ranges.
  std::size_t outliers = 0;
};

// Whether the outliers are so many, over 1 % of the times, that the run
// says so.
bool ManyOutliers(const SearchStatistics& statistics);

// Lines below the statistics line, from column 2, end before column 80: a
// character there wraps the cursor, and a wrap from row 24 scrolls the
// screen.
inline constexpr std::size_t kLowerLineWidth = 78;

// "45 outliers in 3000 searches (1.5%): try --warmup or a quieter machine",
// within kLowerLineWidth columns: where the counts are long, "in 3000
// searches" becomes "of 3000".
std::string OutlierLine(const SearchStatistics& statistics);

// Sorts its own vector: pass one that may go (std::move) to spare a copy.
// REQUIRES: !nanoseconds.empty().
SearchStatistics Summarize(std::vector<std::int64_t> nanoseconds);
// The same of times sorted already. REQUIRES: !sorted.empty(), ascending.
SearchStatistics SummarizeSorted(std::span<const std::int64_t> sorted);

// A time in the unit that suits it, to three significant digits: "850 ns",
// "21.3 us", "1.02 ms", "3.10 s" ("21.3us" without `space`).
std::string DurationText(double nanoseconds, bool space = true);

// "30 searches: min 21.3 us, median 23.0 us, mean 24.1 us, max 41.2 us,
// sd 3.10 us", within kStatsLineWidth columns: where the count is long, the
// blanks before the units go.
inline constexpr std::size_t kStatsLineWidth = 79;
std::string StatisticsLine(const SearchStatistics& statistics);

}  // namespace pathtime
