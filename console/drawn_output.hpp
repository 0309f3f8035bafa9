// What both platforms' drawn screens share: frames paced by the FramePacer,
// a bell sent with the next frame, the last screen drawn again when the
// terminal needs it, and a closing note when the window was too small for
// the screen. The backends draw; this decides when.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "console/frame_pacer.hpp"
#include "console/io.hpp"
#include "console/screen/screen.hpp"

namespace console {

class DrawnOutput : public Output {
 public:
  using Clock = std::int64_t (*)();  // milliseconds on a monotonic clock

  // `device`: what the note calls the window ("terminal", "console").
  DrawnOutput(std::string_view device, Clock nowMs)
      : device_(device), nowMs_(nowMs), pacer_(nowMs()) {}

  void show(const Screen& screen, Moment moment) final {
    screen_ = &screen;
    if (!pacer_.due(moment, nowMs_())) return;
    draw(screen, moment == Moment::End);
  }

  void bell() final { bellPending_ = true; }

  // A wait for input was woken: draw the last screen again if the terminal
  // needs it (a resize, a resume).
  void refresh() final {
    if (screen_ != nullptr && needsRedraw()) draw(*screen_, false);
  }

  std::string closingNote() const final;

 protected:
  // Brings the window up to `screen`; `end`: the program ends after it.
  virtual void present(const Screen& screen, bool end) = 0;
  // Something since the last frame (a resize, a resume) spoilt what the
  // window shows.
  virtual bool needsRedraw() const = 0;

  // A bell asked for since the last frame; taking it clears it.
  bool takeBell() { return std::exchange(bellPending_, false); }
  // The window was `columns` by `rows`, too small to show the whole screen.
  void shownInPart(int columns, int rows) { shownInPart_ = std::pair{columns, rows}; }

 private:
  void draw(const Screen& screen, bool end) {
    present(screen, end);
    pacer_.sent(nowMs_());
  }

  std::string device_;
  Clock nowMs_;
  FramePacer pacer_;
  const Screen* screen_ = nullptr;
  bool bellPending_ = false;
  std::optional<std::pair<int, int>> shownInPart_;  // the last size too small for a frame
};

}  // namespace console
