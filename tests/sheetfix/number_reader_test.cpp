/*
 * Checks how typed text becomes a single-precision number: which characters count, where reading
 * stops, and which sizes are refused. Tables pair a text with the float it must give, and one
 * helper runs readNumber on each text and compares the result bit for bit. Texts beyond the range
 * skip that helper, because there only the tooLarge flag matters. Each test stands alone, except
 * that the locale one needs a decimal-comma locale installed.
 */
#include "sheetfix/editor/number_reader.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>

#include "tests/support/locale.hpp"

namespace sheetfix {
namespace {

struct Case {
  std::string text;
  float value;
};

// Fails if the text is flagged as too large, so a table used with it can hold only texts within
// range. The quotes in the trace keep an empty or blank text visible in a failure message.
void expectReads(const Case& test) {
  SCOPED_TRACE("'" + test.text + "'");
  const NumberReading reading = readNumber(test.text);
  EXPECT_FALSE(reading.tooLarge);
  // Bit equality: tells 0 from -0 and catches any rounding on the way.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(reading.value), std::bit_cast<std::uint32_t>(test.value))
      << reading.value << " instead of " << test.value;
}

// Past 2^24 a float can't hold each integer: 16777217 lies midway and goes to the even neighbour
// 16777216, while near 123456789 the step is 8, which gives 123456792. "-0" must come out as plain
// 0.
TEST(NumberReader, DecimalNumbersWithBlanksAnywhere) {
  const Case cases[] = {
      {"12", 12.0f},
      {"-3", -3.0f},
      {"+7", 7.0f},
      {"12.5", 12.5f},
      {".5", 0.5f},
      {"5.", 5.0f},
      {"-.25", -0.25f},
      {"1 2", 12.0f},
      {" \t\n\r42", 42.0f},
      {"- 1 . 5", -1.5f},
      {"1\t2\r3\n4", 1234.0f},
      {"0012", 12.0f},
      {"12.50000001", 12.5f},
      {"123456789", 123456792.0f},
      {"16777217", 16777216.0f},
      {"0.1", 0.1f},
      {"-0", 0.0f},
      {"000000000000000000000000000000000000000000000000001", 1.0f},
  };
  for (const Case& test : cases) expectReads(test);
}

TEST(NumberReader, ExponentsWithEOrDInEitherCase) {
  const Case cases[] = {
      {"2e1", 20.0f},
      {"2E1", 20.0f},
      {"2d1", 20.0f},
      {"2D+2", 200.0f},
      {"25e-1", 2.5f},
      {"1.5e 1", 15.0f},
      {"1 e - 1", 0.1f},
      {".5e1", 5.0f},
      // A letter without exponent digits adds nothing to the value.
      {"2e", 2.0f},
      {"2e+", 2.0f},
      {"2e-x5", 2.0f},
      {"2ex", 2.0f},
      {"3.4028235e38", std::numeric_limits<float>::max()},
      {"1e-40", 1e-40f},  // subnormal, still in range
  };
  for (const Case& test : cases) expectReads(test);
}

// The size of the value picks the sign rule, not the number of digits: up to &HFFFF it is a signed
// 16-bit number, so &H0000FFFF is -1, while &H10000 is 65536 and signed 32-bit rules apply from
// there. Blanks may precede the & but end the number after it.
TEST(NumberReader, RadixForms) {
  const Case cases[] = {
      {"&h1F", 31.0f},
      {"&H1f", 31.0f},
      {"&o17", 15.0f},
      {"&O17", 15.0f},
      {"&17", 15.0f},
      {"&HFFFF", -1.0f},
      {"&H8000", -32768.0f},
      {"&H7FFF", 32767.0f},
      {"&H10000", 65536.0f},
      {"&HFFFFFFFF", -1.0f},
      {"&H80000000", -2147483648.0f},
      {"&H0000FFFF", -1.0f},
      {"&O177777", -1.0f},
      {"&37777777777", -1.0f},
      {"\t&h10", 16.0f},
      {"&", 0.0f},
      {"&H", 0.0f},
      {"&8", 0.0f},
      {"&19", 1.0f},
      {"&o78", 7.0f},
      {"&hG", 0.0f},
      {"& h10", 0.0f},
      {"&h1 0", 1.0f},
      {"-&h10", 0.0f},
  };
  for (const Case& test : cases) expectReads(test);
}

TEST(NumberReader, ReadingStopsAtTheFirstCharacterThatCannotContinue) {
  const Case cases[] = {
      {"7abc", 7.0f},
      {"abc", 0.0f},
      {"", 0.0f},
      {"-", 0.0f},
      {".", 0.0f},
      {"1.2.3", 1.2f},
      {"1-2", 1.0f},
      {"12,5", 12.0f},
      {"x12", 0.0f},
      {"1e2e3", 100.0f},
      // Type marks end the number; the value read so far stands.
      {"12%", 12.0f},
      {"1.5#", 1.5f},
      {"3!", 3.0f},
      {"40000&", 40000.0f},
      {"12%34", 12.0f},
      {"&h1F%", 31.0f},
  };
  for (const Case& test : cases) expectReads(test);
}

// 3.40282357e38 is just over halfway from the largest float to the next step, so it can't round
// down as 3.4028235e38 does. &H100000000 would fit a float but needs a 33rd bit.
TEST(NumberReader, NumbersBeyondSingleRangeAreTooLarge) {
  const std::string tooLarge[] = {
      "1e39",
      "-1e39",
      "1e400",
      "3.40282357e38",
      "99999999999999999999999999999999999999999",
      "0.001e42",
      "1e99999999999999999999",
      "&H100000000",
      "&HFFFFFFFFFF",
      "&77777777777777",
  };
  for (const std::string& text : tooLarge) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(readNumber(text).tooLarge);
  }
}

// Bit comparison makes "-1e-50" prove that the minus sign is dropped too. "100e-48" is 1e-46,
// under half the smallest subnormal of about 1.4e-45, so it rounds to zero.
TEST(NumberReader, NumbersTooSmallForSingleReadAsZero) {
  const Case cases[] = {
      {"1e-50", 0.0f},
      {"-1e-50", 0.0f},
      {"0.0000000001e-40", 0.0f},
      {"100e-48", 0.0f},
      {"1e-99999999999", 0.0f},
      {"0e99999", 0.0f},
      // Leading zeros add nothing to the size: still far too small.
      {std::string(30, '0') + "1e-50", 0.0f},
  };
  for (const Case& test : cases) expectReads(test);
}

// The locale object has to stay in scope across both reads. "12,75" gives 12 since the comma ends
// the number.
TEST(NumberReader, PointIsAPointWhateverTheLocale) {
  // A locale with a decimal comma must not change the reading.
  const test_support::DecimalCommaLocale comma;
  if (!comma.active()) GTEST_SKIP() << "no locale with a decimal comma installed";
  expectReads({"12.75", 12.75f});
  expectReads({"12,75", 12.0f});
}

}  // namespace
}  // namespace sheetfix
