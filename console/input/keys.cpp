#include "console/input/keys.hpp"

#include <algorithm>
#include <optional>

#include "console/text/cp437.hpp"

namespace console {
namespace {

constexpr std::uint8_t kEsc = 0x1B;

enum class Introducer : std::uint8_t { Csi, Ss3 };

// Modifier parameter values as xterm encodes them: 1 + shift(1) + alt(2) +
// ctrl(4). A sequence without one counts as 1.
constexpr int kPlain = 1;
constexpr int kShift = 2;
constexpr int kCtrl = 5;
constexpr int kCtrlShift = 6;

struct SequenceRow {
  Introducer introducer;
  std::uint8_t final;
  int number;    // first parameter (1 when absent)
  int modifier;  // second parameter, after the rules in finishCsi
  KeyKind key;
};

// Every sequence that yields a key. Anything else the terminal sends (Up,
// Down, PgUp, PgDn, function keys, Ctrl+Home, Alt variants, reports) is
// swallowed whole. Shift variants were folded into the plain key before the
// lookup, so Shift+End still moves to the end.
constexpr SequenceRow kSequences[] = {
    // xterm, VTE, tmux, screen and the Linux console in normal cursor mode.
    {Introducer::Csi, 'D', 1, kPlain, KeyKind::Left},
    {Introducer::Csi, 'C', 1, kPlain, KeyKind::Right},
    {Introducer::Csi, 'H', 1, kPlain, KeyKind::Home},
    {Introducer::Csi, 'F', 1, kPlain, KeyKind::End},
    {Introducer::Csi, 'D', 1, kCtrl, KeyKind::CtrlLeft},
    {Introducer::Csi, 'C', 1, kCtrl, KeyKind::CtrlRight},
    {Introducer::Csi, 'F', 1, kCtrl, KeyKind::CtrlEnd},
    // The same keys in application cursor mode.
    {Introducer::Ss3, 'D', 1, kPlain, KeyKind::Left},
    {Introducer::Ss3, 'C', 1, kPlain, KeyKind::Right},
    {Introducer::Ss3, 'H', 1, kPlain, KeyKind::Home},
    {Introducer::Ss3, 'F', 1, kPlain, KeyKind::End},
    {Introducer::Ss3, 'D', 1, kCtrl, KeyKind::CtrlLeft},
    {Introducer::Ss3, 'C', 1, kCtrl, KeyKind::CtrlRight},
    {Introducer::Ss3, 'F', 1, kCtrl, KeyKind::CtrlEnd},
    // rxvt: Ctrl+Left/Right as lower-case SS3, Shift+Left/Right as
    // lower-case CSI.
    {Introducer::Ss3, 'd', 1, kPlain, KeyKind::CtrlLeft},
    {Introducer::Ss3, 'c', 1, kPlain, KeyKind::CtrlRight},
    {Introducer::Csi, 'd', 1, kPlain, KeyKind::Left},
    {Introducer::Csi, 'c', 1, kPlain, KeyKind::Right},
    // The editing keys: 1 and 4 are Home and End on the Linux console, tmux
    // and screen, 7 and 8 on rxvt.
    {Introducer::Csi, '~', 1, kPlain, KeyKind::Home},
    {Introducer::Csi, '~', 2, kPlain, KeyKind::Insert},
    {Introducer::Csi, '~', 3, kPlain, KeyKind::Delete},
    {Introducer::Csi, '~', 4, kPlain, KeyKind::End},
    {Introducer::Csi, '~', 7, kPlain, KeyKind::Home},
    {Introducer::Csi, '~', 8, kPlain, KeyKind::End},
    {Introducer::Csi, '~', 4, kCtrl, KeyKind::CtrlEnd},
    {Introducer::Csi, '~', 8, kCtrl, KeyKind::CtrlEnd},
};

std::optional<KeyKind> lookUp(Introducer introducer, std::uint8_t final, int number, int modifier) {
  for (const SequenceRow& row : kSequences) {
    if (row.introducer == introducer && row.final == final && row.number == number &&
        row.modifier == modifier) {
      return row.key;
    }
  }
  return std::nullopt;
}

bool isContinuation(std::uint8_t byte) { return byte >= 0x80 && byte <= 0xBF; }

}  // namespace

std::optional<KeyKind> controlKey(char32_t character) {
  switch (character) {
    case 13:
    case 10: return KeyKind::Enter;
    case 8:
    case 127: return KeyKind::Backspace;
    case 9: return KeyKind::Tab;
    case 3: return KeyKind::CtrlC;
    default: return std::nullopt;
  }
}

void KeyDecoder::reset() {
  state_ = State::Ground;
  length_ = 0;
  overflowed_ = false;
  codePoint_ = 0;
  utf8Remaining_ = 0;
  utf8Low_ = 0x80;
  mouseRemaining_ = 0;
}

bool KeyDecoder::pending() const { return state_ != State::Ground; }

int KeyDecoder::waitLimit(int elapsedMs) const {
  if (!pending()) return -1;
  return timedOut(elapsedMs) ? 0 : kEscapeTimeoutMs - elapsedMs;
}

void KeyDecoder::idle(int elapsedMs, std::vector<Key>& out) {
  if (timedOut(elapsedMs)) settle(out);
}

void KeyDecoder::settle(std::vector<Key>& out) {
  if (state_ == State::Escape) out.push_back({KeyKind::Escape, 0});
  // A character cut short by silence was still typed: ring for it.
  if (state_ == State::Utf8) out.push_back({KeyKind::Unmappable, 0});
  reset();
  skipContinuations_ = false;
}

void KeyDecoder::feed(std::uint8_t byte, int elapsedMs, std::vector<Key>& out) {
  // A byte after the timeout never continues a sequence: settle what is
  // pending exactly as idle would, then take the byte on its own.
  if (pending() && timedOut(elapsedMs)) settle(out);

  switch (state_) {
    case State::Ground: feedGround(byte, out); return;
    case State::Escape: feedEscape(byte, out); return;
    case State::Csi: feedCsi(byte, out); return;
    case State::Ss3: feedSs3(byte, out); return;
    case State::LinuxFn: feedLinuxFn(byte, out); return;
    case State::Mouse: feedMouse(); return;
    case State::Utf8: feedUtf8(byte, out); return;
  }
}

void KeyDecoder::feedEscape(std::uint8_t byte, std::vector<Key>& out) {
  if (byte == '[' || byte == 'O') {
    reset();
    state_ = byte == '[' ? State::Csi : State::Ss3;
    return;
  }
  if (byte == kEsc) {
    // Esc pressed twice: the first is a key, the second may still start a
    // sequence.
    out.push_back({KeyKind::Escape, 0});
    return;
  }
  // Any other byte within the timeout is the terminal's Alt prefix. The
  // editor has no Alt keys, so the pair is dropped; for a non-ASCII
  // character its continuation bytes go with it.
  reset();
  if (byte >= 0x80) skipContinuations_ = true;
}

void KeyDecoder::feedCsi(std::uint8_t byte, std::vector<Key>& out) {
  if (length_ == 0 && byte == '[') {
    state_ = State::LinuxFn;
    return;
  }
  // rxvt ends its Shift variants with '$', which is an intermediate byte in
  // the generic grammar; no key sequence uses it as one, so it ends the
  // sequence here instead of waiting for a final byte that never comes.
  if (byte == '$' || (byte >= 0x40 && byte <= 0x7E)) {
    finishCsi(byte, out);
    return;
  }
  if (byte >= 0x20 && byte <= 0x3F) {
    keepParameterByte(byte);
    return;
  }
  // A control or non-ASCII byte cannot belong to the sequence: it was cut
  // off, and the byte is a key of its own.
  reset();
  feedGround(byte, out);
}

void KeyDecoder::feedSs3(std::uint8_t byte, std::vector<Key>& out) {
  if (byte >= 0x30 && byte <= 0x3F) {
    // Old xterm put a modifier here (ESC O 5 D).
    keepParameterByte(byte);
    return;
  }
  if (byte >= 0x40 && byte <= 0x7E) {
    finishCsi(byte, out);
    return;
  }
  reset();
  feedGround(byte, out);
}

void KeyDecoder::feedLinuxFn(std::uint8_t byte, std::vector<Key>& out) {
  // ESC [ [ A..E are F1..F5 on the Linux console: no editing key.
  reset();
  if (byte < 0x40 || byte > 0x7E) feedGround(byte, out);
}

void KeyDecoder::feedMouse() {
  // The three raw bytes of an X10 mouse report may be anything.
  if (--mouseRemaining_ == 0) reset();
}

void KeyDecoder::keepParameterByte(std::uint8_t byte) {
  if (length_ < sizeof(buffer_)) {
    buffer_[length_++] = byte;
  } else {
    overflowed_ = true;
  }
}

void KeyDecoder::feedGround(std::uint8_t byte, std::vector<Key>& out) {
  if (skipContinuations_) {
    if (isContinuation(byte)) return;
    skipContinuations_ = false;
  }
  if (const std::optional<KeyKind> control = controlKey(byte)) {
    out.push_back({*control, 0});
    return;
  }
  if (byte == 26) {
    out.push_back({KeyKind::Suspend, 0});
    return;
  }
  if (byte == kEsc) {
    state_ = State::Escape;
    return;
  }
  if (byte < 32) return;  // other control keys do nothing
  if (byte < 127) {
    out.push_back({KeyKind::Character, byte});
    return;
  }
  if (byte >= 0xC2 && byte <= 0xDF) {
    state_ = State::Utf8;
    codePoint_ = byte & 0x1Fu;
    utf8Remaining_ = 1;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    state_ = State::Utf8;
    codePoint_ = byte & 0x0Fu;
    utf8Remaining_ = 2;
    if (byte == 0xE0) utf8Low_ = 0xA0;  // below is overlong
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    state_ = State::Utf8;
    codePoint_ = byte & 0x07u;
    utf8Remaining_ = 3;
    if (byte == 0xF0) utf8Low_ = 0x90;  // below is overlong
  } else {
    // A stray continuation byte, an overlong lead (C0, C1) or a lead past
    // U+10FFFF. Surrogates and code points past U+10FFFF that get through
    // the leads have no code page 437 code, so they ring all the same.
    out.push_back({KeyKind::Unmappable, 0});
    skipContinuations_ = true;
  }
}

void KeyDecoder::feedUtf8(std::uint8_t byte, std::vector<Key>& out) {
  if (byte < utf8Low_ || byte > 0xBF) {
    out.push_back({KeyKind::Unmappable, 0});
    reset();
    if (isContinuation(byte)) {
      skipContinuations_ = true;  // the rest of the bad character
    } else {
      feedGround(byte, out);  // the character was cut short by a new key
    }
    return;
  }
  codePoint_ = (codePoint_ << 6) | (byte & 0x3Fu);
  utf8Low_ = 0x80;
  if (--utf8Remaining_ > 0) return;
  const std::optional<std::uint8_t> code = unicodeToCp437(codePoint_);
  out.push_back(code ? Key{KeyKind::Character, *code} : Key{KeyKind::Unmappable, 0});
  reset();
}

void KeyDecoder::finishCsi(std::uint8_t final, std::vector<Key>& out) {
  const Introducer introducer = state_ == State::Ss3 ? Introducer::Ss3 : Introducer::Csi;
  const bool overflowed = overflowed_;
  const std::uint8_t length = length_;

  // Parameters: up to two decimal numbers separated by ';', an empty one
  // meaning 1. Private markers, sub-parameters and intermediates belong to
  // reports and extended key protocols, none of them an editing key.
  int params[2] = {kPlain, kPlain};
  int count = 0;
  bool valid = !overflowed;
  int value = -1;
  for (std::uint8_t i = 0; valid && i < length; ++i) {
    const std::uint8_t byte = buffer_[i];
    if (byte >= '0' && byte <= '9') {
      value = std::min((value < 0 ? 0 : value) * 10 + (byte - '0'), 10000);
    } else if (byte == ';' && count < 1) {
      params[count++] = value < 0 ? kPlain : value;
      value = -1;
    } else {
      valid = false;
    }
  }
  if (valid && length > 0) params[count++] = value < 0 ? kPlain : value;
  reset();
  if (!valid) return;

  if (introducer == Introducer::Csi && final == 'M' && length == 0) {
    // An X10 mouse report: three raw bytes follow.
    state_ = State::Mouse;
    mouseRemaining_ = 3;
    return;
  }

  int number = params[0];
  int modifier = params[1];
  std::uint8_t key = final;
  if (final == '^' || final == '$' || final == '@') {
    // rxvt marks Ctrl, Shift and Ctrl+Shift by the final byte (ESC [ 8 ^).
    if (count != 1) return;
    modifier = final == '^' ? kCtrl : final == '$' ? kShift : kCtrlShift;
    key = '~';
  } else if (final != '~' && count == 1) {
    // A lone parameter on a letter key is its modifier (ESC [ 5 D).
    modifier = number;
    number = 1;
  }
  // Shift only marks a selection elsewhere, and the line has none, so
  // Shift+key is the plain key. Alt and Ctrl+Shift mean nothing here and
  // find no row.
  if (modifier == kShift) modifier = kPlain;

  if (const std::optional<KeyKind> kind = lookUp(introducer, key, number, modifier)) {
    out.push_back({*kind, 0});
  }
}

}  // namespace console
