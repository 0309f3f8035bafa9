#include "console/text_output.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/core/errors.hpp"
#include "console/screen/screen.hpp"
#include "console/text/cp437.hpp"

namespace console {
namespace {

// A TextOutput whose bytes land in `written`, each write failing with
// `failure` from the `failAt`-th on (0: never).
struct Rig {
  explicit Rig(bool utf8, int failAt = 0, TextOutput::WriteFailure failure = {})
      : output(
            [this, failAt, failure](std::string_view bytes) {
              if (failAt > 0 && ++writes >= failAt) return failure;
              written += bytes;
              return TextOutput::WriteFailure{};
            },
            utf8) {}
  std::string written;
  int writes = 0;
  TextOutput output;
};

// Frames at each line wait and at the end, a form feed line between them,
// the text as textFrame gives it, and no escape byte, in either encoding.
TEST(TextOutputTest, FramesAtLineWaitsAndTheEndSeparatedByFormFeedLines) {
  for (const bool utf8 : {true, false}) {
    SCOPED_TRACE(utf8 ? "UTF-8" : "ASCII");
    Rig rig(utf8);
    Screen screen;
    std::string expected;
    const Moment moments[] = {Moment::Busy,     Moment::LineWait, Moment::KeyWait,
                              Moment::LineWait, Moment::Busy,     Moment::End};
    int frame = 0;
    for (const Moment moment : moments) {
      screen.setColor(14, 1);
      screen.printLine("Incorrect version \xC4\xB0");
      rig.output.show(screen, moment);
      if (moment == Moment::LineWait || moment == Moment::End) {
        expected += (frame++ > 0 ? "\f\n" : "") + textFrame(screen, utf8);
      }
    }
    EXPECT_EQ(rig.written, expected);
    EXPECT_EQ(rig.written.find('\x1b'), std::string::npos);
    const std::string glyph =
        utf8 ? std::string(cp437Utf8(0xC4)) : std::string(1, cp437Ascii(0xC4));
    EXPECT_NE(rig.written.find("version " + glyph), std::string::npos);
  }
}

// A frame nobody can see ends the run with the system's reason, or the
// error's own words without one, and nothing more is written after it.
TEST(TextOutputTest, FailedWriteEndsTheRunWithItsReasonAndWritesNoMore) {
  struct Case {
    const char* name;
    TextOutput::WriteFailure failure;
    std::string detail;
  };
  const Case cases[] = {
      {"the system's reason",
       {kDiskFull, "No space left on device"},
       "cannot write to standard output: No space left on device"},
      {"the error's words",
       {kDiskFull, ""},
       "cannot write to standard output: " + std::string(errorText(kDiskFull))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(true, 2, c.failure);
    Screen screen;
    screen.printLine("first");
    rig.output.show(screen, Moment::LineWait);
    try {
      rig.output.show(screen, Moment::LineWait);
      ADD_FAILURE() << "no error";
    } catch (const FatalError& error) {
      EXPECT_EQ(error.number(), kDiskFull);
      EXPECT_EQ(error.detail(), c.detail);
    }
    rig.output.show(screen, Moment::End);
    EXPECT_EQ(rig.writes, 2);
    EXPECT_EQ(rig.written, textFrame(screen));
  }
}

}  // namespace
}  // namespace console
