#pragma once

#include <string>
#include <string_view>

namespace console {

// Appends UTF-8 text as the inside of a JSON string: quotes, backslashes and
// control characters escaped, everything else as it is. Both programs' JSON
// output escapes through this one rule.
inline void appendJsonEscaped(std::string& out, std::string_view utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (const char c : utf8) {
    const auto code = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (code < 0x20) {
      out += "\\u00";
      out += kHex[code >> 4];
      out += kHex[code & 15];
    } else {
      out += c;
    }
  }
}

}  // namespace console
