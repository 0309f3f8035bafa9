#include "console/platform/windows/keys_map.hpp"

#include "console/text/cp437.hpp"

namespace console {
namespace {

// Virtual key codes and control key states, as the Win32 headers define
// them; spelled out so that this builds without them.
constexpr std::uint16_t kVkBack = 0x08;
constexpr std::uint16_t kVkTab = 0x09;
constexpr std::uint16_t kVkReturn = 0x0D;
constexpr std::uint16_t kVkMenu = 0x12;  // Alt
constexpr std::uint16_t kVkEscape = 0x1B;
constexpr std::uint16_t kVkEnd = 0x23;
constexpr std::uint16_t kVkHome = 0x24;
constexpr std::uint16_t kVkLeft = 0x25;
constexpr std::uint16_t kVkRight = 0x27;
constexpr std::uint16_t kVkInsert = 0x2D;
constexpr std::uint16_t kVkDelete = 0x2E;
constexpr std::uint16_t kVkC = 0x43;

constexpr std::uint32_t kRightAlt = 0x0001;
constexpr std::uint32_t kLeftAlt = 0x0002;
constexpr std::uint32_t kRightCtrl = 0x0004;
constexpr std::uint32_t kLeftCtrl = 0x0008;

constexpr bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

std::optional<Key> fromCharacter(char16_t character) {
  if (const std::optional<KeyKind> control = controlKey(character)) return Key{*control, 0};
  if (character == 27) return Key{KeyKind::Escape, 0};
  if (character < 32) return std::nullopt;  // other control keys do nothing
  // The first half of a pair says nothing yet; the second half stands for
  // the whole character, which code page 437 never has.
  if (isHighSurrogate(character)) return std::nullopt;
  if (isLowSurrogate(character)) return Key{KeyKind::Unmappable, 0};
  if (const std::optional<std::uint8_t> code = unicodeToCp437(character)) {
    return Key{KeyKind::Character, *code};
  }
  return Key{KeyKind::Unmappable, 0};
}

}  // namespace

std::optional<Key> keyFromEvent(const WindowsKeyEvent& event) {
  if (!event.keyDown) {
    if (event.virtualKey == kVkMenu && event.character != 0) return fromCharacter(event.character);
    return std::nullopt;
  }
  const bool ctrl = (event.controlState & (kLeftCtrl | kRightCtrl)) != 0;
  const bool alt = (event.controlState & (kLeftAlt | kRightAlt)) != 0;

  switch (event.virtualKey) {
    case kVkLeft: return Key{ctrl ? KeyKind::CtrlLeft : KeyKind::Left, 0};
    case kVkRight: return Key{ctrl ? KeyKind::CtrlRight : KeyKind::Right, 0};
    case kVkHome: return Key{KeyKind::Home, 0};
    case kVkEnd: return Key{ctrl ? KeyKind::CtrlEnd : KeyKind::End, 0};
    case kVkInsert: return Key{KeyKind::Insert, 0};
    case kVkDelete: return Key{KeyKind::Delete, 0};
    // These by their key, whatever character a layout or a modifier gives.
    case kVkReturn: return Key{KeyKind::Enter, 0};
    case kVkBack: return Key{KeyKind::Backspace, 0};
    case kVkTab: return Key{KeyKind::Tab, 0};
    case kVkEscape: return Key{KeyKind::Escape, 0};
    default: break;
  }
  // Ctrl+C arrives as character 3 while processed input is off; some
  // consoles leave the character out when Ctrl is held.
  if (ctrl && !alt && event.virtualKey == kVkC) return Key{KeyKind::CtrlC, 0};
  if (event.character == 0) return std::nullopt;
  // Alt with a key is no key of the editor; Ctrl with Alt is AltGr.
  if (alt && !ctrl) return std::nullopt;
  return fromCharacter(event.character);
}

}  // namespace console
