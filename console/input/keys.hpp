// Keys and the decoder that turns terminal input bytes into them.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace console {

enum class KeyKind : std::uint8_t {
  Character,  // `code` holds the code page 437 code
  Enter,
  Backspace,
  Delete,
  Left,
  Right,
  CtrlLeft,
  CtrlRight,
  Home,
  End,
  Insert,
  Tab,
  CtrlEnd,
  Escape,
  CtrlC,
  Suspend,    // Ctrl+Z
  Unmappable  // a typed character code page 437 lacks: ring the bell
};

struct Key {
  KeyKind kind = KeyKind::Character;
  std::uint8_t code = 0;
  friend bool operator==(const Key&, const Key&) = default;
};

// The key a typed control character stands for, alike from a terminal's
// bytes and a console's characters: CR and LF Enter, BS and DEL Backspace,
// Tab, and ETX (Ctrl+C) the break; nullopt for any other. Esc and Ctrl+Z
// are each system's own: a terminal's Esc may begin a sequence, and only
// a terminal's job control suspends.
std::optional<KeyKind> controlKey(char32_t character);

// Byte-at-a-time decoder for the escape sequences of xterm, VTE, the Linux
// console, rxvt, tmux and screen, and for UTF-8 text. Unknown sequences are
// swallowed whole. It never reads a clock: the caller says how long it waited.
class KeyDecoder {
 public:
  // How long a lone ESC waits for the rest of a sequence.
  static constexpr int kEscapeTimeoutMs = 50;

  // Feed one byte that arrived `elapsedMs` after the previous one; decoded
  // keys are appended to `out` (none while a sequence is incomplete, two when
  // a timed-out ESC is followed by a plain key).
  void feed(std::uint8_t byte, int elapsedMs, std::vector<Key>& out);
  // No byte arrived for `elapsedMs`: once the timeout has passed, settle.
  void idle(int elapsedMs, std::vector<Key>& out);
  // No more of a pending sequence will come (the timeout has passed, or the
  // input is all there is): a lone ESC becomes Escape, a cut-short
  // character rings, any other incomplete sequence is dropped.
  void settle(std::vector<Key>& out);
  // A sequence or UTF-8 character is incomplete; the caller should wait at
  // most waitLimit for more bytes and then call idle.
  bool pending() const;
  // How long more to wait for the next byte after `elapsedMs` of silence:
  // the rest of the timeout (0 once it has passed) while a sequence is
  // pending, else -1, no limit.
  int waitLimit(int elapsedMs) const;

 private:
  enum class State : std::uint8_t { Ground, Escape, Csi, Ss3, Utf8, LinuxFn, Mouse };
  static constexpr bool timedOut(int elapsedMs) { return elapsedMs >= kEscapeTimeoutMs; }
  // One function a state: what the byte does there.
  void feedGround(std::uint8_t byte, std::vector<Key>& out);
  void feedEscape(std::uint8_t byte, std::vector<Key>& out);
  void feedCsi(std::uint8_t byte, std::vector<Key>& out);
  void feedSs3(std::uint8_t byte, std::vector<Key>& out);
  void feedLinuxFn(std::uint8_t byte, std::vector<Key>& out);
  void feedMouse();
  void feedUtf8(std::uint8_t byte, std::vector<Key>& out);
  // A parameter or intermediate byte of a CSI or SS3 sequence; past the
  // buffer the sequence is only marked too long.
  void keepParameterByte(std::uint8_t byte);
  void finishCsi(std::uint8_t final, std::vector<Key>& out);
  void reset();

  State state_ = State::Ground;
  std::uint8_t buffer_[32] = {};
  std::uint8_t length_ = 0;
  bool overflowed_ = false;
  char32_t codePoint_ = 0;
  int utf8Remaining_ = 0;
  // The lowest byte that may continue the UTF-8 character: raised for the
  // second byte of overlong forms.
  std::uint8_t utf8Low_ = 0x80;
  // After a bad UTF-8 byte its trailing continuation bytes are dropped
  // silently, so one bad character rings once.
  bool skipContinuations_ = false;
  int mouseRemaining_ = 0;
};

}  // namespace console
