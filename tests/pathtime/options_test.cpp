/*
 * Checks how command-line text becomes the settings of a run, and how a seed is written back as
 * text. The seed cases rest on single precision: a well-formed number is accepted when its rounded
 * value lies from 0 up to, but not including, 86400, and it must then seed the generator as the
 * clock reading of that time does. The round trips feed SeedText's output to ParseSeed again. The
 * last tests send whole argument lists through console::parseCommandLine and hand the options to
 * ReadRunOptions, which gives either RunOptions or a one-line refusal.
 */
#include "pathtime/options.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "console/core/clock.hpp"
#include "console/core/random.hpp"

namespace pathtime {
namespace {

TEST(ParseSeedTest, ReadsDecimalSecondsAsTheClockRoundsThem) {
  struct Case {
    const char* text;
    float expected;
  };
  // Singles from 65536 to 131072 lie 1/128 apart, so 86399.99 becomes 86400 - 1/128 =
  // 86399.9921875. Just below 65536 they lie 1/256 apart, so 65535.99 becomes 65536 - 3/256 =
  // 65535.98828125.
  const Case cases[] = {
      {"0", 0.0f},
      {"43200.5", 43200.5f},
      {"86399.99", 86399.9921875f},  // the nearest single, as the clock reads it
      {"65535.99", 65535.98828125f},
      {".5", 0.5f},
      {"5.", 5.0f},
      {"0043200.50000000000000000000", 43200.5f},  // zeros that change nothing
      {"0.0000000000000000000001", 1e-22f},
      {"86399.9960", 86399.9921875f},  // still below 86400 once rounded
      // As many digits as a script's arithmetic writes: 43200.1 + 0.2.
      {"43200.299999999996", 43200.3f},
      {"45296.270000000004", 45296.27f},
      {"0.00000000000000000000001", 1e-23f},
      {"0.1000000000000000055511151231257827021181583404541015625", 0.1f},
      // Exponents, as jq, Python or printf %g write a number.
      {"1e-05", 1e-5f},
      {"4.32e4", 43200.0f},
      {"4.32005E+04", 43200.5f},
      {"1e3", 1000.0f},
      {"5.e3", 5000.0f},
      {".5e1", 5.0f},
      {"8.639999e4", 86399.9921875f},
      {"4.3200299999999996e4", 43200.3f},  // the same rounding as without one
      {"432003e-1", 43200.3f},
      {"0e999999999999999999999", 0.0f},
      {"1e-400", 0.0f},  // below the least double, as with many zeros
      {"1e-99999999999999999999", 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<float> seed = ParseSeed(c.text);
    // An empty result must end the test here, because the next line dereferences it.
    ASSERT_TRUE(seed.has_value());
    EXPECT_EQ(*seed, c.expected);
  }
  // Below the least double: a reading of 0.
  EXPECT_EQ(ParseSeed("0." + std::string(400, '0') + "1"), 0.0f);
}

TEST(ParseSeedTest, RefusesWhatNoClockReads) {
  // The upper limit applies after rounding: 86399.998 is nearer to 86400 than to 86399.9921875, so
  // it is refused although it is written as less. A number too large for a double is refused,
  // while one too small reads as 0. A sign in front is refused even on zero.
  const std::vector<std::string> refused = {
      "", ".", "abc", "-1", "-0", "+1", "nan", "NaN", "inf", "0x10", " 5", "5 ", "1.2.3",
      // Out of the day.
      "86400", "86400.0", "99999", "86399.998", "8.64e4", "1e5",
      // Beyond a double's range.
      "1234567890123456.5", std::string(400, '9') + ".5", "1e400", "1e99999999999999999999",
      // Exponents half written or malformed.
      "1e", "1e+", "1e-", "e5", ".e5", "1e5.5", "1ee5", "1e+-5", "1e 5", "1e0x1", "-1e-5", "1d5"};
  for (const std::string& text : refused) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ParseSeed(text).has_value());
  }
}

// The seed a run takes from --seed is the one the clock would have given at
// that time of day, so a run seeded from the clock replays.
TEST(ParseSeedTest, SeedsTheGeneratorAsTheClockReadingOfThatTimeDoes) {
  struct Case {
    const char* text;
    int hours, minutes, seconds, hundredths;
  };
  const Case cases[] = {
      {"0", 0, 0, 0, 0},
      {"43200.5", 12, 0, 0, 50},
      {"86399.99", 23, 59, 59, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Both generators start from the same default state, so a difference after seeding can come
    // only from the two seed values.
    console::Random fromClock;
    fromClock.seed(
        static_cast<double>(console::clockValue(c.hours, c.minutes, c.seconds, c.hundredths)));
    console::Random fromSeed;
    fromSeed.seed(static_cast<double>(*ParseSeed(c.text)));
    EXPECT_EQ(fromSeed.state(), fromClock.state());
  }
  // The comparisons above would still hold if both sides were seeded wrongly in the same way, so
  // one known state is pinned as a number. The shift leaves the low eight bits out of the check.
  console::Random noon;
  noon.seed(static_cast<double>(*ParseSeed("43200.5")));
  EXPECT_EQ(noon.state() >> 8, 0x58F5u);
}

TEST(SeedTextTest, EveryClockReadingComesBackInHundredthsAtMost) {
  // Around the steps of the single's precision, and across the day.
  std::vector<int> hundredths;
  // The spacing of singles doubles at 32768 s and at 65536 s, which are 3276800 and 6553600
  // hundredths. Each run covers ten seconds from its edge, and the last one ends at 86399.99, the
  // final reading of the day.
  for (const int edge : {0, 3276800, 6553600, 8640000 - 1000}) {
    for (int k = edge; k < edge + 1000; ++k) hundredths.push_back(k);
  }
  // Because 997 shares no factor with 100, the samples pass through all hundredth parts instead of
  // repeating a few.
  for (int k = 0; k < 8640000; k += 997) hundredths.push_back(k);
  for (const int total : hundredths) {
    // The whole count of seconds goes in as the seconds argument, with hours and minutes at zero:
    // 4320050 gives 43200 and 50.
    const float reading = console::clockValue(0, 0, total / 100, total % 100);
    const std::string text = SeedText(reading);
    // ParseSeed returns an optional, and an empty one never equals a float, so a refused text
    // fails here as well.
    ASSERT_EQ(ParseSeed(text), reading) << text;
    const std::size_t point = text.find('.');
    // A whole number has no point and passes at once. For "43200.5" the size is 7 and the point is
    // at 5, which leaves 7 - 5 - 1 = 1 decimal.
    ASSERT_TRUE(point == std::string::npos || text.size() - point - 1 <= 2) << text;
  }
}

TEST(SeedTextTest, ATypedSeedComesBackShortestAndReadsAsTheSame) {
  struct Case {
    const char* typed;
    const char* shown;
  };
  // The shown text has just enough digits to pick out the same single. Near 12345 singles lie
  // about 0.001 apart, so 12345.679 suffices but 12345.68 would read as the next one. The text
  // stays in plain decimals without an exponent, however small the value.
  const Case cases[] = {
      {"0", "0"},
      {"43200.5", "43200.5"},
      {"86399.99", "86399.99"},
      {"0.001", "0.001"},
      {"43200.50001", "43200.5"},  // the same single
      {"12345.678901", "12345.679"},
      {"0.0000000000000000000001", "0.0000000000000000000001"},
      {"1.00000001", "1"},
      // Beyond the powers of ten that double holds exactly.
      {"0.00000000000000000000001", "0.00000000000000000000001"},
      {"0.0000000000000000000000000000000000000000000014",
       "0.000000000000000000000000000000000000000000001"},  // the least single
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const float seed = *ParseSeed(c.typed);
    EXPECT_EQ(SeedText(seed), c.shown);
    EXPECT_EQ(ParseSeed(SeedText(seed)), seed);
  }
}

// Unlike a seed, a count takes no point or exponent, so "1e3" is refused although it would name
// 1000. Leading zeros are allowed. The longest text exceeds 64 bits and must be refused, not
// wrapped into the range.
TEST(ParseRepeatTest, TakesWholeNumbersFromOneToTheLimit) {
  EXPECT_EQ(ParseRepeat("1"), 1);
  EXPECT_EQ(ParseRepeat("1000"), 1000);
  EXPECT_EQ(ParseRepeat("100000"), 100000);
  EXPECT_EQ(ParseRepeat("007"), 7);
  for (const char* text :
       {"", "0", "100001", "-1", "+1", "1.5", "1e3", " 1", "ten", "99999999999999999999999"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ParseRepeat(text).has_value());
  }
}

// Zero is valid here, unlike for the repeat count, and is also what a run gets without the option.
TEST(ParseWarmupTest, TakesWholeNumbersFromZeroToTheLimit) {
  EXPECT_EQ(ParseWarmup("0"), 0);
  EXPECT_EQ(ParseWarmup("3"), 3);
  EXPECT_EQ(ParseWarmup("100000"), 100000);
  for (const char* text : {"", "100001", "-1", "1.5", "1e2", "x"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ParseWarmup(text).has_value());
  }
}

TEST(ReadRunOptionsTest, CollectsTheOptionsAndTheLastValueWins) {
  // The list mixes "--name=value" with a value in the next argument, and shortened names with full
  // ones. "--warm=3" and "--warmup 2" therefore set the same option, and the later 2 must win.
  const std::vector<std::string_view> arguments = {
      "--stats", "--seed=1",  "--rep",         "5",          "--seed",     "43200.5",
      "--json",  "--warm=3",  "--compare=a", "--warmup", "2", "--comp", "b.json"};
  const console::ParsedCommandLine line = console::parseCommandLine(arguments, OptionRules());
  ASSERT_EQ(line.refusal, "");
  const auto read = ReadRunOptions(line.options);
  // The message after << is evaluated only when the check fails, and then the variant holds the
  // refusal. On success, std::get<std::string> would throw.
  ASSERT_TRUE(std::holds_alternative<RunOptions>(read)) << std::get<std::string>(read);
  const RunOptions& options = std::get<RunOptions>(read);
  EXPECT_EQ(options.seed, 43200.5f);
  EXPECT_EQ(options.repetitions, 5);
  EXPECT_TRUE(options.statsLine);
  EXPECT_TRUE(options.json);
  EXPECT_EQ(options.warmup, 2);
  EXPECT_EQ(options.compareFile, "b.json");

  // With no options, the seed must stay empty instead of becoming 0, because 0 is itself a valid
  // seed.
  const auto none = ReadRunOptions({});
  ASSERT_TRUE(std::holds_alternative<RunOptions>(none));
  EXPECT_FALSE(std::get<RunOptions>(none).seed.has_value());
  EXPECT_EQ(std::get<RunOptions>(none).repetitions, 1);
  EXPECT_FALSE(std::get<RunOptions>(none).statsLine);
  EXPECT_FALSE(std::get<RunOptions>(none).json);
  EXPECT_EQ(std::get<RunOptions>(none).warmup, 0);
  EXPECT_FALSE(std::get<RunOptions>(none).compareFile.has_value());
}

TEST(ReadRunOptionsTest, ABadValueIsRefusedInOneLineNamingItAndTheOption) {
  struct Case {
    std::string_view argument;
    std::string refusal;
  };
  // The limit in the message comes from rounding: the halfway point between 86399.9921875 and
  // 86400 is 86399.99609375, so 86399.996 still rounds down.
  const std::string seedLimit =
      "expected seconds since midnight, 0 to 86399.996: below 86400 once rounded to single "
      "precision, as the clock's readings are; such as 43200.5";
  const Case cases[] = {
      {"--seed=86400", "invalid argument '86400' for '--seed': " + seedLimit},
      // Below 86400 as written, but 86400 in single precision: the reason is given.
      {"--seed=86399.999", "invalid argument '86399.999' for '--seed': " + seedLimit},
      {"--seed=nan", "invalid argument 'nan' for '--seed': " + seedLimit},
      {"--repeat=0",
       "invalid argument '0' for '--repeat': expected a whole number from 1 to 100000"},
      {"--warmup=-1",
       "invalid argument '-1' for '--warmup': expected a whole number from 0 to 100000"},
      {"--compare=",
       "invalid argument '' for '--compare': expected the name of a pathtime --json document"},
      {"--repeat=\x1b[2J",
       "invalid argument '\\x1B[2J' for '--repeat': expected a whole number from 1 to 100000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    const std::array<std::string_view, 1> arguments = {c.argument};
    const console::ParsedCommandLine line = console::parseCommandLine(arguments, OptionRules());
    // The command-line parser passes these values through, even the empty one of "--compare="; the
    // refusal comes from ReadRunOptions. It must spell out the escape character as \x1B, so that
    // the message does not send a control sequence to the terminal.
    const auto read = ReadRunOptions(line.options);
    ASSERT_TRUE(std::holds_alternative<std::string>(read));
    EXPECT_EQ(std::get<std::string>(read), c.refusal);
    EXPECT_EQ(std::get<std::string>(read).find('\n'), std::string::npos);
  }
}

}  // namespace
}  // namespace pathtime
