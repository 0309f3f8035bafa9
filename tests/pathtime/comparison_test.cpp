// The comparison's statistics on samples small enough to check by hand or
// by brute force; tests/pathtime/compare_oracle.py checks them against
// SciPy on many more.
#include "pathtime/comparison.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "pathtime/search_stats.hpp"

namespace pathtime {
namespace {

// Takes its own copy, so the caller's order stays as it was. MannWhitney, RatioOfRank and
// HodgesLehmannRatio get ascending samples in these tests; Compare is also given an unsorted one.
std::vector<std::int64_t> Sorted(std::vector<std::int64_t> times) {
  std::sort(times.begin(), times.end());
  return times;
}

TEST(MannWhitneyTest, GivesUItsTiesCorrectedDeviationAndTheTwoSidedP) {
  // Expected figures from scipy.stats.mannwhitneyu (asymptotic, with the
  // continuity correction) and scipy.stats.tiecorrect.
  struct Case {
    const char* name;
    std::vector<std::int64_t> current, baseline;
    double u, sigma, p;
  };
  // U counts the pairs in which the current time is greater, with a tie as one half. In "ties
  // across both" the 5 beats 3, 2 and 2, the 1 beats nothing and each 3 gets 2.5, so 3 + 0 + 5 =
  // 8. With all times alike sigma is 0, and p must be 1 and not the result of a division by it.
  const Case cases[] = {
      {"disjoint", {1, 2, 3}, {4, 5, 6}, 0.0, 2.29128784747792, 0.08085559837005224},
      {"ties across both", {5, 1, 3, 3}, {3, 2, 2, 8, 9}, 8.0, 3.9965262694272665,
       0.7074180726307056},
      {"equal samples", {10, 20, 30, 40}, {10, 20, 30, 40}, 8.0, 3.3806170189140663, 1.0},
      {"all alike: no spread at all", {7, 7, 7}, {7, 7}, 3.0, 0.0, 1.0},
      {"one each", {1}, {2}, 0.0, 0.5, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MannWhitneyResult result = MannWhitney(Sorted(c.current), Sorted(c.baseline));
    // U is a multiple of one half and exact in a double; sigma and p come from a root and the
    // normal distribution, so they get a tolerance.
    EXPECT_EQ(result.u, c.u);
    EXPECT_NEAR(result.sigma, c.sigma, 1e-12);
    EXPECT_NEAR(result.pValue, c.p, 1e-12);
  }
  // U of one against the other and back add up to every pair.
  const MannWhitneyResult back = MannWhitney(Sorted({3, 2, 2, 8, 9}), Sorted({5, 1, 3, 3}));
  EXPECT_EQ(back.u, 20.0 - 8.0);
}

TEST(CriticalCountTest, IsTheFloorOfHalfThePairsLessTheirNormalMarginAtLeastOne) {
  struct Case {
    std::size_t n, m;
    double sigma;
    std::size_t k;
  };
  // The margin is about 1.96 sigma. For 30 x 30 with sigma 67.64, 450 - 132.57 = 317.43 gives 317.
  // For 1 x 1, 0.5 - 0.98 is below zero, so the count is held at 1, the lowest rank there is.
  const Case cases[] = {
      {10, 10, std::sqrt(100.0 * 21.0 / 12.0), 24},  // 50 - 25.93
      {30, 30, std::sqrt(900.0 * 61.0 / 12.0), 317},
      {30, 30, 0.0, 450},  // no spread: the middle pair
      {1, 1, 0.5, 1},
      {2, 3, 2.0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CriticalCount(c.n, c.m, c.sigma), c.k) << c.n << " x " << c.m;
  }
}

// Every ratio, sorted: what RatioOfRank must find without listing them.
std::vector<double> AllRatios(const std::vector<std::int64_t>& current,
                              const std::vector<std::int64_t>& baseline) {
  std::vector<double> ratios;
  for (const std::int64_t x : current) {
    for (const std::int64_t y : baseline) {
      // Times below 1 count as 1, so zero is never a divisor: 0 against 3 gives 1 / 3. The
      // explicit template argument is needed because x is 64-bit and 1 is an int.
      ratios.push_back(static_cast<double>(std::max<std::int64_t>(x, 1)) /
                       static_cast<double>(std::max<std::int64_t>(y, 1)));
    }
  }
  std::sort(ratios.begin(), ratios.end());
  return ratios;
}

TEST(RatioOfRankTest, FindsEveryRankOfTheSortedRatios) {
  std::mt19937_64 random(31);
  struct Case {
    const char* name;
    std::size_t n, m;
    std::int64_t least, most;
  };
  const Case cases[] = {
      {"one each", 1, 1, 1, 100},
      {"heavy ties", 12, 9, 0, 3},  // zeros too, taken as 1 ns
      {"spread", 17, 23, 1000, 90000},
      {"near alike", 40, 31, 25000, 25100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::uniform_int_distribution<std::int64_t> time(c.least, c.most);
    std::vector<std::int64_t> current(c.n);
    std::vector<std::int64_t> baseline(c.m);
    for (std::int64_t& t : current) t = time(random);
    for (std::int64_t& t : baseline) t = time(random);
    current = Sorted(current);
    baseline = Sorted(baseline);
    const std::vector<double> ratios = AllRatios(current, baseline);
    for (std::size_t rank = 1; rank <= ratios.size(); ++rank) {
      // Ranks start at 1, hence the index less one. Equality is exact, so RatioOfRank must return
      // the very quotient of a pair, not a value close to it.
      ASSERT_EQ(RatioOfRank(current, baseline, rank), ratios[rank - 1]) << "rank " << rank;
    }
  }
}

TEST(HodgesLehmannRatioTest, IsTheMedianRatioBetweenTheKthLeastAndGreatest) {
  // 2 / {1, 4}, 3 / {1, 4}: 0.5 0.75 2 3; the middle two's geometric mean.
  const RatioInterval even = HodgesLehmannRatio(Sorted({2, 3}), Sorted({1, 4}), 1);
  EXPECT_DOUBLE_EQ(even.ratio, std::sqrt(0.75 * 2.0));
  EXPECT_EQ(even.low, 0.5);
  EXPECT_EQ(even.high, 3.0);
  // k counts from both ends of the sorted ratios: with k = 2 the interval runs from the second
  // least, 0.75, to the second greatest, 2.
  const RatioInterval inner = HodgesLehmannRatio(Sorted({2, 3}), Sorted({1, 4}), 2);
  EXPECT_EQ(inner.low, 0.75);
  EXPECT_EQ(inner.high, 2.0);
  // 3 / {1, 2, 4}: 0.75 1.5 3, an odd count: the middle one.
  EXPECT_EQ(HodgesLehmannRatio(Sorted({3}), Sorted({1, 2, 4}), 1).ratio, 1.5);
}

TEST(CompareTest, DoubledBaselineTimesAreFasterByHalfExactly) {
  std::vector<std::int64_t> current;
  for (std::int64_t t = 1000; t <= 30000; t += 1000) current.push_back(t);
  std::vector<std::int64_t> baseline;
  for (const std::int64_t t : current) baseline.push_back(2 * t);
  std::reverse(baseline.begin(), baseline.end());  // unsorted is fine

  // Of the 900 ratios, 30 compare a time with its own double and are exactly 1 / 2; the others
  // split into 435 below and 435 above. Ranks 450 and 451 both fall among the thirty, so the
  // median is exactly 0.5.
  const Comparison faster = Compare(current, baseline);
  EXPECT_EQ(faster.median, 15500.0);
  EXPECT_EQ(faster.baselineMedian, 31000.0);
  // The ratios x / 2y and y / 2x pair off around 1 / 2.
  EXPECT_EQ(faster.ratio.ratio, 0.5);
  EXPECT_LT(faster.ratio.high, 1.0);
  EXPECT_LT(faster.ratio.low, 0.5);
  EXPECT_LT(faster.test.pValue, kSignificance);
  EXPECT_EQ(faster.verdict, Verdict::Faster);

  const Comparison slower = Compare(baseline, current);
  EXPECT_EQ(slower.ratio.ratio, 2.0);
  EXPECT_GT(slower.ratio.low, 1.0);
  EXPECT_EQ(slower.verdict, Verdict::Slower);
  EXPECT_EQ(slower.test.pValue, faster.test.pValue);

  // Against itself a sample has U at exactly its mean, 450, and the continuity correction must not
  // carry p past 1.
  const Comparison same = Compare(current, current);
  EXPECT_EQ(same.ratio.ratio, 1.0);
  EXPECT_EQ(same.test.pValue, 1.0);
  EXPECT_EQ(same.verdict, Verdict::NoDifference);
}

TEST(CompareTest, ASmallDifferenceInNoisyTimesIsNoDifference) {
  // 30 each, the current 2 % slower in the middle of a wide spread.
  std::mt19937_64 random(7);
  // The noise has median 1 and a deviation of 0.3 in the logarithm, far wider than the 2 %. The
  // outcome rests on these very draws: another seed, count or drawing order gives other samples,
  // and the checks below could then fail.
  std::lognormal_distribution<double> noise(0.0, 0.3);
  std::vector<std::int64_t> current;
  std::vector<std::int64_t> baseline;
  for (int k = 0; k < 30; ++k) {
    current.push_back(std::llround(25500.0 * noise(random)));
    baseline.push_back(std::llround(25000.0 * noise(random)));
  }
  const Comparison c = Compare(current, baseline);
  EXPECT_GE(c.test.pValue, kSignificance);
  EXPECT_LT(c.ratio.low, 1.0);
  EXPECT_GT(c.ratio.high, 1.0);
  EXPECT_EQ(c.verdict, Verdict::NoDifference);
}

TEST(ComparisonLineTest, GivesRatioIntervalPAndVerdictWithinTheLine) {
  struct Case {
    const char* name;
    std::string baselineName;
    double ratio, low, high, p;
    Verdict verdict;
    bool sameWork;
    std::string line;
  };
  // Ratios lose decimals as they grow: two from 0.1 up, one from 10, none from 100, so 9.9951
  // shows as 10.0 and 123.4 as 123. Smaller ones get more, as 0.009876 shows as 0.0099. In the
  // last case all but the name takes 54 of the 78 columns, which leaves 24: three dots and the
  // name's last 21 characters.
  const Case cases[] = {
      {"faster", "base.json", 0.8712, 0.8449, 0.9004, 0.0002, Verdict::Faster, true,
       "vs base.json: 0.87x (0.84-0.90), p<0.001, faster"},
      {"no difference", "a.json", 1.004, 0.987, 1.021, 0.6234, Verdict::NoDifference, true,
       "vs a.json: 1.00x (0.99-1.02), p=0.623, no difference"},
      {"a p that would round up to 0.05", "a.json", 1.21, 1.01, 1.43, 0.04996, Verdict::Slower,
       true, "vs a.json: 1.21x (1.01-1.43), p<0.05, slower"},
      {"p just at 0.05", "a.json", 1.2, 0.99, 1.4, 0.05, Verdict::NoDifference, true,
       "vs a.json: 1.20x (0.99-1.40), p=0.050, no difference"},
      {"far apart, another dungeon", "debug.json", 12.345, 9.9951, 123.4, 0.001,
       Verdict::Slower, false, "vs debug.json: 12.3x (10.0-123), p=0.001, slower, other dungeon"},
      {"far below", "b.json", 0.04321, 0.009876, 0.0996, 1e-9, Verdict::Faster, true,
       "vs b.json: 0.043x (0.0099-0.100), p<0.001, faster"},
      {"a name that just fits", "runs/2027/release-1.json", 0.5, 0.49, 0.51, 1e-30, Verdict::Faster,
       false,  // 78 columns exactly
       "vs runs/2027/release-1.json: 0.50x (0.49-0.51), p<0.001, faster, other dungeon"},
      {"a long name keeps its end", "/home/somebody/measurements/2027/january/release-build.json",
       0.5, 0.49, 0.51, 1e-30, Verdict::Faster, false,
       // 78 columns exactly.
       "vs ...ry/release-build.json: 0.50x (0.49-0.51), p<0.001, faster, other dungeon"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Comparison comparison;
    comparison.ratio.ratio = c.ratio;
    comparison.ratio.low = c.low;
    comparison.ratio.high = c.high;
    comparison.test.pValue = c.p;
    comparison.verdict = c.verdict;
    const std::string line = ComparisonLine(c.baselineName, comparison, c.sameWork);
    EXPECT_EQ(line, c.line);
    // size() counts bytes, which equals columns here because the names are plain ASCII.
    EXPECT_LE(line.size(), kLowerLineWidth);
  }
}

}  // namespace
}  // namespace pathtime
