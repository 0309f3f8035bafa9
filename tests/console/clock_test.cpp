/*
 * Checks the time-of-day clock for exact single-precision rounding, and the monotonic clock for
 * order and unit. Fixed fields go through clockValue, whose result is known to the last bit. The
 * two functions that read the running machine can only be held to bounds.
 */
#include "console/core/clock.hpp"
#include "console/platform/platform.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <thread>

namespace console {
namespace {

TEST(ClockTest, ReadingIsTheNearestSingleOfSecondsSinceMidnight) {
  struct Case {
    int hours, minutes, seconds, hundredths;
    float expected;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0.0f},
      {0, 0, 0, 1, 0.01f},
      {1, 2, 3, 4, 3723.04f},
      {9, 6, 8, 0, 32768.0f},
      {12, 0, 0, 50, 43200.5f},
      {18, 12, 15, 99, 65535.98828125f},  // steps of 1/256 below 65536
      {18, 12, 16, 0, 65536.0f},
      {18, 12, 16, 1, 65536.0078125f},   // steps of 1/128 from 65536 on
      {23, 59, 59, 99, 86399.9921875f},  // nearest single of 86399.99
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.hours << ":" << c.minutes << ":" << c.seconds << "." << c.hundredths);
    // Compared exactly, with no tolerance: 18:12:15.99 is 65535 + 253.44/256, so the nearest
    // single is 65535 + 253/256 = 65535.98828125.
    EXPECT_EQ(clockValue(c.hours, c.minutes, c.seconds, c.hundredths), c.expected);
  }
}

TEST(ClockTest, ReadClockFollowsTheLocalTimeOfDay) {
  const std::time_t now = std::time(nullptr);
  const std::tm local = *std::localtime(&now);  // the test's only thread
  const double expected = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
  const double reading = static_cast<double>(readClock());
  EXPECT_GE(reading, 0.0);
  EXPECT_LT(reading, 86400.0);
  // Two seconds of slack; across midnight the reading starts again at 0.
  const double diff = std::fabs(reading - expected);
  // With an expected 86399 and a reading of 0.5 taken just after midnight, the difference is
  // 86398.5, which the second half accepts.
  EXPECT_TRUE(diff < 2.0 || diff > 86398.0) << reading << " vs " << expected;
}

TEST(ClockTest, MonotonicClockCountsNanosecondsAndNeverStepsBack) {
  const std::int64_t first = readMonotonicNanoseconds();
  std::int64_t previous = first;
  for (int k = 0; k < 1000; ++k) {
    const std::int64_t now = readMonotonicNanoseconds();
    // Equal readings are allowed, since two calls may fall within one step of the clock.
    ASSERT_GE(now, previous);
    previous = now;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const std::int64_t elapsed = readMonotonicNanoseconds() - first;
  // At least the sleep, in nanoseconds rather than microseconds or ticks.
  EXPECT_GE(elapsed, 20000000);
  EXPECT_LT(elapsed, 60000000000);
}

}  // namespace
}  // namespace console
