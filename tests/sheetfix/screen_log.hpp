// Test helpers for drawing through a Console: an Output that keeps a copy of
// the screen each time the program waits for a line, and row readers.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/memory_io.hpp"
#include "tests/support/screen_text.hpp"

namespace test_support {

class ScreenLog : public console::Output {
 public:
  void show(const console::Screen& screen, console::Moment moment) override {
    if (moment == console::Moment::LineWait) waits.push_back(screen);
    if (moment == console::Moment::End) last = screen;
  }
  void bell() override {}

  std::vector<console::Screen> waits;  // the screen at each line wait
  console::Screen last;                // the screen when the run ended
};

// A Console reading `lines` as from a pipe; `log` receives its screens.
inline std::unique_ptr<console::Console> pipedConsole(std::vector<std::string> lines,
                                                      ScreenLog*& log) {
  auto output = std::make_unique<ScreenLog>();
  log = output.get();
  return std::make_unique<console::Console>(
      "SHEETFIX", std::make_unique<console::LineScript>(std::move(lines)), std::move(output));
}

// The whole row, trailing blanks dropped.
inline std::string rowText(const console::Screen& screen, int row) {
  std::string text = textAt(screen, row, 1, console::kColumns);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

}  // namespace test_support
