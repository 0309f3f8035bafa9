/*
 * Checks rounding of doubles to the nearest integral value with ties going to the even neighbour,
 * the 16-bit and 32-bit integer stores built on that rule, and floor. Tables of inputs and results
 * drive the checks. The store tables go through one shared helper, which runs a fatal and a quiet
 * conversion on the same input and requires them to agree on what overflows.
 */
#include "console/text/rounding.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <optional>

#include "console/core/errors.hpp"

#include "tests/console/test_support.hpp"

namespace console {
namespace {

using namespace test_support;

TEST(RoundingTest, HalfGoesToTheEvenNeighbour) {
  struct Case {
    double x;
    int expected;
  };
  const Case cases[] = {
      {0.5, 0},
      {1.5, 2},
      {2.5, 2},
      {3.5, 4},
      {-0.5, 0},
      {-1.5, -2},
      {-2.5, -2},
      {12.5, 12},
      {13.5, 14},
      {static_cast<double>(12.50000001f), 12},  // the float is exactly 12.5
      {12.50000001, 13},                        // the double is not
      {2.4999, 2},
      {2.7, 3},
      {-3.7, -4},
      {-0.4, 0},
      {0.49999999999999994, 0},  // adding 0.5 first would give 1
      {32766.5, 32766},
      {-32767.5, -32768},
  };
  for (const Case& c : cases) {
    // Default stream precision would print 12.50000001 as 12.5, so 17 digits keep failing rows
    // distinguishable.
    SCOPED_TRACE(testing::Message() << std::setprecision(17) << c.x);
    // Negative zero compares equal to zero, so the -0.5 and -0.4 rows do not pin down the sign of
    // the result.
    EXPECT_EQ(roundHalfEven(c.x), static_cast<double>(c.expected));
    EXPECT_EQ(roundToInteger(c.x), c.expected);
    EXPECT_EQ(roundToLong(c.x), c.expected);
  }
}

TEST(RoundingTest, LargeAndSpecialValuesPassThroughRoundHalfEven) {
  // This is 2^52 + 1, where doubles are 1 apart. Adding 0.5 would itself tie and land on the even
  // 4503599627370498.
  EXPECT_EQ(roundHalfEven(4503599627370497.0), 4503599627370497.0);
  EXPECT_EQ(roundHalfEven(-1e300), -1e300);
  EXPECT_TRUE(std::isinf(roundHalfEven(std::numeric_limits<double>::infinity())));
  EXPECT_TRUE(std::isnan(roundHalfEven(std::numeric_limits<double>::quiet_NaN())));
}

// Each case through both forms of a store: the fatal one and the quiet one.
template <typename Int>
struct StoreCase {
  double x;
  bool overflows;
  // Read only when overflows is false; overflow rows just hold 0 here.
  Int expected;
};

template <typename Int, std::size_t N, typename Fatal, typename Quiet>
void expectStores(const StoreCase<Int> (&cases)[N], Fatal fatal, Quiet quiet) {
  for (const StoreCase<Int>& c : cases) {
    SCOPED_TRACE(c.x);
    Int result = 0;
    // The lambda writes result by reference, so it keeps its initial 0 if the conversion raises
    // the error before assigning. A number of -1 means no fatal error occurred.
    const int number = fatalNumber([&] { result = fatal(c.x); });
    const std::optional<Int> quietResult = quiet(c.x);
    if (c.overflows) {
      EXPECT_EQ(number, kOverflow);
      EXPECT_FALSE(quietResult.has_value());
    } else {
      EXPECT_EQ(number, -1);
      EXPECT_EQ(result, c.expected);
      EXPECT_EQ(quietResult, std::optional<Int>(c.expected));
    }
  }
}

TEST(RoundingTest, IntegerStoreOverflowsOutsideSixteenBitsFatallyOrQuietly) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The limits are asymmetric because range applies to the rounded value: 32767 is odd, so its tie
  // moves out of range, while -32768 is even and keeps its tie.
  const StoreCase<std::int16_t> cases[] = {
      {32767.4, false, 32767},
      {32767.5, true, 0},         // rounds to 32768
      {-32768.5, false, -32768},  // rounds to the even -32768
      {-32768.6, true, 0},
      {-32769.0, true, 0},
      {1e10, true, 0},
      {nan, true, 0},
      {inf, true, 0},
      {-inf, true, 0},
  };
  expectStores(
      cases, [](double x) { return roundToInteger(x); },
      [](double x) { return roundedInteger(x); });
}

TEST(RoundingTest, LongStoreOverflowsOutsideThirtyTwoBitsFatallyOrQuietly) {
  // The minimum is written as -2147483647 - 1 because 2147483648 alone does not fit a 32-bit int.
  const StoreCase<std::int32_t> cases[] = {
      {70000.5, false, 70000},
      {-70001.5, false, -70002},
      {2147483647.4, false, 2147483647},
      {2147483647.5, true, 0},
      {-2147483648.5, false, -2147483647 - 1},
      {-2147483649.0, true, 0},
      {std::numeric_limits<double>::quiet_NaN(), true, 0},
  };
  expectStores(
      cases, [](double x) { return roundToLong(x); }, [](double x) { return roundedLong(x); });
}

TEST(FloorTest, GoesToTheIntegralValueBelow) {
  struct Case {
    double x;
    double expected;
  };
  // Negative fractions separate floor from truncation: -0.0001 must give -1, not 0. 1e15 + 0.5 is
  // exactly representable, so a real fraction is dropped there.
  const Case cases[] = {{2.7, 2.0},      {-2.3, -3.0}, {5.0, 5.0},    {-4.0, -4.0},
                        {-0.0001, -1.0}, {0.0, 0.0},   {0.9999, 0.0}, {1e15 + 0.5, 1e15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(floorValue(c.x), c.expected);
  }
}

}  // namespace
}  // namespace console
