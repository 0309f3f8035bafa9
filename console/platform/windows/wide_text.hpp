// Windows' wide strings and the programs' text in code page 437 codes,
// through the one conversion of console/text/cp437.hpp.
#pragma once

#include <string>
#include <string_view>

#include "console/text/cp437.hpp"

namespace console {

// wchar_t holds UTF-16 on Windows.
inline std::string cp437FromWide(std::wstring_view wide) {
  return utf16ToCp437(std::u16string(wide.begin(), wide.end()));
}

inline std::wstring wideFromCp437(std::string_view text) {
  const std::u16string wide = cp437ToUtf16(text);
  return std::wstring(wide.begin(), wide.end());
}

}  // namespace console
