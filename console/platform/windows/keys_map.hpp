// Win32 console key events as the line editor's keys. Pure, so that it is
// built and tested on every platform; the Win32 console backend calls it
// for each key event it reads.
#pragma once

#include <cstdint>
#include <optional>

#include "console/input/keys.hpp"

namespace console {

// The parts of a KEY_EVENT_RECORD that decide the key.
struct WindowsKeyEvent {
  bool keyDown = true;
  std::uint16_t virtualKey = 0;    // wVirtualKeyCode
  char16_t character = 0;          // uChar.UnicodeChar, one UTF-16 unit
  std::uint32_t controlState = 0;  // dwControlKeyState
};

// The key an event stands for; nullopt for events that are no key of the
// editor (key releases, Shift or Ctrl alone, Up and Down, Alt combinations,
// Ctrl+Z, which has no job control to go to here).
// - A character outside code page 437 is Unmappable; one outside the Basic
//   Multilingual Plane arrives as two surrogate events and rings once, on
//   its second half.
// - Ctrl and Alt together (AltGr on many keyboards) with a character give
//   that character.
// - The release of Alt that carries a character ends an Alt+numpad entry:
//   that character.
std::optional<Key> keyFromEvent(const WindowsKeyEvent& event);

}  // namespace console
