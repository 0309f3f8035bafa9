// The console layer's operations, one Console per program.
//
// A Console owns the screen model, the template state and the random
// generator, and talks to the world through an Output and either a
// KeyReader (keys from a KeySource) or a LineSource. Operations that fail
// throw FatalError; Console::run turns that (and BreakRequest, ProgramExit)
// into the report and the exit status.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/core/errors.hpp"
#include "console/template_writer.hpp"
#include "console/io.hpp"
#include "console/input/key_reader.hpp"
#include "console/core/random.hpp"
#include "console/screen/screen.hpp"

namespace console {

// Whether an item input writes "? " after its prompt.
enum class QuestionMark : std::uint8_t { Shown, Suppressed };

class Console {
 public:
  // `programName` as the user types it ("sheetfix"); the fatal report shows
  // it in capitals. `interactive`: input and output are both the terminal,
  // so the fatal report waits for a key.
  // Keys typed one by one (a terminal, a console, a script of keys):
  Console(std::string programName, std::unique_ptr<KeySource> keys, std::unique_ptr<Output> output,
          bool interactive = false);
  // Whole lines (a pipe, a file):
  Console(std::string programName, std::unique_ptr<LineSource> lines,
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

  // Line input. nullopt: piped input has ended. Keys that end (a closed
  // terminal) throw Hangup instead: that is no answer to act on.
  std::optional<std::string> inputItem(std::string_view prompt, QuestionMark questionMark);
  std::optional<std::string> inputLine(std::string_view prompt);
  // Answers the next line input with `line` as if it had been typed there:
  // the same wait, echo, item rules and screens, as a piped line gets them.
  void typeAhead(std::string line) { typedAhead_ = std::move(line); }
  // Answers the prompt just shown with `codes` exactly, without reading a
  // line or applying the input rules: the wait's frame, then the answer
  // echoed as typed text is, and the line end.
  void echoAnswer(std::string_view codes);
  // Standard input is a script: lines from a pipe or a file, not typed at a
  // terminal. A script that discards the screens learns of a refusal only
  // from standard error.
  bool inputIsScript() const { return lines_ != nullptr && !lines_->fromTerminal(); }
  // The last line read from a script was refused for `reason`, in the
  // screen's own words: a closing note names the line by its number and
  // quotes it ("standard input, line 2: 'strength 10': Illegal stat name").
  // When the script had ended, the note names the line it lacked. Nothing
  // for lines typed at a terminal or given ahead.
  void noteRefusedLine(std::string_view reason);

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
  // status, 2 fatal error, 129 hangup, 130 break.
  int run(const std::function<void(Console&)>& body);
  // Lines for standard error once the terminal is restored, each without
  // the program's name. Asked after run.
  std::vector<std::string> closingNotes() const;

  const Screen& screen() const { return screen_; }
  Screen& screen() { return screen_; }
  const std::string& programName() const { return programName_; }
  // Screen text (a typed file name) as the system spells it, for the file
  // operations: UTF-8 when the system's character set is, else the screen
  // codes themselves.
  std::string systemText(std::string_view text) const;
  // The reverse: a name as the system spells it, as screen codes to show.
  std::string screenText(std::string_view text) const;
  // A line for standard error once the terminal is restored (see
  // closingNotes).
  void addNote(std::string note) { notes_.push_back(std::move(note)); }
  // The terminal went away after the run's work was done: a last screen
  // that cannot be drawn is no failure of the run then.
  void outputMayBeGone() { outputMayBeGone_ = true; }
  void setSystemUtf8(bool utf8) { systemUtf8_ = utf8; }
  // Replaces the clock (tests, replays). Default: the local time of day.
  void setClock(std::function<float()> clock) { clock_ = std::move(clock); }
  // The fine clock, in nanoseconds with an arbitrary origin; replaceable
  // for tests. Default: readMonotonicNanoseconds.
  std::int64_t readFineClock() const { return fineClock_(); }
  void setFineClock(std::function<std::int64_t()> clock) { fineClock_ = std::move(clock); }

 private:
  // A tick reads the clock (frame pacing, key poll), which costs several
  // writes: once per 64 writes keeps it out of the way of the path search's
  // timed writes, while 64 writes still take only microseconds, far below
  // the 5 ms poll and 50 ms frame steps, so neither a frame nor a Ctrl+C
  // waits for it.
  static constexpr int kTickInterval = 64;
  void tick();
  // Adds `writes` screen writes (at least one) toward the next tick.
  void countWrites(std::int64_t writes);
  std::optional<std::string> readEditedLine();
  // The next key of a line input, waiting for it. Throws BreakRequest, or
  // Hangup when the keys end.
  Key nextKey();
  // The one place a pending Ctrl+C becomes a break.
  void throwIfBreak();
  // The "Hit any key" pause that ends a report on an interactive console.
  void waitBeforeExit();
  void writeFatalReport(int number, CodeSite site);
  void writeBreakReport();

  std::string programName_;
  std::unique_ptr<KeyReader> keys_;  // exactly one of keys_ and lines_
  std::unique_ptr<LineSource> lines_;
  std::unique_ptr<Output> output_;
  bool interactive_;
  Screen screen_;
  TemplateWriter template_;
  Random random_;
  std::function<float()> clock_;
  std::function<std::int64_t()> fineClock_;
  int writesSinceTick_ = 0;
  std::vector<std::string> notes_;  // for closingNotes
  std::optional<std::string> typedAhead_;
  // The lines read from a script so far, and the last of them (nullopt once
  // the script has ended, or when the last answer did not come from it).
  std::int64_t scriptLines_ = 0;
  std::optional<std::string> lastScriptLine_;
  bool scriptEnded_ = false;
  bool systemUtf8_ = false;
  bool outputMayBeGone_ = false;
};

// One string item from an input line (inputItem's rules): nullopt when the
// line holds more than one item (the caller shows "Redo from start" and asks
// again).
std::optional<std::string> parseInputItem(std::string_view line);

}  // namespace console
