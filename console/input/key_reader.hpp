// The keyboard, the same on every platform: a KeySource (the platform's
// part) feeds a KeyReader, which decodes, queues and applies the two rules
// that are not editing:
// - Ctrl+Z suspends the program at once (KeySource::suspend), and the key
//   is gone;
// - Ctrl+C makes a break pending; keys typed before it are still taken,
//   keys after it are dropped. The Console throws BreakRequest where it
//   asks breakPending(): in line input once the earlier keys are used up,
//   and at every tick of long output.
// A source that ends is a hangup: the Console ends the run with Hangup
// (status 129) at the next key it wants or the next tick, and saves nothing.
//
// A backend supplies a KeySource only. A terminal delivers raw bytes, which
// go through the KeyDecoder, told here how long each came after the last
// (the decoder holds the Esc timeout rule); a console that reports key
// events (Win32) maps each to a Key itself and delivers whole keys, which
// skip the decoder. The Ctrl+C and Ctrl+Z rules apply to both alike.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "console/input/keys.hpp"

namespace console {

// One unit of input as the source got it.
using Arrival = std::variant<std::uint8_t, Key>;

class KeySource {
 public:
  enum class Status : std::uint8_t {
    Ready,        // input arrived (possibly only part of a key)
    TimedOut,     // nothing within the timeout
    Interrupted,  // a signal woke the wait (a resize, a resume): look at the screen
    Ended         // the input is gone for good: a hung-up terminal, a closed console
  };

  virtual ~KeySource() = default;
  // Waits at most `timeoutMs` (-1: without limit, 0: only looks) for input,
  // and appends what arrived to `out`, in the order it arrived. Never blocks
  // once something has arrived.
  virtual Status read(int timeoutMs, std::vector<Arrival>& out) = 0;
  // Drops input the system has received but not yet delivered.
  virtual void discard() {}
  // Ctrl+Z: stop the program the way the system does, and return once it
  // has been resumed. A system without job control does nothing.
  virtual void suspend() {}
};

class KeyReader {
 public:
  // Milliseconds from some fixed start; steady.
  using Clock = std::function<std::int64_t()>;
  // How long the fatal report's pause swallows keys before it waits for one.
  static constexpr int kReportPauseMs = 300;
  // Long output looks for typed keys at most this often.
  static constexpr int kPollIntervalMs = 5;

  explicit KeyReader(std::unique_ptr<KeySource> source, Clock clock = {});

  // Waits at most `timeoutMs` (-1: without limit) for keys and queues them.
  // A pending Esc is settled here once its timeout has passed, and the
  // Ctrl+Z and Ctrl+C rules are applied. It may return with nothing queued
  // (a timeout, a signal, a suspend); after it the screen may need drawing
  // again.
  void fill(int timeoutMs);
  // During long output: fill(0) at most every kPollIntervalMs.
  void poll();
  // The next queued key, in the order typed; nullopt when none is queued.
  std::optional<Key> take();

  bool breakPending() const { return breakPending_; }
  // The source has ended: no key will ever come again.
  bool ended() const { return ended_; }

  // Drops every key typed so far, a pending break included.
  void discard();
  // The fatal report's pause: keys typed during a short pause are dropped,
  // then one whole key is awaited (nothing of it left to reach the shell).
  // `afterEachWait` runs after every wait, to draw the screen again.
  void awaitAnyKey(const std::function<void()>& afterEachWait = {});

 private:
  void accept(const Key& key);
  // Milliseconds since the last byte arrived, as the decoder is told them.
  int silenceMs(std::int64_t nowMs) const;

  std::unique_ptr<KeySource> source_;
  Clock clock_;
  KeyDecoder decoder_;
  std::deque<Key> queue_;
  std::vector<Arrival> arrivals_;
  std::vector<Key> decoded_;
  std::int64_t lastByteMs_;
  std::int64_t lastPollMs_;
  bool breakPending_ = false;
  bool ended_ = false;
  bool suspendedInFill_ = false;  // the last fill suspended the program
};

}  // namespace console
