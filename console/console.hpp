// The console layer's operations, one Console per program.
//
// A Console owns the screen model, the template state and the random
// generator, and talks to the world through an Input and an Output.
// Operations that fail throw FatalError; Console::run turns that (and
// BreakRequest, ProgramExit) into the report and the exit status.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "errors.hpp"
#include "format.hpp"
#include "io.hpp"
#include "random.hpp"
#include "screen.hpp"

namespace console {

class Console {
 public:
  // `programName` is shown in the fatal report ("SHEETFIX", "PATHTIME").
  // `interactive`: input and output are both the terminal, so the fatal
  // report waits for a key.
  Console(std::string programName, std::unique_ptr<Input> input,
          std::unique_ptr<Output> output, bool interactive = false);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Text screen.
  void clearScreen();
  void setColor(std::optional<int> foreground, std::optional<int> background = std::nullopt);
  void moveCursor(std::optional<int> row, std::optional<int> column);
  // Both given: the per-cell drawing path.
  void moveCursor(int row, int column) { screen_.moveCursor(row, column); }
  void printText(std::string_view text);
  void printLine(std::string_view text);
  // One character, no fit rule; the hot path of the path search.
  void printChar(std::uint8_t code) {
    screen_.writeChar(code);
    if (++writesSinceTick_ >= kTickInterval) tick();
  }
  void tabToColumn(int n);
  void newLine();

  // Line input. nullopt: the input has ended (a closed pipe or terminal).
  std::optional<std::string> inputItem(std::string_view prompt, bool suppressQuestionMark);
  std::optional<std::string> inputLine(std::string_view prompt);

  // Ends the run.
  [[noreturn]] void fatalError(int number, const char* file = __builtin_FILE(),
                               int line = __builtin_LINE());
  [[noreturn]] void endProgram(int status = kExitNormal);

  // Clock and random numbers.
  float readClock() const;
  void seedRandom(double seed) { random_.seed(seed); }
  Random& random() { return random_; }

  // Template output.
  void setTemplate(std::string_view text);
  void printFormatted(const Value& value);
  void endOutput(bool lineEnd);

  // Runs `body`, then writes the report for however it ended, shows the
  // last frame and returns the exit status: 0 normal end, the ProgramExit
  // status, 2 fatal error, 130 break.
  int run(const std::function<void(Console&)>& body);

  const Screen& screen() const { return screen_; }
  Screen& screen() { return screen_; }
  const std::string& programName() const { return programName_; }
  // Replaces the clock (tests, replays). Default: the local time of day.
  void setClock(std::function<float()> clock) { clock_ = std::move(clock); }

 private:
  static constexpr int kTickInterval = 64;
  void tick();
  // Adds `writes` screen writes (at least one) toward the next tick.
  void countWrites(std::int64_t writes);
  std::optional<std::string> readEditedLine();
  // The "Hit any key" pause that ends a report on an interactive console.
  void waitBeforeExit();
  void writeFatalReport(int number, CodeSite site);
  void writeBreakReport();

  std::string programName_;
  std::unique_ptr<Input> input_;
  std::unique_ptr<Output> output_;
  bool interactive_;
  Screen screen_;
  TemplateWriter template_;
  Random random_;
  std::function<float()> clock_;
  int writesSinceTick_ = 0;
};

}  // namespace console
