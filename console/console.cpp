#include "console/console.hpp"

#include <algorithm>
#include <cstddef>
#include <new>
#include <utility>
#include <vector>

#include "console/text/ascii.hpp"
#include "console/core/clock.hpp"
#include "console/core/quoting.hpp"
#include "console/platform/platform.hpp"
#include "console/text/cp437.hpp"
#include "console/input/keys.hpp"
#include "console/input/line_editor.hpp"

namespace console {
namespace {

// The line editor's echo on the screen: where it starts, how much of it is
// drawn, and how far the screen has scrolled under it since it started.
class Echo {
 public:
  explicit Echo(Screen& screen)
      : screen_(screen),
        row_(screen.cursorRow()),
        column_(screen.cursorColumn()),
        scrolls_(screen.scrollCount()) {}

  // Writes `text` from the start by the writing rules, blanks what is left of
  // a longer earlier version, and puts the cursor at index `cursor`.
  void draw(const std::string& text, std::size_t cursor) {
    screen_.moveCursor(row_, column_);
    for (char ch : text) {
      const auto code = static_cast<std::uint8_t>(ch);
      if (code == kLineEnd) {
        // A typed code 13 is a character here, not a line end.
        const int row = screen_.cursorRow();
        const int column = screen_.cursorColumn();
        screen_.writeChar(kBlank);
        screen_.setCell(row, column, Cell{code, screen_.attribute()});
      } else {
        screen_.writeChar(code);
      }
    }
    followScrolls();
    for (std::size_t i = text.size(); i < drawn_; ++i) {
      const auto [row, column] = position(i);
      if (row >= 1 && row <= kRows) screen_.setCell(row, column, Cell{kBlank, screen_.attribute()});
    }
    drawn_ = text.size();
    const auto [row, column] = position(std::min(cursor, text.size()));
    screen_.moveCursor(std::clamp(row, 1, kRows), column);
  }

 private:
  // Scrolling moved the start up with the rest of the window.
  void followScrolls() {
    const std::uint32_t now = screen_.scrollCount();
    row_ -= static_cast<int>(now - scrolls_);
    scrolls_ = now;
  }

  std::pair<int, int> position(std::size_t index) const {
    const std::size_t offset = static_cast<std::size_t>(column_ - 1) + index;
    const int column = static_cast<int>(offset % kColumns) + 1;
    // Row 25 is outside the scrolling window: a wrap there stays on the row.
    if (row_ >= kRows) return {kRows, column};
    return {row_ + static_cast<int>(offset / kColumns), column};
  }

