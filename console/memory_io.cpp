/*
 * Plays back scripted lines and keys from the front of a queue, one item a call and without ever
 * waiting, and keeps chosen screens as text.
 */
#include "console/memory_io.hpp"

#include <cstdint>

namespace console {

std::optional<std::string> LineScript::readLine(const std::function<void()>& /*onWake*/) {
  if (lines_.empty()) return std::nullopt;
  std::string line = std::move(lines_.front());
  lines_.pop_front();
  return line;
}

std::vector<Key> KeyScript::typed(std::string_view text) {
  std::vector<Key> keys;
  keys.reserve(text.size());
  for (char ch : text) {
    // Where char is signed, 0x82 would be negative; the cast keeps it 130 for Key::code.
    const auto byte = static_cast<std::uint8_t>(ch);
    switch (byte) {
      // CR and LF count separately, so "\r\n" types Enter twice.
      case '\r':
      case '\n': keys.push_back({KeyKind::Enter, 0}); break;
      case '\t': keys.push_back({KeyKind::Tab, 0}); break;
      case 3: keys.push_back({KeyKind::CtrlC, 0}); break;
      case 8:
      case 127: keys.push_back({KeyKind::Backspace, 0}); break;
      case 27: keys.push_back({KeyKind::Escape, 0}); break;
      default: keys.push_back({KeyKind::Character, byte}); break;
    }
  }
  return keys;
}

KeySource::Status KeyScript::read(int /*timeoutMs*/, std::vector<Arrival>& out) {
  // The timeout plays no part: an empty script reports Ended at once, never TimedOut.
  if (keys_.empty()) return Status::Ended;
  out.emplace_back(keys_.front());
  keys_.pop_front();
  return Status::Ready;
}

void FrameRecorder::show(const Screen& screen, Moment moment) {
  // Busy and KeyWait frames are dropped.
  if (moment == Moment::LineWait || moment == Moment::End) frames.push_back(textFrame(screen));
}

}  // namespace console
