/*
 * Checks the summary of a list of search times and the texts made from such a summary, mostly with
 * tables of cases run in a loop. Summarize gets raw times in nanoseconds, while the tests of the
 * outlier and statistics lines fill a SearchStatistics by hand, so that a failure there points to
 * the wording and not to the arithmetic. Where a line has limited room on the screen, its length
 * is held against the width constant too.
 */
#include "pathtime/search_stats.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pathtime {
namespace {

TEST(SummarizeTest, GivesMinMedianMeanMaxAndTheSampleDeviationExactly) {
  struct Case {
    const char* name;
    std::vector<std::int64_t> times;
    std::int64_t min, max;
    double median, mean, sd;
  };
  // An even count takes the middle two after sorting: 10 21 30 40 gives (21 + 30) / 2 = 25.5,
  // while the mean is 101 / 4 = 25.25.
  const Case cases[] = {
      {"odd count, unsorted", {5000, 1000, 3000}, 1000, 5000, 3000.0, 3000.0, 2000.0},
      // Deviations 3 -3 -1 1 from 4: squares 20, over n - 1 = 3.
      {"even count: the mean of the middle two", {7, 1, 3, 5}, 1, 7, 4.0, 4.0, 2.5819888974716112},
      {"even count with a half", {30, 10, 21, 40}, 10, 40, 25.5, 25.25, 12.789970028633114},
      {"one time has no spread", {42}, 42, 42, 42.0, 42.0, 0.0},
      {"all alike", {9, 9, 9, 9, 9}, 9, 9, 9.0, 9.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SearchStatistics s = Summarize(c.times);
    EXPECT_EQ(s.count, c.times.size());
    EXPECT_EQ(s.min, c.min);
    EXPECT_EQ(s.max, c.max);
    EXPECT_EQ(s.median, c.median);
    EXPECT_EQ(s.mean, c.mean);
    // The deviation passes through a square root, so a few units in the last place are allowed;
    // the figures above must match exactly.
    EXPECT_DOUBLE_EQ(s.sd, c.sd);
  }
}

TEST(SummarizeTest, GivesTheQuartilesInProportionTheOutliersAndTheVariation) {
  // Expected figures from numpy.percentile (its default, linear) and the
  // sample deviation over the mean.
  struct Case {
    const char* name;
    std::vector<std::int64_t> times;
    double lowerQuartile, upperQuartile;
    std::size_t outliers;
    double cv;
  };
  // A quartile lies at a quarter or three quarters of n - 1 and is interpolated: in 10 21 30 40
  // the lower one is at 0.75, so 10 + 0.75 x 11 = 18.25, the upper at 2.25, so 30 + 0.25 x 10 =
  // 32.5.
  const Case cases[] = {
      {"on order statistics", {5000, 1000, 3000}, 2000.0, 4000.0, 0, 0.6666666666666666},
      {"between them", {30, 10, 21, 40}, 18.25, 32.5, 0, 0.5065334664805193},
      {"one time", {42}, 42.0, 42.0, 0, 0.0},
      {"a far one", {10, 10, 10, 10, 11, 12, 13, 14, 15, 16, 100}, 10.0, 14.5, 1,
       1.3235429476818756},
      // 12 + 3 x 2: a time at the limit is no outlier, one above it is.
      {"at the limit", {10, 10, 10, 11, 11, 11, 12, 18, 19}, 10.0, 12.0, 1, 0.2815686969860979},
      {"all alike", {9, 9, 9, 9}, 9.0, 9.0, 0, 0.0},
      {"zeros", {0, 0, 0}, 0.0, 0.0, 0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SearchStatistics s = Summarize(c.times);
    EXPECT_EQ(s.lowerQuartile, c.lowerQuartile);
    EXPECT_EQ(s.upperQuartile, c.upperQuartile);
    EXPECT_EQ(s.outliers, c.outliers);
    // Three zeros have a mean of 0, where a plain division would give NaN; the table expects 0.
    EXPECT_DOUBLE_EQ(s.cv, c.cv);
  }
}

TEST(OutlierLineTest, SaysSoOnlyOverOnePercentInOneLine) {
  struct Case {
    std::size_t outliers, count;
    bool many;
    const char* line;
  };
  // 1 of 80 is 1.25 %, written as 1.3, so the half goes up, and a single outlier gets the
  // singular.
  const Case cases[] = {
      {45, 3000, true, "45 outliers in 3000 searches (1.5%): try --warmup or a quieter machine"},
      {2, 30, true, "2 outliers in 30 searches (6.7%): try --warmup or a quieter machine"},
      {1, 80, true, "1 outlier in 80 searches (1.3%): try --warmup or a quieter machine"},
      {3, 300, false, nullptr},  // 1 % exactly
      {0, 30, false, nullptr},
      {30000, 3000000, false, nullptr},
      {300000, 3000000, true,
       "300000 outliers in 3000000 searches (10.0%): try --warmup or a quieter machine"},
      // Too long with "searches".
      {3000000, 3000000, true,
       "3000000 outliers of 3000000 (100.0%): try --warmup or a quieter machine"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.outliers) + " of " + std::to_string(c.count));
    SearchStatistics s;
    s.outliers = c.outliers;
    s.count = c.count;
    EXPECT_EQ(ManyOutliers(s), c.many);
    if (c.line != nullptr) {
      EXPECT_EQ(OutlierLine(s), c.line);
      EXPECT_LE(OutlierLine(s).size(), kLowerLineWidth);
    }
  }
}

TEST(DurationTextTest, ChoosesTheUnitAndKeepsThreeSignificantDigits) {
  struct Case {
    double nanoseconds;
    const char* text;
  };
  // The decimals follow the rounded value: 9.996 us would need a fourth digit as 10.00, so it
  // becomes 10.0, and 99.96 us becomes 100.
  const Case cases[] = {
      {0.0, "0 ns"},          {0.5, "0.50 ns"},    {12.345, "12.3 ns"},  {850.0, "850 ns"},
      {999.4, "999 ns"},      {999.6, "1.00 us"},  // rounds up into the next unit
      {3100.0, "3.10 us"},    {9996.0, "10.0 us"}, {21340.0, "21.3 us"}, {99960.0, "100 us"},
      {1.02e6, "1.02 ms"},    {3.1e9, "3.10 s"},   {5e12, "5000 s"},  // no unit beyond seconds
      {-21300.0, "-21.3 us"},
  };
  for (const Case& c : cases) EXPECT_EQ(DurationText(c.nanoseconds), c.text) << c.nanoseconds;
  EXPECT_EQ(DurationText(21340.0, false), "21.3us");
}

TEST(StatisticsLineTest, FitsRowTwentyThreeFromColumnTwo) {
  SearchStatistics s;
  s.count = 30;
  s.min = 21300;
  s.median = 23000;
  s.mean = 24100;
  s.max = 41200;
  s.sd = 3100;
  EXPECT_EQ(StatisticsLine(s),
            "30 searches: min 21.3 us, median 23.0 us, mean 24.1 us, max 41.2 us, sd 3.10 us");

  // Every figure as wide as it gets: the blanks before the units make way
  // for a long count.
  s.min = 99900;
  s.median = 99900;
  s.mean = 99900;
  s.max = 99900;
  s.sd = 99900;
  EXPECT_EQ(StatisticsLine(s).size(), kStatsLineWidth);
  EXPECT_NE(StatisticsLine(s).find("min 99.9 us,"), std::string::npos);
  // Seven digits are five more than in 30, and five blanks before the units go, so the length
  // stays the same.
  s.count = 3000000;
  EXPECT_EQ(StatisticsLine(s),
            "3000000 searches: min 99.9us, median 99.9us, mean 99.9us, max 99.9us, sd 99.9us");
  EXPECT_LE(StatisticsLine(s).size(), kStatsLineWidth);
}

}  // namespace
}  // namespace pathtime
