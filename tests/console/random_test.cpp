/*
 * Fixes the random generator's number sequence and its seeding rule bit by bit. The state is all
 * that the tests follow: next() moves it on and returns it as a fraction of 2^24, while seed()
 * overwrites its middle and upper bytes and keeps the low one. The order of draws and seeds
 * therefore decides the sequence.
 */
#include "console/core/random.hpp"

#include <gtest/gtest.h>

#include <cstdint>

#include "console/core/clock.hpp"

namespace console {
namespace {

TEST(RandomTest, UnseededGeneratorGivesTheFixedFirstFiveValues) {
  struct Step {
    double value;
    std::uint32_t state;
  };
  // The second column is the state after the draw, the first that state over 2^24: 8949370 /
  // 16777216 = 0.5334240198135376.
  const Step steps[] = {{0.7055475115776062, 11837123},
                        {0.5334240198135376, 8949370},
                        {0.5795186161994934, 9722709},
                        {0.289562463760376, 4858052},
                        {0.30194801092147827, 5065847}};
  Random random;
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
    // A state with all three bytes set shows which survive: after seeding with 1.0 it is 0x3FF0EF.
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
  // After two draws this is 0x7A, so seeding with 1.0 gives 4190208 + 122 = 4190330 rather than
  // the fresh 4190208.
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
    // The product must equal the state exactly, so the float carries all of its bits.
    ASSERT_EQ(static_cast<double>(value) * 16777216.0, static_cast<double>(random.state()));
  }
}

}  // namespace
}  // namespace console
