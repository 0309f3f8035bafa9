/*
 * Pins down the console's arithmetic at its edges: the random generator, rounding half to even
 * with its 16- and 32-bit limits, flooring, and the clock reading held as a single. Most tests
 * walk a table of inputs and exact results, with a trace naming the row that fails. The parts meet
 * where a clock reading becomes a seed. The overflow tests run the conversion through fatalNumber,
 * which they expect to give -1 when nothing was raised.
 */
#include "console/numeric.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <functional>
#include <iomanip>
#include <limits>

#include "console/errors.hpp"

#include "tests/console/test_support.hpp"

namespace console {
namespace {

using namespace test_support;


TEST(RandomTest, UnseededGeneratorGivesTheFixedFirstFiveValues) {
  struct Step {
    double value;
    std::uint32_t state;
  };
  // Each value is its state divided by 2^24: 11837123 / 16777216 = 0.7055475115776062. A state
  // below 2^24 fits a float's significand, so the comparison can be exact.
  const Step steps[] = {{0.7055475115776062, 11837123},
                        {0.5334240198135376, 8949370},
                        {0.5795186161994934, 9722709},
                        {0.289562463760376, 4858052},
                        {0.30194801092147827, 5065847}};
  Random random;
  // 327680 is 0x050000. Its low byte is 0, which is why a fresh generator shows nothing but the
  // seed's bits in the tests below.
  EXPECT_EQ(random.state(), 327680u);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.state);
    const float value = random.next();
    EXPECT_EQ(static_cast<double>(value), step.value);
    EXPECT_EQ(random.state(), step.state);
  }
}

TEST(RandomTest, SeedPutsTheXorOfTheUpperWordsIntoBitsEightToTwentyThree) {
  struct Case {
    double seed;
    std::uint32_t bits;  // the new bits 8..23
  };
  // The words are the upper two 16-bit quarters of the double. For 43200.5, 0x1810 XOR 0x40E5 =
  // 0x58F5; for 1.0 the lower one is 0, so 0x3FF0 stays as it is.
  const Case cases[] = {
      {1.0, 0x3FF0},      // 00 00 00 00 00 00 F0 3F
      {43200.5, 0x58F5},  // 12:00:00.50: w2 0x1810, w3 0x40E5
      {0.7, 0x5980},      // w2 0x6666, w3 0x3FE6
      {-1.0, 0xBFF0},     // the sign sits in the top word
      {0.0, 0x0000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    Random fresh;
    fresh.seed(c.seed);
    EXPECT_EQ(fresh.state(), c.bits << 8);
    // Seeding replaces bits 8 to 23 only: from 0xABCDEF the 0xABCD goes and the 0xEF stays.
    Random used(0xABCDEF);
    used.seed(c.seed);
    EXPECT_EQ(used.state(), (c.bits << 8) | 0xEF);
  }
}

TEST(RandomTest, SeedOneGivesTheDocumentedState) {
  Random random;
  random.seed(1.0);
  EXPECT_EQ(random.state(), 4190208u);
}

TEST(RandomTest, ClockReadingAtNoonAndAHalfSeedsTheDocumentedBits) {
  Random random;
  random.seed(static_cast<double>(clockValue(12, 0, 0, 50)));
  EXPECT_EQ((random.state() >> 8) & 0xFFFF, 0x58F5u);
  EXPECT_EQ(random.state() & 0xFF, 0u);
}

TEST(RandomTest, SeedingTwiceInARowGivesTheSameState) {
  Random random;
  random.seed(43200.5);
  const std::uint32_t once = random.state();
  random.seed(43200.5);
  EXPECT_EQ(random.state(), once);
}

TEST(RandomTest, SeedingAfterDrawsKeepsTheLowByteSoTheSequenceDiffers) {
  Random fresh;
  fresh.seed(1.0);
  Random used;
  used.next();
  used.next();
  // Two draws leave 8949370 (see the first table), whose low byte is 0x7A. If it were 0, the used
  // generator would match the fresh one and the test would prove nothing.
  const std::uint32_t lowByte = used.state() & 0xFF;
  ASSERT_NE(lowByte, 0u);
  used.seed(1.0);
  EXPECT_EQ(used.state(), 4190208u | lowByte);
  EXPECT_NE(used.next(), fresh.next());
}

TEST(RandomTest, ValuesStayInTheUnitIntervalOnMultiplesOfTwoToTheMinus24) {
  Random random(Random::kMask);
  for (int i = 0; i < 1000; ++i) {
    const float value = random.next();
    ASSERT_GE(value, 0.0f);
    ASSERT_LT(value, 1.0f);
    // Scaling by 2^24 is exact in a double, so this fails if the value lost even one bit of the
    // state.
    ASSERT_EQ(static_cast<double>(value) * 16777216.0, static_cast<double>(random.state()));
  }
}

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
    // With the default six digits 12.50000001 would be printed as 12.5 and look like the row
    // before it.
    SCOPED_TRACE(testing::Message() << std::setprecision(17) << c.x);
    // For -0.5 a result of negative zero passes too, since it compares equal to 0. The table stays
    // within 16 bits, down to -32768, so all three functions can share it.
    EXPECT_EQ(roundHalfEven(c.x), static_cast<double>(c.expected));
    EXPECT_EQ(roundToInteger(c.x), c.expected);
    EXPECT_EQ(roundToLong(c.x), c.expected);
  }
}

