// The line editor as state: text, cursor and insert mode. Drawing is the
// console's job; this only applies keys.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "keys.hpp"

namespace console {

enum class EditResult : std::uint8_t { Continue, Done, Bell, Break };

struct LineEditor {
  static constexpr std::size_t kMaxLength = 255;

  std::string text;
  std::size_t cursor = 0;  // 0..text.size()
  bool insertMode = false;

  // Apply one key. Suspend is not an editing key and returns Continue.
  EditResult apply(const Key& key);
};

// One string item from an input line: nullopt when the line holds more than
// one item (the caller shows "Redo from start" and asks again).
std::optional<std::string> parseInputItem(std::string_view line);

}  // namespace console
