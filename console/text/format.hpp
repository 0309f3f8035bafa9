// Template fields and the text of a number in one: "&" string fields and
// "#"/"." numeric fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace console {

// A value handed to a template: a string, a 16-bit or 32-bit integer, or a
// single-precision number.
using Value = std::variant<std::string_view, std::int16_t, std::int32_t, float>;

// The text of one numeric field with `integerPositions` "#" before the point
// and `decimalPlaces` after it, including the "%" overflow forms.
// REQUIRES: value does not hold a string.
std::string formatNumericField(int integerPositions, int decimalPlaces, const Value& value);

// A field of a template: "&" for a string, or "#"s with an optional "."
// and more "#"s for a number.
struct TemplateField {
  std::size_t start = 0;
  std::size_t length = 0;
  bool numeric = false;
  int integerPositions = 0;
  int decimalPlaces = 0;
};

// The most digit positions ("#") one numeric field may have.
inline constexpr int kMaxTemplateDigits = 24;

// The first field of `text` at or after `from`.
std::optional<TemplateField> findTemplateField(std::string_view text, std::size_t from);

}  // namespace console