  Screen& screen_;
  int row_;
  int column_;
  std::uint32_t scrolls_;
  std::size_t drawn_ = 0;
};

// A single cursor position that grows with every character written, so a
// write's length can be told from the cursor alone.
std::int64_t linearPosition(const Screen& screen) {
  return (static_cast<std::int64_t>(screen.scrollCount()) + screen.cursorRow()) * kColumns +
         screen.cursorColumn();
}

constexpr int kUnprintableError = 51;

}  // namespace

Console::Console(std::string programName, std::unique_ptr<KeySource> keys,
                 std::unique_ptr<Output> output, bool interactive)
    : programName_(std::move(programName)),
      keys_(std::make_unique<KeyReader>(std::move(keys))),
      output_(std::move(output)),
      interactive_(interactive),
      clock_(&console::readClock),
      fineClock_(&console::readMonotonicNanoseconds) {}

Console::Console(std::string programName, std::unique_ptr<LineSource> lines,
                 std::unique_ptr<Output> output, bool interactive)
    : programName_(std::move(programName)),
      lines_(std::move(lines)),
      output_(std::move(output)),
      interactive_(interactive),
      clock_(&console::readClock),
      fineClock_(&console::readMonotonicNanoseconds) {}

Console::~Console() = default;

void Console::tick() {
  writesSinceTick_ = 0;
  output_->show(screen_, Moment::Busy);
  if (keys_ == nullptr) {
    // A terminal's interrupt key ends long output too (pathtime).
    throwIfBreak();
    return;
  }
  // Keys typed meanwhile are collected, so that none are lost and Ctrl+C
  // and Ctrl+Z take effect during long output.
  keys_->poll();
  output_->refresh();
  throwIfBreak();
  // A program that reads no line (pathtime) learns of a hangup here.
  if (keys_->ended()) throw Hangup();
}

void Console::throwIfBreak() {
  if (keys_ != nullptr ? keys_->breakPending() : lines_->breakPending()) throw BreakRequest();
}

Key Console::nextKey() {
  for (;;) {
    if (std::optional<Key> key = keys_->take()) return *key;
    throwIfBreak();
    // A keyboard has no end of input: when the keys end, the user has gone.
    if (keys_->ended()) throw Hangup();
    keys_->fill(-1);
    output_->refresh();
  }
}

void Console::countWrites(std::int64_t writes) {
  const std::int64_t total = writesSinceTick_ + std::max<std::int64_t>(writes, 1);
  if (total >= kTickInterval) {
    tick();
  } else {
    writesSinceTick_ = static_cast<int>(total);
  }
}

void Console::clearScreen() { screen_.clearScreen(); }

void Console::setColor(std::optional<int> foreground, std::optional<int> background) {
  screen_.setColor(foreground, background);
}

void Console::moveCursor(std::optional<int> row, std::optional<int> column) {
  screen_.moveCursor(row, column);
}

void Console::printText(std::string_view text) {
  screen_.printText(text);
  countWrites(static_cast<std::int64_t>(text.size()));
}

void Console::printLine(std::string_view text) {
  screen_.printLine(text);
  countWrites(static_cast<std::int64_t>(text.size()) + 1);
}

void Console::tabToColumn(int n) {
  const std::int64_t before = linearPosition(screen_);
  screen_.tabToColumn(n);
  countWrites(linearPosition(screen_) - before);
}

void Console::newLine() {
  screen_.newLine();
  countWrites(1);
}

std::optional<std::string> Console::readEditedLine() {
  LineEditor editor;
  Echo echo(screen_);
  if (typedAhead_ || lines_ != nullptr) {
    output_->show(screen_, Moment::LineWait);
    std::optional<std::string> line;
    lastScriptLine_.reset();
    if (typedAhead_) {
      line = std::exchange(typedAhead_, std::nullopt);
    } else {
      line = lines_->readLine([this] { output_->refresh(); });
      scriptEnded_ = !line;
      if (line) {
        ++scriptLines_;
        lastScriptLine_ = line;
      }
    }
    if (!line) return std::nullopt;
    // A piped or typed-ahead line goes through the editor as if typed, so tabs expand and
    // the length limit holds; its bells stay silent.
    KeyDecoder decoder;
    std::vector<Key> keys;
    for (char ch : *line) decoder.feed(static_cast<std::uint8_t>(ch), 0, keys);
    decoder.settle(keys);
    for (const Key& key : keys) {
      if (key.kind == KeyKind::Character || key.kind == KeyKind::Tab) editor.apply(key);
    }
    echo.draw(editor.text, editor.text.size());
    screen_.newLine();
    return std::move(editor.text);
  }

  output_->show(screen_, Moment::LineWait);
  for (bool first = true;; first = false) {
    if (!first) output_->show(screen_, Moment::KeyWait);
    switch (editor.apply(nextKey())) {
      case EditResult::Continue: echo.draw(editor.text, editor.cursor); break;
      case EditResult::Bell: output_->bell(); break;
      case EditResult::Done:
        // The line end goes after the whole text, wherever the cursor was.
        echo.draw(editor.text, editor.text.size());
        screen_.newLine();
        return std::move(editor.text);
    }
  }
}

std::optional<std::string> Console::inputLine(std::string_view prompt) {
  screen_.printText(prompt);
  return readEditedLine();
}

std::optional<std::string> Console::inputItem(std::string_view prompt, QuestionMark questionMark) {
  for (;;) {
    screen_.printText(prompt);
    if (questionMark == QuestionMark::Shown) screen_.printText("? ");
    std::optional<std::string> line = readEditedLine();
    if (!line) return std::nullopt;
    if (std::optional<std::string> item = parseInputItem(*line)) return item;
    noteRefusedLine("Redo from start");
    screen_.newLine();
    screen_.printText("Redo from start");
    screen_.newLine();
  }
}

std::optional<std::string> parseInputItem(std::string_view line) {
  std::size_t pos = 0;
  while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t' || line[pos] == '\n')) {
    ++pos;
  }

