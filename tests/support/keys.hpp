// Keys as a test types them.
#pragma once

#include <initializer_list>
#include <string_view>
#include <vector>

#include "console/input/keys.hpp"
#include "console/memory_io.hpp"

namespace test_support {

// The keys of typing `text` (as KeyScript reads it: '\r' is Enter, '\t' Tab,
// 3 Ctrl+C), then the keys `after`.
inline std::vector<console::Key> typed(std::string_view text,
                                       std::initializer_list<console::Key> after = {}) {
  std::vector<console::Key> keys = console::KeyScript::typed(text);
  keys.insert(keys.end(), after.begin(), after.end());
  return keys;
}

}  // namespace test_support
