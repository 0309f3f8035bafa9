#include "sheetfix/record/single_text.hpp"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>
#include <version>

namespace sheetfix {
namespace {

bool isDecimalDigit(char ch) { return ch >= '0' && ch <= '9'; }

// snprintf and strtof write and read the locale's decimal point.
std::string_view localePoint() {
  const std::lconv* conventions = std::localeconv();
  if (conventions == nullptr || conventions->decimal_point == nullptr) return ".";
  return conventions->decimal_point;
}

void pointToLocale(std::string& text) {
  const std::string_view point = localePoint();
  if (point == ".") return;
  if (const std::size_t at = text.find('.'); at != std::string::npos) text.replace(at, 1, point);
}

void pointFromLocale(std::string& text) {
  const std::string_view point = localePoint();
  if (point == "." || point.empty()) return;
  if (const std::size_t at = text.find(point); at != std::string::npos)
    text.replace(at, point.size(), 1, '.');  // a char, not "." (GCC 12 -O3: false -Wrestrict)
}

}  // namespace

std::from_chars_result singleFromCharsFallback(const char* first, const char* last, float& value) {
  // The extent of the number as std::from_chars takes it: no blanks, no '+'.
  const char* p = first;
  if (p != last && *p == '-') ++p;
  const char* digits = p;
  while (p != last && isDecimalDigit(*p)) ++p;
  bool any = p != digits;
  if (p != last && *p == '.') {
    const char* fraction = ++p;
    while (p != last && isDecimalDigit(*p)) ++p;
    any = any || p != fraction;
  }
  if (!any) return {first, std::errc::invalid_argument};
  if (p != last && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    if (q != last && (*q == '+' || *q == '-')) ++q;
    const char* exponent = q;
    while (q != last && isDecimalDigit(*q)) ++q;
    if (q != exponent) p = q;  // a letter without digits is not part of it
  }
  std::string text(first, p);
  pointToLocale(text);
  errno = 0;
  const float read = std::strtof(text.c_str(), nullptr);
  // ERANGE also comes with a subnormal result, which is in range.
  if (errno == ERANGE && (std::isinf(read) || read == 0.0f))
    return {p, std::errc::result_out_of_range};
  value = read;
  return {p, std::errc{}};
}

std::from_chars_result singleFromChars(const char* first, const char* last, float& value) {
#if defined(__cpp_lib_to_chars)
  return std::from_chars(first, last, value);
#else
  return singleFromCharsFallback(first, last, value);
#endif
}

namespace {

// A decimal: significant digits d1 d2 ... dn (no trailing zeros) times
// 10^exponent, the point after d1.
struct Decimal {
  std::string digits;
  int exponent = 0;
};

std::string scientificText(const Decimal& decimal) {
  std::string text(1, decimal.digits[0]);
  // Appended, not "." + digits: GCC 12 at -O3 reports a false -Wrestrict there.
  if (decimal.digits.size() > 1) text.append(1, '.').append(decimal.digits, 1);
  char exponent[16];
  std::snprintf(exponent, sizeof exponent, "e%c%02d", decimal.exponent < 0 ? '-' : '+',
                std::abs(decimal.exponent));
  return text + exponent;
}

bool readsBackAs(const std::string& text, float value) {
  float back = 0.0f;
  const auto read = singleFromCharsFallback(text.data(), text.data() + text.size(), back);
  return read.ec == std::errc{} && read.ptr == text.data() + text.size() &&
         std::bit_cast<std::uint32_t>(back) == std::bit_cast<std::uint32_t>(value);
}

// The decimal of `count` digits written by "%.*e", and its neighbours one
// unit in the last digit away: next to a power of two the values that read
// back lie further on one side, so the nearest of `count` digits may miss
// where a neighbour reads back.
std::vector<Decimal> candidates(double magnitude, int count) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%.*e", count - 1, magnitude);
  std::string text = buffer;
  pointFromLocale(text);
  const std::size_t e = text.find('e');
  std::string digits;
  for (std::size_t i = 0; i < e; ++i) {
    if (isDecimalDigit(text[i])) digits += text[i];
  }
  const int exponent = std::atoi(text.c_str() + e + 1);
  const std::uint64_t nearest = std::strtoull(digits.c_str(), nullptr, 10);
  std::vector<Decimal> result;
  for (const std::uint64_t mantissa : {nearest, nearest - 1, nearest + 1}) {
    if (mantissa == 0) continue;
    std::string shown = std::to_string(mantissa);
    // One digit more or fewer moves the point: 9.99 + 1 unit is 1.000e+1.
    const int shifted = exponent + static_cast<int>(shown.size()) - count;
    shown.erase(shown.find_last_not_of('0') + 1);
    result.push_back({shown, shifted});
  }
  return result;
}

// The fewest significant digits that read back as the same single (nine
// always do). The nearest decimal of that many digits is the one
// std::to_chars gives when it reads back (a tie goes to the even digit in
// both); when it does not, only the neighbour beyond the value can.
// REQUIRES: magnitude is a positive finite single.
Decimal shortestDecimal(double magnitude) {
  for (int count = 1; count <= 9; ++count) {
    for (const Decimal& decimal : candidates(magnitude, count)) {
      if (readsBackAs(scientificText(decimal), static_cast<float>(magnitude))) return decimal;
    }
  }
  return candidates(magnitude, 9).front();
}

}  // namespace

std::string shortestSingleScientificFallback(float value) {
  const std::string sign = std::signbit(value) ? "-" : "";
  if (value == 0.0f) return sign + "0e+00";
  return sign + scientificText(shortestDecimal(std::fabs(static_cast<double>(value))));
}

std::string shortestSingleScientific(float value) {
#if defined(__cpp_lib_to_chars)
  char buffer[32];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  return std::string(buffer, result.ptr);
#else
  return shortestSingleScientificFallback(value);
#endif
}

std::string shortestSingleTextFallback(float value) {
  const std::string sign = std::signbit(value) ? "-" : "";
  if (value == 0.0f) return sign + "0";
  const double magnitude = std::fabs(static_cast<double>(value));
  const Decimal shortest = shortestDecimal(magnitude);
  const Decimal& decimal = shortest;
  const int count = static_cast<int>(decimal.digits.size());
  const std::string scientific = scientificText(decimal);
  // The fixed form, whichever is shorter, fixed on a tie. A whole number is
  // written in full as "%.0f" writes it, every digit exact: as long as the
  // shortest digits padded with zeros, and what std::to_chars writes.
  std::string fixed;
  if (decimal.exponent >= count - 1) {
    if (decimal.exponent + 1 > static_cast<int>(scientific.size())) return sign + scientific;
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.0f", magnitude);
    fixed = buffer;
  } else if (decimal.exponent >= 0) {
    fixed = decimal.digits.substr(0, static_cast<std::size_t>(decimal.exponent) + 1) + "." +
            decimal.digits.substr(static_cast<std::size_t>(decimal.exponent) + 1);
  } else {
    fixed =
        "0." + std::string(static_cast<std::size_t>(-decimal.exponent - 1), '0') + decimal.digits;
  }
  return sign + (fixed.size() <= scientific.size() ? fixed : scientific);
}

std::string shortestSingleText(float value) {
#if defined(__cpp_lib_to_chars)
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
#else
  return shortestSingleTextFallback(value);
#endif
}

}  // namespace sheetfix
