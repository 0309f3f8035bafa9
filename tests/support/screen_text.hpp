// Text read back from a screen model.
#pragma once

#include <cstddef>
#include <string>

#include "console/screen/screen.hpp"

namespace test_support {

// `length` characters of `row` from `column` on, cut at the right edge.
inline std::string textAt(const console::Screen& screen, int row, int column, std::size_t length) {
  std::string text;
  for (int c = column; c < column + static_cast<int>(length) && c <= console::kColumns; ++c) {
    text += static_cast<char>(screen.at(row, c).code);
  }
  return text;
}

}  // namespace test_support
