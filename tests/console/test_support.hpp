// Small helpers shared by the console layer's tests.
#pragma once

#include "console/input/keys.hpp"
#include "tests/support/fatal.hpp"
#include "tests/support/keys.hpp"

namespace console::test_support {

using ::test_support::fatalNumber;
using ::test_support::typed;

// The editing keys, by name.
inline constexpr Key kEnter{KeyKind::Enter, 0};
inline constexpr Key kBackspace{KeyKind::Backspace, 0};
inline constexpr Key kDelete{KeyKind::Delete, 0};
inline constexpr Key kLeft{KeyKind::Left, 0};
inline constexpr Key kRight{KeyKind::Right, 0};
inline constexpr Key kCtrlLeft{KeyKind::CtrlLeft, 0};
inline constexpr Key kCtrlRight{KeyKind::CtrlRight, 0};
inline constexpr Key kHome{KeyKind::Home, 0};
inline constexpr Key kEnd{KeyKind::End, 0};
inline constexpr Key kInsert{KeyKind::Insert, 0};
inline constexpr Key kTab{KeyKind::Tab, 0};
inline constexpr Key kCtrlEnd{KeyKind::CtrlEnd, 0};
inline constexpr Key kEscape{KeyKind::Escape, 0};
inline constexpr Key kCtrlC{KeyKind::CtrlC, 0};
inline constexpr Key kSuspend{KeyKind::Suspend, 0};
inline constexpr Key kUnmappable{KeyKind::Unmappable, 0};

}  // namespace console::test_support
