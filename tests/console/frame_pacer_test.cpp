#include "console/frame_pacer.hpp"

#include <gtest/gtest.h>

namespace console {
namespace {

TEST(FramePacerTest, WaitsAndTheEndAlwaysDraw) {
  FramePacer pacer(0);
  EXPECT_TRUE(pacer.due(Moment::LineWait, 1));
  EXPECT_TRUE(pacer.due(Moment::KeyWait, 2));
  EXPECT_TRUE(pacer.due(Moment::End, 3));
}

TEST(FramePacerTest, LongOutputDrawsAtMostEveryFiftyMilliseconds) {
  FramePacer pacer(0);
  EXPECT_FALSE(pacer.due(Moment::Busy, 49));
  EXPECT_TRUE(pacer.due(Moment::Busy, 50));
  pacer.sent(50);
  EXPECT_FALSE(pacer.due(Moment::Busy, 99));
  EXPECT_TRUE(pacer.due(Moment::Busy, 100));
}

TEST(FramePacerTest, BusyClockStartsWithTheWorkAfterAWait) {
  FramePacer pacer(0);
  ASSERT_TRUE(pacer.due(Moment::LineWait, 10));
  pacer.sent(10);
  // The user took a second to answer: the first tick after the wait only
  // starts the clock, so the redraw the answer causes is not split.
  EXPECT_FALSE(pacer.due(Moment::Busy, 1000));
  EXPECT_FALSE(pacer.due(Moment::Busy, 1049));
  EXPECT_TRUE(pacer.due(Moment::Busy, 1050));
}

}  // namespace
}  // namespace console
