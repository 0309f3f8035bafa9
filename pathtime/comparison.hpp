// Whether one run's search times are faster than a baseline's, and by how
// much: the Mann-Whitney U test and the Hodges-Lehmann ratio with its
// distribution-free 95 % interval. Pure: times in, figures out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pathtime {

// The two-sided Mann-Whitney U test of `current` against `baseline`, by
// the normal approximation with the ties correction and the continuity
// correction.
struct MannWhitneyResult {
  double u = 0.0;      // pairs where current is the greater, ties counted half
  double sigma = 0.0;  // U's standard deviation under no difference, ties corrected
  double pValue = 1.0;
};
// REQUIRES: both sorted ascending, neither empty.
MannWhitneyResult MannWhitney(std::span<const std::int64_t> current,
                              std::span<const std::int64_t> baseline);

// The Hodges-Lehmann shift of the log times, as a ratio: the median of
// every current / baseline ratio, and the interval from the k-th least to
// the k-th greatest of them, k from U's critical value.
struct RatioInterval {
  double ratio = 1.0;
  double low = 1.0;
  double high = 1.0;
  std::size_t k = 1;
};
// The k of the 95 % interval for samples of n and m with U's standard
// deviation `sigma`: floor(nm / 2 - 1.96 sigma), at least 1.
std::size_t CriticalCount(std::size_t n, std::size_t m, double sigma);
// REQUIRES: both sorted ascending, neither empty; 1 <= k <= n * m.
// Times below 1 ns are taken as 1 ns, so every ratio is finite.
RatioInterval HodgesLehmannRatio(std::span<const std::int64_t> current,
                                 std::span<const std::int64_t> baseline, std::size_t k);
// The `rank`-th least (from 1) of the n * m ratios current / baseline, as
// HodgesLehmannRatio takes them. REQUIRES: as HodgesLehmannRatio's, with
// 1 <= rank <= n * m.
double RatioOfRank(std::span<const std::int64_t> current, std::span<const std::int64_t> baseline,
                   std::size_t rank);

enum class Verdict { Faster, Slower, NoDifference };
std::string_view VerdictText(Verdict verdict);

inline constexpr double kSignificance = 0.05;

struct Comparison {
  double median = 0.0;  // of current, in nanoseconds
  double baselineMedian = 0.0;
  MannWhitneyResult test;
  RatioInterval ratio;
  // faster or slower when p < 0.05 and the interval leaves out 1.
  Verdict verdict = Verdict::NoDifference;
};

// Sorts its own vectors: pass ones that may go (std::move).
// REQUIRES: neither empty.
Comparison Compare(std::vector<std::int64_t> current, std::vector<std::int64_t> baseline);
// The same of times sorted already. REQUIRES: neither empty, both ascending.
Comparison CompareSorted(std::span<const std::int64_t> current,
                         std::span<const std::int64_t> baseline);

// "vs base.json: 0.87x (0.84-0.90), p<0.001, faster", with ", other
// dungeon" when the runs did not do the same work; within kLowerLineWidth
// columns, the name shortened from its start where it must be.
std::string ComparisonLine(std::string_view baselineName, const Comparison& comparison,
                           bool sameWork);

}  // namespace pathtime
