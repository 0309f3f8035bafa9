// The line editor as state: text, cursor and insert mode. Drawing is the
// console's job; this only applies keys.
#pragma once

#include <cstddef>
#include <string>

#include "console/input/keys.hpp"

namespace console {

enum class EditResult : std::uint8_t { Continue, Done, Bell };

struct LineEditor {
  static constexpr std::size_t kMaxLength = 255;

  std::string text;
  std::size_t cursor = 0;  // 0..text.size()
  bool insertMode = false;

  // Apply one key. Ctrl+C and Suspend are not editing keys and change nothing.
  EditResult apply(const Key& key);
};

}  // namespace console
