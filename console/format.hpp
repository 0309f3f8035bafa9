// Template output: literal text with "&" string fields and "#"/"." numeric
// fields, filled one value at a time onto a Screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace console {

class Screen;

// A value handed to a template: a string, a 16-bit or 32-bit integer, or a
// single-precision number.
using Value = std::variant<std::string_view, std::int16_t, std::int32_t, float>;

// The text of one numeric field with `integerPositions` "#" before the point
// and `decimalPlaces` after it, including the "%" overflow forms.
// REQUIRES: value does not hold a string.
std::string formatNumericField(int integerPositions, int decimalPlaces, const Value& value);

// The state of one output statement: setTemplate, printFormatted per value,
// endOutput.
class TemplateWriter {
 public:
  void setTemplate(std::string_view text);
  // Writes literals up to the next field, the value in it, and the literals
  // after it up to the following field or the end. Fatal error 5 for a
  // template without fields or a field of more than 24 digit positions,
  // 13 for a value of the wrong kind.
  void printFormatted(Screen& screen, const Value& value);
  // Drops the template; with lineEnd a line end is written.
  void endOutput(Screen& screen, bool lineEnd);

 private:
  std::string template_;
  std::size_t position_ = 0;
};

}  // namespace console
