#include "console/text/format.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "console/core/errors.hpp"

namespace console {
namespace {

// A single is expanded to this many significant digits before the field's
// own rounding: enough for every single to keep its value, few enough that
// 0.9995 and 9.9996 round the way they read.
constexpr int kSingleDigits = 7;

std::size_t hashRun(std::string_view text, std::size_t from) {
  std::size_t end = from;
  while (end < text.size() && text[end] == '#') ++end;
  return end - from;
}

// |value| = 0.digits x 10^exponent; digits has no leading zero unless the
// value is zero.
struct Decimal {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

Decimal integerDecimal(long long value) {
  Decimal result;
  result.negative = value < 0;
  const unsigned long long magnitude = result.negative
                                           ? 0ULL - static_cast<unsigned long long>(value)
                                           : static_cast<unsigned long long>(value);
  result.digits = std::to_string(magnitude);
  result.exponent = static_cast<int>(result.digits.size());
  return result;
}

// REQUIRES: value is finite.
Decimal singleDecimal(float value) {
  char buffer[32];
  // "-d.dddddde+XX"
  std::snprintf(buffer, sizeof buffer, "%.*e", kSingleDigits - 1, static_cast<double>(value));
  Decimal result;
  const char* p = buffer;
  if (*p == '-') {
    result.negative = true;
    ++p;
  }
  for (; *p != 'e'; ++p) {
    if (*p != '.') result.digits += *p;
  }
  result.exponent = std::atoi(p + 1) + 1;
  return result;
}

// Adds one to a string of decimal digits; "" counts as 0.
void incrementDigits(std::string& digits) {
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
}

// The first `keep` digits of the decimal, rounded half up on the dropped ones;
// the result may gain one digit from the carry.
std::string roundDigits(const Decimal& number, int keep) {
  const int count = static_cast<int>(number.digits.size());
  std::string kept;
  char firstDropped = '0';
  if (keep >= count) {
    kept = number.digits;
    kept.append(static_cast<std::size_t>(keep - count), '0');
  } else if (keep >= 0) {
    kept = number.digits.substr(0, static_cast<std::size_t>(keep));
    firstDropped = number.digits[static_cast<std::size_t>(keep)];
  }
  if (firstDropped >= '5') incrementDigits(kept);
  return kept;
}

// The number rounded to d decimal places, split for the fixed form.
struct Fixed {
  bool negative = false;
  std::string integerDigits;  // no leading zeros; empty below 1
  std::string fraction;       // exactly d digits
};

Fixed roundFixed(const Decimal& number, int decimalPlaces) {
  // The magnitude times 10^d, rounded: integer digits followed by d decimals.
  std::string scaled = roundDigits(number, number.exponent + decimalPlaces);
  const std::size_t firstNonZero = scaled.find_first_not_of('0');
  scaled.erase(0, firstNonZero == std::string::npos ? scaled.size() : firstNonZero);
  Fixed result;
  // A value that rounds to zero is shown without a sign.
  result.negative = number.negative && !scaled.empty();
  const auto places = static_cast<std::size_t>(decimalPlaces);
  if (scaled.size() < places) scaled.insert(0, places - scaled.size(), '0');
  result.integerDigits = scaled.substr(0, scaled.size() - places);
  result.fraction = scaled.substr(scaled.size() - places);
  return result;
}

int charactersNeeded(const Fixed& fixed) {
  return static_cast<int>(fixed.integerDigits.size()) + (fixed.negative ? 1 : 0);
}

// Blanks, sign, integer digits, point and decimals; a '%' first when the
// integer part is wider than the field, which then grows to fit it.
std::string fixedForm(int integerPositions, int decimalPlaces, const Fixed& fixed) {
  std::string out;
  int free = integerPositions - charactersNeeded(fixed);
  if (free < 0) {
    out += '%';
    free = 0;
  }
  // No integer digits: a single 0 takes the last free position, so a field
  // always shows at least one digit.
  const bool leadingZero = fixed.integerDigits.empty() && free > 0;
  if (leadingZero) --free;
  out.append(static_cast<std::size_t>(free), ' ');
  if (fixed.negative) out += '-';
  out += leadingZero ? std::string("0") : fixed.integerDigits;
  if (decimalPlaces > 0) {
    out += '.';
    out += fixed.fraction;
  }
  return out;
}

// The form behind '%' for a number more than four characters too wide: a
// mantissa with as many significant digits as the field has positions (at
// least one), then 'E', the exponent's sign and at least two digits:
// 1e20 in "#####" is "1.0000E+20".
std::string exponentialForm(int integerPositions, int decimalPlaces, const Decimal& number) {
  const int significant = std::max(integerPositions + decimalPlaces, 1);
  std::string mantissa = roundDigits(number, significant);
  int exponent = number.exponent - 1;
  if (static_cast<int>(mantissa.size()) > significant) {  // carry added a digit
    mantissa.pop_back();
    ++exponent;
  }
  std::string out = "%";
  if (number.negative) out += '-';
  out += mantissa[0];
  if (significant > 1) {
    out += '.';
    out.append(mantissa, 1);
  }
  out += 'E';
  out += exponent < 0 ? '-' : '+';
  const std::string exponentDigits = std::to_string(std::abs(exponent));
  if (exponentDigits.size() < 2) out += '0';
  out += exponentDigits;
  return out;
}

}  // namespace

std::string formatNumericField(int integerPositions, int decimalPlaces, const Value& value) {
  Decimal number;
  if (const auto* single = std::get_if<float>(&value)) {
    if (!std::isfinite(*single)) {
      // No digits to place: shown as overflowing, spelled as the C library does.
      char buffer[16];
      std::snprintf(buffer, sizeof buffer, "%%%f", static_cast<double>(*single));
      return buffer;
    }
    number = singleDecimal(*single);
  } else if (const auto* word = std::get_if<std::int16_t>(&value)) {
    number = integerDecimal(*word);
  } else {
    number = integerDecimal(std::get<std::int32_t>(value));
  }

  const Fixed fixed = roundFixed(number, decimalPlaces);
  if (charactersNeeded(fixed) - integerPositions > 4) {
    return exponentialForm(integerPositions, decimalPlaces, number);
  }
  return fixedForm(integerPositions, decimalPlaces, fixed);
}

std::optional<TemplateField> findTemplateField(std::string_view text, std::size_t from) {
  for (std::size_t i = from; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch == '&') return TemplateField{i, 1, false, 0, 0};
    const bool pointField = ch == '.' && i + 1 < text.size() && text[i + 1] == '#';
    if (ch != '#' && !pointField) continue;
    TemplateField field{i, 0, true, 0, 0};
    std::size_t end = i;
    const std::size_t integers = hashRun(text, end);
    end += integers;
    // The point belongs to the field only when a '#' follows it.
    if (end + 1 < text.size() && text[end] == '.' && text[end + 1] == '#') {
      const std::size_t decimals = hashRun(text, end + 1);
      field.decimalPlaces = static_cast<int>(decimals);
      end += 1 + decimals;
    }
    field.integerPositions = static_cast<int>(integers);
    field.length = end - i;
    return field;
  }
  return std::nullopt;
}

}  // namespace console
