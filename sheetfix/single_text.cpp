/*
 * Reads and writes singles as text, through the standard library's floating-point overloads where
 * it has them and through strtof and snprintf where it does not. The reading fallback marks out
 * the number by hand before strtof sees it, and the writing fallback uses that reader to test each
 * candidate text.
 */
#include "sheetfix/single_text.hpp"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <system_error>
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
  // An empty point would be found at position 0 and put a stray '.' in front of the number.
  if (point == "." || point.empty()) return;
  if (const std::size_t at = text.find(point); at != std::string::npos) text.replace(at, point.size(), ".");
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
  // A lone "-" or "." ends here, while "5." and ".5" pass, as digits on one side are enough.
  if (!any) return {first, std::errc::invalid_argument};
  if (p != last && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    if (q != last && (*q == '+' || *q == '-')) ++q;
    const char* exponent = q;
    while (q != last && isDecimalDigit(*q)) ++q;
    if (q != exponent) p = q;  // a letter without digits is not part of it
  }
  // The copy gives strtof the terminator it needs and holds just the marked extent, so it cannot
  // read past last or take forms such as hexadecimal.
  std::string text(first, p);
  pointToLocale(text);
  // strtof sets errno on a range error but does not clear it on success, so an old ERANGE would be
  // mistaken for a new one.
  errno = 0;
  const float read = std::strtof(text.c_str(), nullptr);
  // ERANGE also comes with a subnormal result, which is in range.
  if (errno == ERANGE && (std::isinf(read) || read == 0.0f)) return {p, std::errc::result_out_of_range};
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

std::string shortestSingleTextFallback(float value) {
  // The fewest significant digits that read back as the same single; nine
  // always do.
  char buffer[48];
  std::string text;
  // For 0.1 the first round gives "0.1" and stops; 16777216 starts as "2e+07" and is exact only at
  // eight digits.
  for (int digits = 1; digits <= 9; ++digits) {
    const int length = std::snprintf(buffer, sizeof buffer, "%.*g", digits, static_cast<double>(value));
    // A negative length means snprintf failed, and leaves the text empty.
    text.assign(buffer, static_cast<std::size_t>(std::max(length, 0)));
    pointFromLocale(text);
    float back = 0.0f;
    const auto read = singleFromCharsFallback(text.data(), text.data() + text.size(), back);
    // Comparing bits rather than values keeps -0 apart from 0.
    if (read.ec == std::errc{} && std::bit_cast<std::uint32_t>(back) == std::bit_cast<std::uint32_t>(value)) break;
  }
  return text;
}

std::string shortestSingleText(float value) {
#if defined(__cpp_lib_to_chars)
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  // to_chars writes no terminator, so the end comes from result.ptr.
  return std::string(buffer, result.ptr);
#else
  return shortestSingleTextFallback(value);
#endif
}

}  // namespace sheetfix
