/*
 * Writes a template to the screen one value at a time. position_ carries the place from call to
 * call, and a used-up template starts over, so values may outnumber fields.
 */
#include "console/template_writer.hpp"

#include <optional>
#include <string_view>

#include "console/core/errors.hpp"
#include "console/screen/screen.hpp"

namespace console {

void TemplateWriter::setTemplate(std::string_view text) {
  template_.assign(text);
  position_ = 0;
}

void TemplateWriter::printFormatted(Screen& screen, const Value& value) {
  const std::string_view text = template_;
  // Searching from 0 rejects an empty template too, and keeps the field dereference below valid
  // after a wrap.
  if (!findTemplateField(text, 0)) raiseFatal(kIllegalFunctionCall);
  if (position_ >= text.size()) position_ = 0;
  // The position is 0 or the start of a field, so a field always follows.
  const std::optional<TemplateField> field = findTemplateField(text, position_);
  screen.writeChars(text.substr(position_, field->start - position_));
  if (field->integerPositions + field->decimalPlaces > kMaxTemplateDigits) {
    raiseFatal(kIllegalFunctionCall);
  }
  const bool isString = std::holds_alternative<std::string_view>(value);
  // Equal flags mean a string for a number field or a number for "&".
  if (isString == field->numeric) raiseFatal(kTypeMismatch);
  if (isString) {
    screen.writeChars(std::get<std::string_view>(value));
  } else {
    screen.writeChars(formatNumericField(field->integerPositions, field->decimalPlaces, value));
  }

  const std::size_t after = field->start + field->length;
  const std::optional<TemplateField> next = findTemplateField(text, after);
  const std::size_t stop = next ? next->start : text.size();
  screen.writeChars(text.substr(after, stop - after));
  // With "a#b&c" two calls leave 3, then 5, the size, so a third starts again at 0.
  position_ = stop;
}

void TemplateWriter::endOutput(Screen& screen, bool lineEnd) {
  if (lineEnd) screen.newLine();
  template_.clear();
  position_ = 0;
}

}  // namespace console
