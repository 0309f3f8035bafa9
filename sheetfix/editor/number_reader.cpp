#include "sheetfix/editor/number_reader.hpp"

#include <charconv>
#include <cstdint>
#include <string>
#include <system_error>

#include "sheetfix/record/single_text.hpp"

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

// The text of a decimal number, read past the blanks before each of its
// characters.
class DecimalScanner {
 public:
  explicit DecimalScanner(std::string_view text) : text_(text) {}

  // The next character that is not a blank; '\0' at the end.
  char peek() {
    while (at_ < text_.size() && isBlank(text_[at_])) ++at_;
    return at_ < text_.size() ? text_[at_] : '\0';
  }
  // Takes the character peek gave.
  void skip() { ++at_; }
  // What follows the character peek gave.
  std::string_view afterPeeked() const { return text_.substr(at_ + 1); }
  // Takes a '+' or '-' if one comes: true for '-'.
  bool negativeSign() {
    const char sign = peek();
    if (sign != '+' && sign != '-') return false;
    skip();
    return sign == '-';
  }
  // Takes the digits that come, blanks between them skipped.
  std::string digits() {
    std::string taken;
    while (isDigit(peek())) taken += text_[at_++];
    return taken;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

// A decimal number as read: its digits, and its text in the form
// std::from_chars takes (no blanks, no '+').
struct DecimalNumber {
  std::string text;
  std::string integerDigits;
  std::string fractionDigits;
  long exponent = 0;
};

// The sign, digits and fraction; false when there is no digit at all.
bool readMantissa(DecimalScanner& scanner, DecimalNumber& number) {
  if (scanner.negativeSign()) number.text += '-';
  number.integerDigits = scanner.digits();
  number.text += number.integerDigits;
  if (scanner.peek() == '.') {
    scanner.skip();
    number.fractionDigits = scanner.digits();
    number.text += '.';
    number.text += number.fractionDigits;
  }
  return !number.integerDigits.empty() || !number.fractionDigits.empty();
}

// An exponent letter, its sign and digits, if they come.
void readExponent(DecimalScanner& scanner, DecimalNumber& number) {
  const char letter = scanner.peek();
  if (letter != 'E' && letter != 'e' && letter != 'D' && letter != 'd') return;
  scanner.skip();
  const bool negative = scanner.negativeSign();
  // Far past any single's range; keeps the sum in `converted` from
  // overflowing.
  constexpr long kExponentCap = 100000;
  for (const char digit : scanner.digits()) {
    if (number.exponent < kExponentCap) number.exponent = number.exponent * 10 + (digit - '0');
  }
  if (negative) number.exponent = -number.exponent;
  number.text += 'e';
  number.text += std::to_string(number.exponent);
}

NumberReading converted(const DecimalNumber& number) {
  float value = 0.0f;
  if (singleFromChars(number.text.data(), number.text.data() + number.text.size(), value).ec ==
      std::errc::result_out_of_range) {
    // Out of range both ways: the power of ten of the leading digit tells a
    // number too large from one too small, which reads as 0.
    long magnitude = 0;
    const std::size_t lead = number.integerDigits.find_first_not_of('0');
    if (lead != std::string::npos) {
      magnitude = static_cast<long>(number.integerDigits.size() - lead) - 1;
    } else {
      magnitude = -static_cast<long>(number.fractionDigits.find_first_not_of('0')) - 1;
    }
    if (magnitude + number.exponent > 0) return {0.0f, true};
    return {};
  }
  // Negative zero reads as zero.
  return {value + 0.0f, false};
}

}  // namespace

NumberReading readNumber(std::string_view text) {
  DecimalScanner scanner(text);
  if (scanner.peek() == '&') return readRadix(scanner.afterPeeked());
  DecimalNumber number;
  if (!readMantissa(scanner, number)) return {};
  readExponent(scanner, number);
  return converted(number);
}

}  // namespace sheetfix
