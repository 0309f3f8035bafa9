// When a drawn screen sends a frame: at every input wait and at the end at
// once; during long output at most every kBusyFrameMs. Both platforms'
// screen outputs follow this rule; it is told the time, so tests drive it.
#pragma once

#include <cstdint>

#include "console/io.hpp"

namespace console {

class FramePacer {
 public:
  static constexpr std::int64_t kBusyFrameMs = 50;

  explicit FramePacer(std::int64_t nowMs) : lastFrameMs_(nowMs) {}

  // True when the frame offered at `moment` goes out now.
  bool due(Moment moment, std::int64_t nowMs) {
    if (moment != Moment::Busy) {
      waited_ = true;
      return true;
    }
    // The time spent waiting for input is no time spent drawing: the clock
    // for a busy frame starts with the work, so a screen redrawn after Enter
    // goes out whole at the next wait.
    if (waited_) {
      waited_ = false;
      lastFrameMs_ = nowMs;
      return false;
    }
    return nowMs - lastFrameMs_ >= kBusyFrameMs;
  }

  // A frame went out (also a repaint outside `due`).
  void sent(std::int64_t nowMs) { lastFrameMs_ = nowMs; }

 private:
  std::int64_t lastFrameMs_;
  bool waited_ = false;
};

}  // namespace console
