#include "console/drawn_output.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/screen/screen.hpp"

namespace console {
namespace {

std::int64_t gNowMs = 0;
std::int64_t fakeNow() { return gNowMs; }

// Records what it was asked to draw: the screen's first cell, whether it
// was the end, and whether a bell came with it.
class RecordingOutput : public DrawnOutput {
 public:
  RecordingOutput() : DrawnOutput("window", fakeNow) {}
  struct Frame {
    std::uint8_t code;
    bool end;
    bool bell;
    friend bool operator==(const Frame&, const Frame&) = default;
  };
  std::vector<Frame> frames;
  bool spoilt = false;
  void tooSmall(int columns, int rows) { shownInPart(columns, rows); }

 private:
  bool needsRedraw() const override { return spoilt; }
  void present(const Screen& screen, bool end) override {
    frames.push_back(Frame{screen.at(1, 1).code, end, takeBell()});
  }
};

TEST(DrawnOutputTest, BellGoesWithTheNextFrameOnceAndRefreshRedrawsOnlyASpoiltWindow) {
  gNowMs = 1000;
  RecordingOutput output;
  output.refresh();  // nothing shown yet: nothing to draw again
  Screen screen;
  screen.setCell(1, 1, Cell{'a', 7});
  output.bell();
  output.show(screen, Moment::LineWait);
  screen.setCell(1, 1, Cell{'b', 7});
  output.refresh();  // not spoilt
  output.spoilt = true;
  output.refresh();
  output.show(screen, Moment::End);
  using Frame = RecordingOutput::Frame;
  EXPECT_EQ(output.frames,
            (std::vector<Frame>{{'a', false, true}, {'b', false, false}, {'b', true, false}}));
}

// Busy frames are paced as the FramePacer says, from the last frame drawn,
// a redraw included.
TEST(DrawnOutputTest, BusyFramesArePacedFromTheLastFrameDrawn) {
  gNowMs = 1000;
  RecordingOutput output;
  Screen screen;
  output.show(screen, Moment::Busy);  // the work starts: its clock too
  gNowMs += FramePacer::kBusyFrameMs;
  output.spoilt = true;
  output.refresh();
  output.show(screen, Moment::Busy);  // just redrawn
  gNowMs += FramePacer::kBusyFrameMs;
  output.show(screen, Moment::Busy);
  EXPECT_EQ(output.frames.size(), 2U);
}

TEST(DrawnOutputTest, ClosingNoteNamesTheLastSizeTooSmallForTheScreen) {
  RecordingOutput output;
  EXPECT_EQ(output.closingNote(), "");
  output.tooSmall(70, 24);
  output.tooSmall(60, 20);
  EXPECT_EQ(output.closingNote(),
            "the window was 60 columns by 20 rows; the screen needs 80 by 25, so part of it was "
            "not shown");
}

}  // namespace
}  // namespace console
