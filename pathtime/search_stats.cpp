/*
 * Reduces a run's times to summary figures and words them for the screen. Everything rests on
 * ascending order: Summarize sorts and passes on to SummarizeSorted, which reads the extremes,
 * median and quartiles by position and counts outliers with a binary search. The line builders
 * then fit those figures into fixed widths, trying a longer wording first and a shorter one when
 * it does not fit.
 */
#include "pathtime/search_stats.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace pathtime {

SearchStatistics Summarize(std::vector<std::int64_t> nanoseconds) {
  std::sort(nanoseconds.begin(), nanoseconds.end());
  return SummarizeSorted(nanoseconds);
}

SearchStatistics SummarizeSorted(std::span<const std::int64_t> sorted) {
  SearchStatistics s;
  s.count = sorted.size();
  s.min = sorted.front();
  s.max = sorted.back();
  const std::size_t middle = s.count / 2;
  s.median =
      s.count % 2 == 1
          ? static_cast<double>(sorted[middle])
          : (static_cast<double>(sorted[middle - 1]) + static_cast<double>(sorted[middle])) / 2.0;
  // Sums of whole nanoseconds stay exact far beyond any run's length.
  std::int64_t sum = 0;
  for (const std::int64_t t : sorted) sum += t;
  s.mean = static_cast<double>(sum) / static_cast<double>(s.count);
  // A single time would divide by zero here, so its deviation stays 0.
  if (s.count > 1) {
    double squares = 0.0;
    for (const std::int64_t t : sorted) {
      const double deviation = static_cast<double>(t) - s.mean;
      squares += deviation * deviation;
    }
    s.sd = std::sqrt(squares / static_cast<double>(s.count - 1));
  }
  if (s.mean > 0.0) s.cv = s.sd / s.mean;
  // For 30 times the lower quartile's place is 29 / 4, so below is 7 and fraction 0.25: a quarter
  // of the way from sorted[7] to sorted[8]. Returning early on a whole place also keeps a single
  // time from reading past the end.
  const auto quantile = [&sorted](std::size_t quarters) {
    // The place in order, (n - 1) * quarters / 4, as a whole and a fraction.
    const std::size_t scaled = (sorted.size() - 1) * quarters;
    const std::size_t below = scaled / 4;
    const double fraction = static_cast<double>(scaled % 4) / 4.0;
    const auto lower = static_cast<double>(sorted[below]);
    if (fraction == 0.0) return lower;
    return lower + fraction * (static_cast<double>(sorted[below + 1]) - lower);
  };
  s.lowerQuartile = quantile(1);
  s.upperQuartile = quantile(3);
  const double limit = s.upperQuartile + 3.0 * (s.upperQuartile - s.lowerQuartile);
  // The first time strictly above the limit starts the outliers, so times equal to it do not
  // count. With all times equal the limit is that time and there are none.
  s.outliers = static_cast<std::size_t>(
      sorted.end() -
      std::upper_bound(sorted.begin(), sorted.end(), limit, [](double bound, std::int64_t t) {
        return bound < static_cast<double>(t);
      }));
  return s;
}

// Whole-number arithmetic makes the bound exact: 1 outlier in 100 is not many, 1 in 99 is.
bool ManyOutliers(const SearchStatistics& s) { return s.outliers * 100 > s.count; }

// Adding half the divisor rounds the share: 45 of 3000 gives (90000 + 3000) / 6000 = 15 tenths,
// shown as 1.5%.
std::string OutlierLine(const SearchStatistics& s) {
  // The share in tenths of a percent, rounded.
  const std::size_t tenths = (s.outliers * 2000 + s.count) / (2 * s.count);
  const std::string share = " (" + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) +
                            "%): try --warmup or a quieter machine";
  const std::string outliers =
      std::to_string(s.outliers) + (s.outliers == 1 ? " outlier" : " outliers");
  std::string line = outliers + " in " + std::to_string(s.count) + " searches" + share;
  if (line.size() > kLowerLineWidth) line = outliers + " of " + std::to_string(s.count) + share;
  return line;
}

// Tries the units from nanoseconds up and stops at the first whose rounded value is below 1000;
// seconds, the last, take whatever remains.
std::string DurationText(double nanoseconds, bool space) {
  if (nanoseconds < 0) return "-" + DurationText(-nanoseconds, space);
  struct Unit {
    double scale;
    std::string_view name;
  };
  static constexpr std::array<Unit, 4> kUnits{{{1.0, "ns"}, {1e3, "us"}, {1e6, "ms"}, {1e9, "s"}}};
  const std::string_view gap = space ? " " : "";
  for (std::size_t u = 0;; ++u) {
    const double value = nanoseconds / kUnits[u].scale;
    const bool last = u + 1 == kUnits.size();
    if (value == 0.0) return "0" + std::string(gap) + std::string(kUnits[u].name);
    // Three significant digits; what rounds up to 1000 is 1.00 of the next unit.
    const int decimals = value >= 99.95 ? 0 : value >= 9.995 ? 1 : 2;
    // The number of decimals is chosen by the value after rounding: 9.996 would become 10.00 with
    // two decimals, four digits, so it gets one and reads 10.0.
    const long long scaled = std::llround(value * (decimals == 0   ? 1.0
                                                   : decimals == 1 ? 10.0
                                                                   : 100.0));
    // 999600 ns is 999.6 us, which rounds to 1000, so the loop goes on to 0.9996 ms and prints
    // "1.00 ms".
    if (decimals == 0 && scaled >= 1000 && !last) continue;
    std::string digits = std::to_string(scaled);
    if (decimals > 0) {
      // Below one nanosecond the digits are too few to hold the point: 0.05 scales to "5", is
      // padded to "005" and reads "0.05".
      if (digits.size() <= static_cast<std::size_t>(decimals)) {
        digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
      }
      digits.insert(digits.size() - static_cast<std::size_t>(decimals), ".");
    }
    return digits + std::string(gap) + std::string(kUnits[u].name);
  }
}

std::string StatisticsLine(const SearchStatistics& s) {
  std::string line;
  // The narrow form is tried only when the spaced one is over the width, and it is returned
  // whatever its length.
  for (const bool space : {true, false}) {
    line = std::to_string(s.count) + " searches: min " +
           DurationText(static_cast<double>(s.min), space) + ", median " +
           DurationText(s.median, space) + ", mean " + DurationText(s.mean, space) + ", max " +
           DurationText(static_cast<double>(s.max), space) + ", sd " + DurationText(s.sd, space);
    if (line.size() <= kStatsLineWidth) break;
  }
  return line;
}

}  // namespace pathtime
