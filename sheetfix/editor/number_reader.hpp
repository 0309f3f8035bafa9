// Reads the number at the start of a stat command's value text.
//
// Decimal: blanks (space, tab, line feed, carriage return) are skipped in
// front of the number and inside it ('1 2' is 12); an optional sign, digits
// with an optional point and fraction, and an optional exponent (E or D,
// either case, with an optional sign and digits). An exponent letter with
// no digits after it counts as exponent 0 ('2e' is 2).
// Radix forms, with no blanks inside: &H hexadecimal, &O octal, & followed
// directly by digits octal. Their value is taken as a signed 16-bit number
// up to FFFF (&HFFFF is -1), as a signed 32-bit number up to FFFFFFFF, and
// is too large beyond.
// Reading stops at the first character that cannot continue the number;
// type marks after the digits ('!', '#', '%', '&') end it like any other
// character. Text that does not start with a number reads as 0.
#pragma once

#include <string_view>

namespace sheetfix {

struct NumberReading {
  float value = 0.0f;
  // The number is beyond the single-precision range or, in a radix form,
  // beyond 32 bits; `value` is then 0.
  bool tooLarge = false;
};

// Converts in the "C" way whatever the locale: the point is always '.'.
NumberReading readNumber(std::string_view text);

}  // namespace sheetfix
