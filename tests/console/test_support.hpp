// Small helpers shared by the console layer's tests.
#pragma once

#include "console/input/keys.hpp"
#include "tests/support/fatal.hpp"
#include "tests/support/keys.hpp"

namespace test_support {

// The editing keys, by name.
inline constexpr console::Key kEnter{console::KeyKind::Enter, 0};
// The kind alone tells these keys apart, as the second value is 0 in each of them; a key added
// here needs a kind of its own. Being inline, each constant has one definition however many test
// files include this header, and being constexpr, it has its value before any test table is
// initialised at run time.
inline constexpr console::Key kBackspace{console::KeyKind::Backspace, 0};
inline constexpr console::Key kDelete{console::KeyKind::Delete, 0};
inline constexpr console::Key kLeft{console::KeyKind::Left, 0};
inline constexpr console::Key kRight{console::KeyKind::Right, 0};
inline constexpr console::Key kCtrlLeft{console::KeyKind::CtrlLeft, 0};
inline constexpr console::Key kCtrlRight{console::KeyKind::CtrlRight, 0};
inline constexpr console::Key kHome{console::KeyKind::Home, 0};
inline constexpr console::Key kEnd{console::KeyKind::End, 0};
inline constexpr console::Key kInsert{console::KeyKind::Insert, 0};
inline constexpr console::Key kTab{console::KeyKind::Tab, 0};
inline constexpr console::Key kCtrlEnd{console::KeyKind::CtrlEnd, 0};
inline constexpr console::Key kEscape{console::KeyKind::Escape, 0};
inline constexpr console::Key kCtrlC{console::KeyKind::CtrlC, 0};
inline constexpr console::Key kSuspend{console::KeyKind::Suspend, 0};
inline constexpr console::Key kUnmappable{console::KeyKind::Unmappable, 0};

}  // namespace test_support
