#include "console/input/key_reader.hpp"

#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>

namespace console {
namespace {

std::int64_t steadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

KeyReader::KeyReader(std::unique_ptr<KeySource> source, Clock clock)
    : source_(std::move(source)),
      clock_(clock ? std::move(clock) : Clock(&steadyMs)),
      lastByteMs_(clock_()),
      lastPollMs_(std::numeric_limits<std::int64_t>::min() / 2) {}

int KeyReader::silenceMs(std::int64_t nowMs) const {
  // Every silence past the Esc timeout means the same; the cap keeps one of
  // days within an int.
  return static_cast<int>(std::min<std::int64_t>(nowMs - lastByteMs_, 1 << 20));
}

void KeyReader::fill(int timeoutMs) {
  if (ended_) return;
  // A pending sequence waits no longer than the rest of its Esc timeout.
  const int rest = decoder_.waitLimit(silenceMs(clock_()));
  const bool waitIsEscapeRest = rest >= 0 && (timeoutMs < 0 || rest < timeoutMs);

  arrivals_.clear();
  suspendedInFill_ = false;
  const KeySource::Status status = source_->read(waitIsEscapeRest ? rest : timeoutMs, arrivals_);
  if (status == KeySource::Status::Ended) ended_ = true;
  const std::int64_t now = clock_();
  const int silence = silenceMs(now);

  decoded_.clear();
  bool sawByte = false;
  for (const Arrival& arrival : arrivals_) {
    if (const auto* byte = std::get_if<std::uint8_t>(&arrival)) {
      // Only the first byte of a read can come late; the rest came with it.
      decoder_.feed(*byte, sawByte ? 0 : silence, decoded_);
      sawByte = true;
    } else {
      decoded_.push_back(std::get<Key>(arrival));
    }
  }
  if (sawByte) {
    lastByteMs_ = now;
  } else if (decoder_.pending()) {
    // A timed wait may return a hair early by the clock; it still waited
    // the whole timeout. An ended source sends no more of the sequence.
    if ((waitIsEscapeRest && status == KeySource::Status::TimedOut) || ended_) {
      decoder_.settle(decoded_);
    } else {
      decoder_.idle(silence, decoded_);
    }
  }
  for (const Key& key : decoded_) accept(key);
}

void KeyReader::poll() {
  const std::int64_t now = clock_();
  if (now - lastPollMs_ < kPollIntervalMs) return;
  lastPollMs_ = now;
  fill(0);
}

std::optional<Key> KeyReader::take() {
  if (queue_.empty()) return std::nullopt;
  const Key key = queue_.front();
  queue_.pop_front();
  return key;
}

void KeyReader::accept(const Key& key) {
  switch (key.kind) {
    case KeyKind::Suspend:
      source_->suspend();
      suspendedInFill_ = true;
      return;
    case KeyKind::CtrlC: breakPending_ = true; return;
    default:
      // What follows a Ctrl+C is typed ahead of a break: it goes with it.
      if (!breakPending_) queue_.push_back(key);
      return;
  }
}

void KeyReader::discard() {
  source_->discard();
  queue_.clear();
  decoder_ = KeyDecoder{};
  breakPending_ = false;
}

void KeyReader::awaitAnyKey(const std::function<void()>& afterEachWait) {
  const std::int64_t pauseEnd = clock_() + kReportPauseMs;
  for (std::int64_t rest = kReportPauseMs; !ended_ && rest > 0; rest = pauseEnd - clock_()) {
    fill(static_cast<int>(rest));
    if (afterEachWait) afterEachWait();
  }
  discard();
  // Any key will do, Ctrl+C and keys the editor has no use for (F1) too,
  // but not Ctrl+Z. An arrow's sequence or a character's UTF-8 bytes are
  // read to their end so that none of it reaches the shell.
  bool typed = false;
  while (!ended_ && (!typed || decoder_.pending())) {
    fill(-1);
    typed = typed || (!arrivals_.empty() && !suspendedInFill_);
    if (afterEachWait) afterEachWait();
  }
  queue_.clear();
  breakPending_ = false;
}

}  // namespace console
