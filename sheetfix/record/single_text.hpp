// Singles to and from text as std::to_chars and std::from_chars do it, also
// where the standard library lacks their floating-point overloads (libc++
// 14): there the fallbacks through snprintf and strtof stand in, with the
// same results and '.' as the point whatever the locale.
#pragma once

#include <charconv>
#include <string>

namespace sheetfix {

// std::from_chars for a single in decimal form: [-]digits[.digits] and an
// optional exponent e[+-]digits (either case). A subnormal result is in
// range; one that overflows or underflows to zero is result_out_of_range,
// with `value` untouched.
std::from_chars_result singleFromChars(const char* first, const char* last, float& value);
// The same through strtof. No infinities or NaNs.
std::from_chars_result singleFromCharsFallback(const char* first, const char* last, float& value);

// The shortest text that reads back as the same single, as std::to_chars
// gives it. REQUIRES: value is finite.
std::string shortestSingleText(float value);
// The shortest digits that read back as the same single, in scientific
// form ("1.2345679e+11"), as std::to_chars gives them with
// chars_format::scientific; for a whole number they may differ from
// shortestSingleText, which writes it in full. REQUIRES: value is finite.
std::string shortestSingleScientific(float value);
std::string shortestSingleScientificFallback(float value);
// The same text through snprintf: the shortest digits in fixed or
// scientific form ("d.ddde+XX"), whichever is shorter, fixed on a tie.
std::string shortestSingleTextFallback(float value);

}  // namespace sheetfix