  std::string item;
  if (pos < line.size() && line[pos] == '"') {
    const std::size_t start = pos + 1;
    const std::size_t close = line.find('"', start);
    const std::size_t end = close == std::string_view::npos ? line.size() : close;
    item.assign(line.substr(start, end - start));
    pos = close == std::string_view::npos ? line.size() : close + 1;
  } else {
    const std::size_t start = pos;
    const std::size_t comma = line.find(',', start);
    pos = comma == std::string_view::npos ? line.size() : comma;
    std::size_t end = pos;
    // Tabs count as trailing blanks too, as they do when skipped in front.
    while (end > start && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
    item.assign(line.substr(start, end - start));
  }

  while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
  if (pos != line.size()) return std::nullopt;
  return item;
}

void Console::noteRefusedLine(std::string_view reason) {
  if (!inputIsScript()) return;
  std::string where = "standard input, line ";
  if (lastScriptLine_) {
    where += std::to_string(scriptLines_) + ": " + quoteArgument(*lastScriptLine_);
  } else if (scriptEnded_) {
    where += std::to_string(scriptLines_ + 1);
  } else {
    return;
  }
  addNote(where + ": " + std::string(reason));
}

void Console::fatalError(int number, const char* file, int line) { raiseFatal(number, file, line); }

void Console::endProgram(int status) { throw ProgramExit(status); }

std::string Console::systemText(std::string_view text) const {
  return cp437ToSystem(text, systemUtf8_);
}

std::string Console::screenText(std::string_view text) const {
  return systemToCp437(text, systemUtf8_);
}

void Console::echoAnswer(std::string_view codes) {
  output_->show(screen_, Moment::LineWait);
  Echo echo(screen_);
  const std::string text(codes);
  echo.draw(text, text.size());
  screen_.newLine();
}

float Console::readClock() const { return clock_ ? clock_() : console::readClock(); }

void Console::setTemplate(std::string_view text) { template_.setTemplate(text); }

void Console::printFormatted(const Value& value) {
  const std::int64_t before = linearPosition(screen_);
  template_.printFormatted(screen_, value);
  countWrites(linearPosition(screen_) - before);
}

void Console::endOutput(bool lineEnd) {
  template_.endOutput(screen_, lineEnd);
  if (lineEnd) countWrites(1);
}

void Console::waitBeforeExit() {
  if (!interactive_) return;
  screen_.newLine();
  screen_.printText("Hit any key to return to system");
  output_->show(screen_, Moment::KeyWait);
  if (keys_ != nullptr) keys_->awaitAnyKey([this] { output_->refresh(); });
  screen_.newLine();
}

void Console::writeFatalReport(int number, CodeSite site) {
  std::string module = asciiUpper(programName_);
  if (module.size() < 8) module.resize(8, ' ');
  screen_.newLine();
  screen_.printText(errorText(number));
  screen_.printText(" in ");
  screen_.printText("module ");
  screen_.printText(module);
  screen_.printText(" at address ");
  screen_.printText(codeLocation(site));
  screen_.newLine();
  waitBeforeExit();
}

void Console::writeBreakReport() {
  if (keys_ != nullptr) {
    keys_->discard();
  } else {
    lines_->discard();
  }
  screen_.printText("*Break*");
  waitBeforeExit();
}

int Console::run(const std::function<void(Console&)>& body) {
  // Each report runs outside the try that caught the failure, so a failure
  // while reporting cannot report itself again; it only loses the report.
  const auto report = [](auto&& write, int status) {
    try {
      write();
    } catch (const ProgramExit& exit) {
      return exit.status();
    } catch (const std::exception&) {
    }
    return status;
  };

  int status = kExitNormal;
  try {
    body(*this);
  } catch (const FatalError& error) {
    if (!error.detail().empty()) notes_.push_back(error.detail());
    status = report([&] { writeFatalReport(error.number(), error.site()); }, kExitFatal);
  } catch (const BreakRequest&) {
    status = report([&] { writeBreakReport(); }, kExitBreak);
  } catch (const Hangup&) {
    status = kExitHangup;
  } catch (const ProgramExit& exit) {
    status = exit.status();
  } catch (const std::bad_alloc&) {
    status = report(
        [&] {
          writeFatalReport(kOutOfMemory, CodeSite{__FILE__, __LINE__});
        },
        kExitFatal);
  } catch (const std::exception&) {
    status = report(
        [&] {
          writeFatalReport(kUnprintableError, CodeSite{__FILE__, __LINE__});
        },
        kExitFatal);
  }
  try {
    output_->show(screen_, Moment::End);
  } catch (const FatalError& error) {
    // A last screen nobody could see is no success.
    if (!error.detail().empty()) notes_.push_back(error.detail());
    if ((status == kExitNormal || status == kExitRefused) && !outputMayBeGone_) status = kExitFatal;
  } catch (const std::exception&) {
  }
  return status;
}

std::vector<std::string> Console::closingNotes() const {
  std::vector<std::string> notes = notes_;
  if (std::string note = output_->closingNote(); !note.empty()) notes.push_back(std::move(note));
  return notes;
}

}  // namespace console