TEST(RoundingTest, LargeAndSpecialValuesPassThroughRoundHalfEven) {
  // This is 2^52 + 1, where doubles are a whole 1 apart. There is no fraction left to round, and
  // an added 0.5 could move it to a neighbour.
  EXPECT_EQ(roundHalfEven(4503599627370497.0), 4503599627370497.0);
  EXPECT_EQ(roundHalfEven(-1e300), -1e300);
  EXPECT_TRUE(std::isinf(roundHalfEven(std::numeric_limits<double>::infinity())));
  EXPECT_TRUE(std::isnan(roundHalfEven(std::numeric_limits<double>::quiet_NaN())));
}

TEST(RoundingTest, IntegerStoreOverflowsOutsideSixteenBits) {
  struct Case {
    double x;
    bool overflows;
    int expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The limit applies after rounding. 32767.5 lies between 32767 and the even 32768, so it
  // overflows, while the tie at -32768.5 goes to -32768 and still fits.
  const Case cases[] = {
      {32767.4, false, 32767}, {32767.5, true, 0},  // rounds to 32768
      {-32768.5, false, -32768},                     // rounds to the even -32768
      {-32768.6, true, 0},     {-32769.0, true, 0},  {1e10, true, 0},
      {nan, true, 0},          {inf, true, 0},       {-inf, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    std::int16_t result = 0;
    const int number = fatalNumber([&] { result = roundToInteger(c.x); });
    if (c.overflows) {
      EXPECT_EQ(number, kOverflow);
    } else {
      EXPECT_EQ(number, -1);
      EXPECT_EQ(result, c.expected);
    }
  }
}

TEST(RoundingTest, LongStoreOverflowsOutsideThirtyTwoBits) {
  struct Case {
    double x;
    bool overflows;
    std::int32_t expected;
  };
  // The same ties one size up: 2147483647.5 rounds to 2147483648 and overflows, -2147483648.5
  // rounds to the lowest long and fits.
  const Case cases[] = {
      {70000.5, false, 70000},
      {-70001.5, false, -70002},
      {2147483647.4, false, 2147483647},
      {2147483647.5, true, 0},
      {-2147483648.5, false, -2147483647 - 1},
      {-2147483649.0, true, 0},
      {std::numeric_limits<double>::quiet_NaN(), true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    std::int32_t result = 0;
    const int number = fatalNumber([&] { result = roundToLong(c.x); });
    if (c.overflows) {
      EXPECT_EQ(number, kOverflow);
    } else {
      EXPECT_EQ(number, -1);
      EXPECT_EQ(result, c.expected);
    }
  }
}

TEST(FloorTest, GoesToTheIntegralValueBelow) {
  struct Case {
    double x;
    double expected;
  };
  // Negative values tell flooring from cutting off: -2.3 gives -3. Near 1e15 doubles are 1/8
  // apart, so the 0.5 added there is really held.
  const Case cases[] = {{2.7, 2.0},      {-2.3, -3.0}, {5.0, 5.0},     {-4.0, -4.0},
                        {-0.0001, -1.0}, {0.0, 0.0},   {0.9999, 0.0},  {1e15 + 0.5, 1e15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(floorValue(c.x), c.expected);
  }
}

TEST(ClockTest, ReadingIsTheNearestSingleOfSecondsSinceMidnight) {
  struct Case {
    int hours, minutes, seconds, hundredths;
    float expected;
  };
  // Singles from 32768 up to 65536 lie 1/256 apart: 0.99 * 256 = 253.44, so 65535.99 becomes 65535
  // + 253/256 = 65535.98828125.
  const Case cases[] = {
      {0, 0, 0, 0, 0.0f},
      {0, 0, 0, 1, 0.01f},
      {1, 2, 3, 4, 3723.04f},
      {9, 6, 8, 0, 32768.0f},
      {12, 0, 0, 50, 43200.5f},
      {18, 12, 15, 99, 65535.98828125f},  // steps of 1/256 below 65536
      {18, 12, 16, 0, 65536.0f},
      {18, 12, 16, 1, 65536.0078125f},    // steps of 1/128 from 65536 on
      {23, 59, 59, 99, 86399.9921875f},   // nearest single of 86399.99
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hours << ":" << c.minutes << ":" << c.seconds << "."
                                    << c.hundredths);
    EXPECT_EQ(clockValue(c.hours, c.minutes, c.seconds, c.hundredths), c.expected);
  }
}

TEST(ClockTest, ReadClockFollowsTheLocalTimeOfDay) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const double expected = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
  const double reading = static_cast<double>(readClock());
  EXPECT_GE(reading, 0.0);
  EXPECT_LT(reading, 86400.0);
  // Two seconds of slack; across midnight the reading starts again at 0.
  const double diff = std::fabs(reading - expected);
  // If midnight falls between the two readings, 86399 against 0.5 differs by 86398.5, which the
  // second condition accepts.
  EXPECT_TRUE(diff < 2.0 || diff > 86398.0) << reading << " vs " << expected;
}

}  // namespace
}  // namespace console
