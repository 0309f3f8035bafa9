/*
 * Checks how one Windows console key event becomes an editing key, a character of code page 437 or
 * no key. Each test walks a table of hand-built events, passes every event to keyFromEvent on its
 * own and compares the optional result with the row's key. The tables split by what decides the
 * outcome: the virtual key, the character, or the control state together with press and release.
 */
#include "console/platform/windows/keys_map.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

#include "tests/console/test_support.hpp"

namespace console {

// Sits in the namespace of Key, outside the unnamed one, because GoogleTest finds PrintTo by
// argument-dependent lookup. The casts make a code print as a number and not as a raw character.
void PrintTo(const Key& key, std::ostream* os) {
  *os << "kind " << static_cast<int>(key.kind) << " code " << static_cast<int>(key.code);
}

namespace {

using namespace test_support;

// Virtual keys and control states as the Win32 headers have them.
constexpr std::uint16_t kVkBack = 0x08, kVkTab = 0x09, kVkReturn = 0x0D, kVkShift = 0x10,
                        kVkControl = 0x11, kVkMenu = 0x12, kVkEscape = 0x1B, kVkEnd = 0x23,
                        kVkHome = 0x24, kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27,
                        kVkDown = 0x28, kVkInsert = 0x2D, kVkDelete = 0x2E, kVkNumpad7 = 0x67,
                        kVkF1 = 0x70, kVkOem102 = 0xE2;
// Bit flags, joined with | in the tables. AltGr arrives as right Alt plus left Ctrl, 0x01 | 0x08 =
// 0x09, so a set Ctrl bit alone does not mean a control key.
constexpr std::uint32_t kRightAlt = 0x01, kLeftAlt = 0x02, kRightCtrl = 0x04, kLeftCtrl = 0x08,
                        kShift = 0x10, kNumLock = 0x20, kCapsLock = 0x80, kEnhanced = 0x100;

// Win32 gives letter and digit keys the ASCII value of the capital or digit. Pass 'A', not 'a':
// 0x61 is a keypad digit there.
constexpr std::uint16_t vk(char letterOrDigit) { return static_cast<std::uint16_t>(letterOrDigit); }
// Takes a code page 437 code, not a Unicode value: U+00E9 is expected as ch(130).
Key ch(unsigned char code) { return {KeyKind::Character, code}; }

struct Case {
  const char* what;
  WindowsKeyEvent event;
  // Empty means the event gives no key at all, which differs from kUnmappable, a key in its own
  // right.
  std::optional<Key> key;
};

// The virtual key must win over the character: Ctrl+Enter carries LF and Ctrl+Backspace 0x7F, yet
// both give the plain key. Ctrl changes only Left, Right and End here; Ctrl+Home stays Home.
TEST(KeyFromEventTest, EditingKeysByVirtualKeyWhateverTheCharacterAndLocks) {
  const Case cases[] = {
      {"Enter", {true, kVkReturn, u'\r', 0}, kEnter},
      {"keypad Enter", {true, kVkReturn, u'\r', kEnhanced | kNumLock}, kEnter},
      {"Ctrl+Enter gives LF", {true, kVkReturn, u'\n', kLeftCtrl}, kEnter},
      {"Backspace", {true, kVkBack, u'\b', 0}, kBackspace},
      {"Ctrl+Backspace gives DEL", {true, kVkBack, 0x7F, kRightCtrl}, kBackspace},
      {"Tab", {true, kVkTab, u'\t', 0}, kTab},
      {"Shift+Tab", {true, kVkTab, u'\t', kShift}, kTab},
      {"Esc", {true, kVkEscape, 0x1B, 0}, kEscape},
      {"Left", {true, kVkLeft, 0, kEnhanced}, kLeft},
      {"Right", {true, kVkRight, 0, kEnhanced}, kRight},
      {"Ctrl+Left", {true, kVkLeft, 0, kEnhanced | kLeftCtrl}, kCtrlLeft},
      {"Ctrl+Right (right Ctrl)", {true, kVkRight, 0, kEnhanced | kRightCtrl}, kCtrlRight},
      {"Home", {true, kVkHome, 0, kEnhanced}, kHome},
      {"End", {true, kVkEnd, 0, kEnhanced}, kEnd},
      {"keypad End, Num Lock off", {true, kVkEnd, 0, 0}, kEnd},
      {"Ctrl+End", {true, kVkEnd, 0, kEnhanced | kLeftCtrl}, kCtrlEnd},
      {"Ctrl+Home is Home", {true, kVkHome, 0, kLeftCtrl}, kHome},
      {"Ins", {true, kVkInsert, 0, kEnhanced}, kInsert},
      {"Del", {true, kVkDelete, 0, kEnhanced}, kDelete},
      {"Shift+Del", {true, kVkDelete, 0, kEnhanced | kShift}, kDelete},
      {"Caps Lock on changes nothing", {true, kVkLeft, 0, kEnhanced | kCapsLock}, kLeft},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(keyFromEvent(c.event), c.key);
  }
}

// AltGr characters must get through although their Ctrl bit is set. An emoji comes as two UTF-16
// halves in two events; only the second gives kUnmappable, so one emoji counts as one bad
// character, not two.
TEST(KeyFromEventTest, CharactersGoThroughCodePage437) {
  const Case cases[] = {
      {"a", {true, vk('A'), u'a', 0}, ch('a')},
      {"A with Shift", {true, vk('A'), u'A', kShift}, ch('A')},
      {"digit", {true, vk('7'), u'7', 0}, ch('7')},
      {"space", {true, 0x20, u' ', 0}, ch(' ')},
      {"keypad 7, Num Lock on", {true, kVkNumpad7, u'7', kNumLock}, ch('7')},
      {"e acute", {true, vk('E'), u'\u00E9', 0}, ch(130)},
      {"sharp s", {true, 0xDB, u'\u00DF', 0}, ch(225)},
      {"pound sign", {true, vk('3'), u'\u00A3', kShift}, ch(156)},
      {"AltGr+Q gives @", {true, vk('Q'), u'@', kRightAlt | kLeftCtrl}, ch('@')},
      {"AltGr+< gives |", {true, kVkOem102, u'|', kRightAlt | kLeftCtrl}, ch('|')},
      {"euro sign is not in the code page",
       {true, vk('E'), u'\u20AC', kRightAlt | kLeftCtrl},
       kUnmappable},
      {"Cyrillic letter", {true, vk('F'), u'\u0430', 0}, kUnmappable},
      {"first half of an emoji waits", {true, 0, u'\xD83D', 0}, std::nullopt},
      {"second half rings", {true, 0, u'\xDE00', 0}, kUnmappable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(keyFromEvent(c.event), c.key);
  }
}

// Ctrl+C counts with character 3 or 0, while other Ctrl combinations go by their control
// character, such as 8 for Backspace. Releases give nothing, except that releasing Alt delivers a
// character composed on the keypad: U+00E9 becomes 130, and character 0 gives no key.
TEST(KeyFromEventTest, ControlKeysAltAndReleases) {
  const Case cases[] = {
      {"Ctrl+C", {true, vk('C'), 3, kLeftCtrl}, kCtrlC},
      {"Ctrl+C without its character", {true, vk('C'), 0, kRightCtrl}, kCtrlC},
      {"Ctrl+Shift+C", {true, vk('C'), 3, kLeftCtrl | kShift}, kCtrlC},
      {"Ctrl+Break", {true, 0x03, 3, kLeftCtrl | kEnhanced}, kCtrlC},
      {"Ctrl+Z: no job control here", {true, vk('Z'), 26, kLeftCtrl}, std::nullopt},
      {"Ctrl+A does nothing", {true, vk('A'), 1, kLeftCtrl}, std::nullopt},
      {"Ctrl+H is Backspace", {true, vk('H'), 8, kLeftCtrl}, kBackspace},
      {"Ctrl+I is Tab", {true, vk('I'), 9, kLeftCtrl}, kTab},
      {"Ctrl+M is Enter", {true, vk('M'), 13, kLeftCtrl}, kEnter},
      {"Ctrl+[ is Esc", {true, 0xDB, 27, kLeftCtrl}, kEscape},
      {"Alt+x is no key", {true, vk('X'), u'x', kLeftAlt}, std::nullopt},
      {"Alt+C is no break", {true, vk('C'), u'c', kLeftAlt}, std::nullopt},
      {"Shift alone", {true, kVkShift, 0, kShift}, std::nullopt},
      {"Ctrl alone", {true, kVkControl, 0, kLeftCtrl}, std::nullopt},
      {"Alt alone", {true, kVkMenu, 0, kLeftAlt}, std::nullopt},
      {"Up", {true, kVkUp, 0, kEnhanced}, std::nullopt},
      {"Down", {true, kVkDown, 0, kEnhanced}, std::nullopt},
      {"F1", {true, kVkF1, 0, 0}, std::nullopt},
      {"a key that names nothing", {true, 0, 0, 0}, std::nullopt},
      {"release of a", {false, vk('A'), u'a', 0}, std::nullopt},
      {"release of Enter", {false, kVkReturn, u'\r', 0}, std::nullopt},
      {"release of Alt after Alt+0233 on the keypad", {false, kVkMenu, u'\u00E9', 0}, ch(130)},
      {"release of Alt after Alt+Tab", {false, kVkMenu, 0, 0}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(keyFromEvent(c.event), c.key);
  }
}

}  // namespace
}  // namespace console
