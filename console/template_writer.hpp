// Template output: literal text with "&" string fields and "#"/"." numeric
// fields, filled one value at a time onto a Screen.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "console/text/format.hpp"

namespace console {

class Screen;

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
