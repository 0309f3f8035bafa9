// A test-only program on the real terminal code: draws a known screen, reads
// a line and shows it back. An argument picks a way to end instead:
//   termprobe            prompt, line input, "You typed: [...]", normal end
//   termprobe fatal      moveCursor(0, 1): the fatal-error report
//   termprobe crash      raises SIGSEGV after drawing
//   termprobe busy       long output until interrupted (about a minute)
//   termprobe ahead      two seconds of output, then the line input
//   termprobe item       inputItem until an empty item
//   termprobe lines      line input until the input ends
#include <signal.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "console/console.hpp"
#include "console/platform/platform.hpp"

namespace {

void drawProbe(console::Console& c) {
  c.setColor(7, 1);
  c.clearScreen();
  c.setColor(14, 1);
  c.moveCursor(2, 10);
  c.printText("TERMPROBE screen");
  c.moveCursor(3, 1);
  c.setColor(15, 1);
  c.setTemplate("Str:###   Dex:###");
  c.printFormatted(std::int16_t{12});
  c.printFormatted(std::int16_t{7});
  c.endOutput(true);
  // Glyphs: full block, middle dot, a smiley, a heart, a left arrow.
  c.moveCursor(5, 1);
  c.setColor(10, 0);
  c.printChar(219);
  c.setColor(8, 0);
  c.printChar(250);
  c.setColor(12, 2);
  c.printChar(1);
  c.printChar(3);
  c.printChar(27);
  c.setColor(30, 1);
  c.printChar('B');
  c.setColor(3, 4);
  c.printText("cyan on red");
  c.setColor(7, 0);
  c.moveCursor(25, 1);
  c.printText("bottom row");
  c.setColor(11, 1);
  c.moveCursor(10, 5);
}

int runProbe(const std::string& mode) {
  return console::runOnTerminal("termprobe", [&mode](console::Console& c) {
    drawProbe(c);
    if (mode == "fatal") {
      c.moveCursor(0, 1);
    } else if (mode == "crash") {
      c.inputLine("Crash? ");
      raise(SIGSEGV);
    } else if (mode == "busy") {
      c.moveCursor(12, 1);
      c.setColor(7, 0);
      const float start = c.readClock();
      for (std::int32_t n = 0;; ++n) {
        c.setTemplate("Busy ######## ");
        c.printFormatted(n);
        c.endOutput(false);
        if (c.readClock() - start > 60 || c.readClock() < start) break;
      }
    } else if (mode == "ahead") {
      c.moveCursor(12, 1);
      c.setColor(7, 0);
      const float start = c.readClock();
      for (std::int32_t n = 0; c.readClock() - start < 2 && c.readClock() >= start; ++n) {
        c.setTemplate("Busy ######## ");
        c.printFormatted(n);
        c.endOutput(false);
      }
      c.clearScreen();
      const auto line = c.inputLine("Type here: ");
      c.printLine("You typed: [" + line.value_or("<end>") + "]");
    } else if (mode == "item") {
      for (;;) {
        const auto item = c.inputItem("Name", console::QuestionMark::Shown);
        if (!item || item->empty()) break;
        c.printLine("Item: [" + *item + "]");
      }
    } else if (mode == "lines") {
      c.moveCursor(12, 1);
      for (;;) {
        const auto line = c.inputLine("Line: ");
        if (!line) break;
        c.printLine("Got: [" + *line + "]");
      }
      c.printText("End of input");
    } else {
      const auto line = c.inputLine("Type here: ");
      c.printLine("You typed: [" + line.value_or("<end>") + "]");
    }
  });
}

}  // namespace

int main(int argc, char** argv) { return runProbe(argc > 1 ? argv[1] : ""); }
