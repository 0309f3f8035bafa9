// JSON strings: the one escaper both programs' JSON output and every
// message that shows a JSON string go through.
#pragma once

#include <string>
#include <string_view>

namespace console {

// Appends UTF-8 text as the inside of a JSON string: quotes and backslashes
// escaped, and every control character (C0, DEL, and C1, U+0080..U+009F)
// written as \u00XX, so that the string can be shown on a terminal too;
// everything else as it is.
void appendJsonEscaped(std::string& out, std::string_view utf8);

// The text as a whole JSON string, in its quotes: "\"a\\u001bb\"".
std::string jsonString(std::string_view utf8);

}  // namespace console
