/*
 * Checks the reading and writing of single-precision numbers as text, for the main functions and
 * for the fallbacks that replace them where the standard library lacks support. Tables fix the
 * exact result for chosen inputs, and random bit patterns and powers of two widen the range. Tests
 * that need std::from_chars or std::to_chars for floats as the reference are compiled only when
 * __cpp_lib_to_chars is defined. Results are compared by their bits, because 0.0f == -0.0f would
 * hide a lost sign.
 */
#include "sheetfix/record/single_text.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <system_error>
#include <version>

#include "tests/support/locale.hpp"

namespace sheetfix {
namespace {

// The consumed length counts for out-of-range input too, where the number is still taken whole:
// 1e39 consumes 4 characters. It is not checked for invalid_argument.
struct FromCharsCase {
  std::string text;
  std::errc error;
  std::size_t consumed;
  float value;  // when error is none
};

// Both the standard library's reading (where it has one) and the strtof
// fallback that stands in for it elsewhere.
void expectFromChars(const FromCharsCase& test) {
  using Reader = std::from_chars_result (*)(const char*, const char*, float&);
  for (const Reader reader : {Reader{singleFromChars}, Reader{singleFromCharsFallback}}) {
    SCOPED_TRACE("'" + test.text + "'" + (reader == singleFromChars ? "" : " (fallback)"));
    // A start value that none of the cases expects, so a reader that writes to it on failure is
    // caught below.
    float value = -7.0f;
    const auto [end, error] = reader(test.text.data(), test.text.data() + test.text.size(), value);
    EXPECT_EQ(static_cast<int>(error), static_cast<int>(test.error));
    if (test.error != std::errc::invalid_argument) {
      EXPECT_EQ(static_cast<std::size_t>(end - test.text.data()), test.consumed);
    }
    if (test.error == std::errc{}) {
      EXPECT_EQ(std::bit_cast<std::uint32_t>(value), std::bit_cast<std::uint32_t>(test.value))
          << value;
    } else {
      EXPECT_EQ(value, -7.0f);  // untouched
    }
  }
}

// The table follows std::from_chars rather than strtof, which would accept the leading plus sign
// and the leading blank that are refused here.
TEST(SingleFromChars, ReadsDecimalFormsAndStopsWhereFromCharsStops) {
  // An exponent without digits is not part of the number, so "2e+" consumes 1 character and gives
  // 2. 16777217 lies halfway between the singles 16777216 and 16777218 and goes to the one with
  // the even significand. 1e-50 is out of range because it is less than half the smallest
  // subnormal, about 1.4e-45, and would round to zero.
  const FromCharsCase cases[] = {
      {"12.5", {}, 4, 12.5f},
      {"-0.25x", {}, 5, -0.25f},
      {"-0", {}, 2, -0.0f},
      {".5", {}, 2, 0.5f},
      {"5.", {}, 2, 5.0f},
      {"2e3", {}, 3, 2000.0f},
      {"2E-1", {}, 4, 0.2f},
      {"2e+2", {}, 4, 200.0f},
      {"2e", {}, 1, 2.0f},
      {"2e+", {}, 1, 2.0f},
      {"1.2.3", {}, 3, 1.2f},
      {"0.1", {}, 3, 0.1f},
      {"16777217", {}, 8, 16777216.0f},  // ties to even
      {"3.4028235e38", {}, 12, std::numeric_limits<float>::max()},
      {"1e-40", {}, 5, 1e-40f},  // subnormal, in range
      {"1.4e-45", {}, 7, std::numeric_limits<float>::denorm_min()},
      {"1e39", std::errc::result_out_of_range, 4, 0.0f},
      {"-1e39", std::errc::result_out_of_range, 5, 0.0f},
      {"1e-50", std::errc::result_out_of_range, 5, 0.0f},
      {"", std::errc::invalid_argument, 0, 0.0f},
      {"-", std::errc::invalid_argument, 0, 0.0f},
      {".", std::errc::invalid_argument, 0, 0.0f},
      {"+1", std::errc::invalid_argument, 0, 0.0f},
      {" 1", std::errc::invalid_argument, 0, 0.0f},
      {"e5", std::errc::invalid_argument, 0, 0.0f},
  };
  for (const FromCharsCase& test : cases) expectFromChars(test);
}

// strtof takes its decimal point from the C locale, so under a decimal comma a plain call would
// stop at the point in "12.75" and return 12.
TEST(SingleFromChars, FallbackReadsThePointWhateverTheLocale) {
  const test_support::DecimalCommaLocale comma;
  // Without such a locale the checks below would pass and prove nothing about it.
  if (!comma.active()) GTEST_SKIP() << "no locale with a decimal comma installed";
  expectFromChars({"12.75", {}, 5, 12.75f});
  // The comma must end the number after 2 characters even though it is the locale's own decimal
  // point.
  expectFromChars({"12,75", {}, 2, 12.0f});
}

#if defined(__cpp_lib_to_chars)
// The two readers are compared with each other and not with the original single, since "%.6g" can
// drop digits that are needed to get it back.
TEST(SingleFromChars, FallbackAgreesWithFromCharsOnRandomSingles) {
  std::mt19937 random(20261230);
  std::uniform_int_distribution<std::uint32_t> bits;
  char text[64];
  for (int i = 0; i < 20000; ++i) {
    const float original = std::bit_cast<float>(bits(random));
    // Infinities and NaNs are skipped, as printf writes them as words and not as digits.
    if (!std::isfinite(original)) continue;
    // Shortest-ish, more digits than a single has, and a fixed form.
    const char* formats[] = {"%.6g", "%.9g", "%.12e", "%.30f"};
    for (const char* format : formats) {
      const int length = std::snprintf(text, sizeof text, format, static_cast<double>(original));
      // snprintf returns the length the full text needs, so a cut-off text is skipped here.
      // "%.30f" takes 31 characters after the whole part, which leaves room for 32 whole digits in
      // the 63 usable characters; singles near 1e38 have 39.
      if (length <= 0 || length >= static_cast<int>(sizeof text)) continue;
      float expected = 0.0f;
      float fallback = 0.0f;
      const auto standard = std::from_chars(text, text + length, expected);
      const auto ours = singleFromCharsFallback(text, text + length, fallback);
      ASSERT_EQ(static_cast<int>(ours.ec), static_cast<int>(standard.ec)) << text;
      ASSERT_EQ(ours.ptr, standard.ptr) << text;
      // On an error neither reader stores a value, so only the code and the end pointer can be
      // compared.
      if (standard.ec == std::errc{}) {
        ASSERT_EQ(std::bit_cast<std::uint32_t>(fallback), std::bit_cast<std::uint32_t>(expected))
            << text;
      }
    }
  }
}
#endif

// Both writers must give text that the reader turns back into the same bits, from the smallest
// subnormal to the largest finite single.
TEST(ShortestSingleText, ReadsBackAsTheSameSingleWithTheFewestDigits) {
  using Writer = std::string (*)(float);
  const float values[] = {
      0.0f,        -0.0f, 1.0f,          0.1f,   -2.5f,
      100000.0f,   1e10f, 3.4028235e38f, 1e-40f, std::numeric_limits<float>::denorm_min(),
      16777216.0f, 12.75f};
  for (const Writer writer : {Writer{shortestSingleText}, Writer{shortestSingleTextFallback}}) {
    for (const float value : values) {
      const std::string text = writer(value);
      SCOPED_TRACE(text + (writer == shortestSingleText ? "" : " (fallback)"));
      float back = 7.0f;
      const auto read = singleFromChars(text.data(), text.data() + text.size(), back);
      EXPECT_EQ(static_cast<int>(read.ec), 0);
      // The whole text must be consumed, otherwise stray characters after the number would go
      // unnoticed.
      EXPECT_EQ(read.ptr, text.data() + text.size());
      EXPECT_EQ(std::bit_cast<std::uint32_t>(back), std::bit_cast<std::uint32_t>(value));
    }
  }
  // Reading back is not enough to prove the text short: 0.100000001 also reads back as 0.1f. These
  // lines pin the exact digits.
  EXPECT_EQ(shortestSingleTextFallback(0.1f), "0.1");
  EXPECT_EQ(shortestSingleTextFallback(-2.5f), "-2.5");
  EXPECT_EQ(shortestSingleTextFallback(16777216.0f), "16777216");
}

#if defined(__cpp_lib_to_chars)
// std::to_chars may write a large whole number in full where that is
// shorter than its exponent form, so its digits are an upper bound.
TEST(ShortestSingleText, FallbackHasNoMoreDigitsThanToChars) {
  // Counts the digits from the first to the last that is not zero, ignoring sign, point and
  // exponent. "-2.50" gives "250" and so 2, and "0.0012" gives "00012" and so 2.
  const auto significantDigits = [](const std::string& text) {
    std::string digits;
    for (const char c : text) {
      // The exponent's digits must stay out, or 1e+10 would count as three digits and not as one.
      if (c == 'e' || c == 'E') break;
      if (c >= '0' && c <= '9') digits += c;
    }
    const std::size_t first = digits.find_first_not_of('0');
    // Zero has no non-zero digit to find and counts as one digit.
    if (first == std::string::npos) return std::size_t{1};
    const std::size_t last = digits.find_last_not_of('0');
    return last - first + 1;
  };
  std::mt19937 random(1230);
  std::uniform_int_distribution<std::uint32_t> bits;
  for (int i = 0; i < 20000; ++i) {
    const float value = std::bit_cast<float>(bits(random));
    if (!std::isfinite(value)) continue;
    const std::string ours = shortestSingleTextFallback(value);
    const std::string standard = shortestSingleText(value);
    ASSERT_LE(significantDigits(ours), significantDigits(standard)) << ours << " vs " << standard;
    float back = 0.0f;
    singleFromChars(ours.data(), ours.data() + ours.size(), back);
    // Fewer digits are only a gain if they still name the same single.
    ASSERT_EQ(std::bit_cast<std::uint32_t>(back), std::bit_cast<std::uint32_t>(value)) << ours;
  }
}
#endif

#if defined(__cpp_lib_to_chars)
// The fallback stands in for std::to_chars where the library lacks it: the
// same text, form and all ("100", not "1e+02"; "1e+07", not "10000000").
TEST(ShortestSingleText, FallbackWritesWhatToCharsWrites) {
  // std::to_chars writes no terminating null, so the string is built from the end pointer it
  // returns.
  const auto toChars = [](float value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
  };
  // Many entries sit near the change between the two forms. The shorter text wins and a tie goes
  // to the plain one: 10000 and 1e+04 both take 5 characters, so 1e4f is written in full, while
  // 100000 takes 6 against 5 and 1e5f becomes 1e+05.
  const float table[] = {0.0f,
                         -0.0f,
                         1.0f,
                         100.0f,
                         1000.0f,
                         1e7f,
                         1e10f,
                         123456.7f,
                         0.001f,
                         1e-5f,
                         -25.0f,
                         0.1f,
                         1e5f,
                         1e4f,
                         99999.0f,
                         123456789.0f,
                         8589934592.0f,
                         1.5e15f,
                         1e-4f,
                         1.25e-3f,
                         33554436.0f,
                         1.7014118e38f,
                         std::numeric_limits<float>::max(),
                         std::numeric_limits<float>::min(),
                         std::numeric_limits<float>::denorm_min(),
                         16777216.0f,
                         2.5e-7f};
  for (const float value : table) {
    EXPECT_EQ(shortestSingleTextFallback(value), toChars(value));
  }
  // Random bit patterns cover every exponent; powers of two are where the
  // values that read back lie unevenly about the single.
  std::mt19937 random(301230);
  std::uniform_int_distribution<std::uint32_t> bits;
  for (int i = 0; i < 5000; ++i) {
    const float value = std::bit_cast<float>(bits(random));
    if (!std::isfinite(value)) continue;
    ASSERT_EQ(shortestSingleTextFallback(value), toChars(value)) << i;
  }
  // The range runs from 2^-149, the smallest subnormal, to 2^127, the largest power of two a
  // single holds; ldexp is exact for each of them.
  for (int exponent = -149; exponent <= 127; ++exponent) {
    const float power = std::ldexp(1.0f, exponent);
    ASSERT_EQ(shortestSingleTextFallback(power), toChars(power)) << exponent;
  }
}

// The shortest digits in scientific form, where a whole number's full
// digits would hide them (123456790528 is 1.2345679e+11).
TEST(ShortestSingleScientific, FallbackWritesWhatToCharsWrites) {
  const auto toChars = [](float value) {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    return std::string(buffer, result.ptr);
  };
  // Without a fixed form the full 12 digits would win over these 13 characters.
  EXPECT_EQ(shortestSingleScientific(123456790528.0f), "1.2345679e+11");
  // Zero belongs here as well, since its scientific form still needs an exponent: 0e+00.
  for (const float value :
       {0.0f, -0.0f, 1.0f, 0.1f, -16777216.0f, 1e10f, std::numeric_limits<float>::max(),
        std::numeric_limits<float>::denorm_min()}) {
    EXPECT_EQ(shortestSingleScientificFallback(value), toChars(value));
  }
  std::mt19937 random(2323);
  std::uniform_int_distribution<std::uint32_t> bits;
  for (int i = 0; i < 3000; ++i) {
    const float value = std::bit_cast<float>(bits(random));
    if (!std::isfinite(value)) continue;
    ASSERT_EQ(shortestSingleScientificFallback(value), toChars(value)) << i;
  }
  for (int exponent = -149; exponent <= 127; ++exponent) {
    const float power = std::ldexp(1.0f, exponent);
    ASSERT_EQ(shortestSingleScientificFallback(power), toChars(power)) << exponent;
  }
}
#endif

}  // namespace
}  // namespace sheetfix
