// ASCII case changes for names and keywords; bytes outside A-Z and a-z pass
// through, so code page 437 text is never touched and no locale matters.
#pragma once

#include <string>
#include <string_view>

namespace console {

inline std::string asciiUpper(std::string_view text) {
  std::string result(text);
  for (char& ch : result) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  return result;
}

inline std::string asciiLower(std::string_view text) {
  std::string result(text);
  for (char& ch : result) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return result;
}

}  // namespace console
