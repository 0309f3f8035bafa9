#include "sheetfix/number_reader.hpp"

#include <charconv>
#include <cstdint>
#include <string>
#include <system_error>

#include "sheetfix/single_text.hpp"

namespace sheetfix {
namespace {

bool isBlank(char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r'; }
bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }

int hexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// Reads the digits after "&", "&H" or "&O". `text` starts after the "&".
NumberReading readRadix(std::string_view text) {
  unsigned base = 8;
  std::size_t i = 0;
  if (!text.empty() && (text[0] == 'H' || text[0] == 'h')) {
    base = 16;
    i = 1;
  } else if (!text.empty() && (text[0] == 'O' || text[0] == 'o')) {
    i = 1;
  }
  std::uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const int digit = hexDigit(text[i]);
    if (digit < 0 || static_cast<unsigned>(digit) >= base) break;
    value = value * base + static_cast<unsigned>(digit);
    // More digits cannot bring it back into 32 bits.
    if (value > 0xFFFFFFFFu) return {0.0f, true};
  }
  if (value <= 0xFFFFu) {
    return {static_cast<float>(static_cast<std::int16_t>(static_cast<std::uint16_t>(value))),
            false};
  }
  return {static_cast<float>(static_cast<std::int32_t>(static_cast<std::uint32_t>(value))), false};
}

}  // namespace

NumberReading readNumber(std::string_view text) {
  std::size_t i = 0;
  const auto skipBlanks = [&] {
    while (i < text.size() && isBlank(text[i])) ++i;
  };
  const auto peek = [&]() -> char {
    skipBlanks();
    return i < text.size() ? text[i] : '\0';
  };

  skipBlanks();
  if (i < text.size() && text[i] == '&') return readRadix(text.substr(i + 1));

  // The characters of the number without blanks or '+', in the form
  // std::from_chars takes.
  std::string number;
  if (const char sign = peek(); sign == '+' || sign == '-') {
    if (sign == '-') number += '-';
    ++i;
  }
  std::string integerDigits;
  std::string fractionDigits;
  while (isDigit(peek())) integerDigits += text[i++];
  number += integerDigits;
  if (peek() == '.') {
    ++i;
    while (isDigit(peek())) fractionDigits += text[i++];
    number += '.';
    number += fractionDigits;
  }
  if (integerDigits.empty() && fractionDigits.empty()) return {};

  long exponent = 0;
  if (const char letter = peek();
      letter == 'E' || letter == 'e' || letter == 'D' || letter == 'd') {
    ++i;
    bool negative = false;
    if (const char sign = peek(); sign == '+' || sign == '-') {
      negative = sign == '-';
      ++i;
    }
    // Far past any single's range; keeps the sum below from overflowing.
    constexpr long kExponentCap = 100000;
    while (isDigit(peek())) {
      if (exponent < kExponentCap) exponent = exponent * 10 + (text[i] - '0');
      ++i;
    }
    if (negative) exponent = -exponent;
    number += 'e';
    number += std::to_string(exponent);
  }

  float value = 0.0f;
  if (singleFromChars(number.data(), number.data() + number.size(), value).ec ==
      std::errc::result_out_of_range) {
    // Out of range both ways: the power of ten of the leading digit tells a
    // number too large from one too small, which reads as 0.
    long magnitude = 0;
    const std::size_t lead = integerDigits.find_first_not_of('0');
    if (lead != std::string::npos) {
      magnitude = static_cast<long>(integerDigits.size() - lead) - 1;
    } else {
      magnitude = -static_cast<long>(fractionDigits.find_first_not_of('0')) - 1;
    }
    if (magnitude + exponent > 0) return {0.0f, true};
    return {};
  }
  // Negative zero reads as zero.
  return {value + 0.0f, false};
}

}  // namespace sheetfix
