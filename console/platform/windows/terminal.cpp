// Standard input and output as the console's keyboard and screen, on the
// Win32 console.
//
// Four cases, chosen by GetConsoleMode on the standard input and output
// handles (not _isatty, which is also true for NUL):
// - output a console: the screen written cell by cell with
//   WriteConsoleOutputW at the window's top left, in runs of changed cells;
//   otherwise plain text frames at each line wait and at the end, written
//   with WriteFile as bytes, so LF stays LF;
// - input a console: key events through ReadConsoleInputW, each mapped by
//   keyFromEvent into the KeyReader; otherwise lines.
// Text-mode attributes are the console's own, bit for bit, except bit 7:
// the console shows it as a bright background, so blink is left off.
//
// The console's modes, cursor and code pages are restored however the run
// ends: normal end, fatal error, break, a close, logoff or shutdown event
// (the control handler), a crash (the unhandled exception filter) and
// exit().
#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "console/text/cp437.hpp"
#include "console/core/errors.hpp"
#include "console/drawn_output.hpp"
#include "console/platform/windows/errors_map.hpp"
#include "console/io.hpp"
#include "console/input/key_reader.hpp"
#include "console/input/keys.hpp"
#include "console/platform/windows/keys_map.hpp"
#include "console/screen/frame_diff.hpp"
#include "console/screen/screen.hpp"
#include "console/text_output.hpp"
#include "console/platform/platform.hpp"

namespace console {
namespace {

// ---------------------------------------------------------------------------
// State shared with the control handler (another thread) and the exception
// filter. Filled in before they are installed.

struct ConsoleState {
  HANDLE input = INVALID_HANDLE_VALUE;   // the console read from, or invalid
  HANDLE output = INVALID_HANDLE_VALUE;  // the console drawn on, or invalid
  DWORD savedInputMode = 0;
  DWORD savedOutputMode = 0;
  CONSOLE_CURSOR_INFO savedCursor{};
  UINT savedInputCodePage = 0;
  UINT savedOutputCodePage = 0;
  bool inputModeSaved = false;
  bool outputSaved = false;
};

ConsoleState gState;
std::atomic<bool> gRestored{true};
// Set by Ctrl+Break (and Ctrl+C where processed input is on); taken as the
// break at the next key read.
std::atomic<bool> gBreak{false};
// TerminationHold: how many live, and whether an end is waiting for them.
std::atomic<int> gDeferred{0};
std::atomic<bool> gEnding{false};
// Set when a hold's work, past its point of no return, took the waiting
// end (dismiss): the run then ends by itself and says so.
std::atomic<bool> gEndTaken{false};
// Set by a dismissal, cleared by the next hold: work past its point of no
// return is done, and an end that comes now lets the run end by itself.
std::atomic<bool> gWorkDone{false};
// Whether key input comes from the console: then Ctrl+C is the break;
// otherwise (lines from a pipe) it ends the run at once, as SIGINT does.
std::atomic<bool> gKeysFromConsole{false};

// Puts the console back as it was found. Safe to call from any thread and
// more than once; only the first call does anything.
void restoreConsole() {
  if (gRestored.exchange(true)) return;
  if (gState.inputModeSaved) SetConsoleMode(gState.input, gState.savedInputMode);
  if (gState.outputSaved) {
    SetConsoleMode(gState.output, gState.savedOutputMode);
    CONSOLE_CURSOR_INFO cursor = gState.savedCursor;
    cursor.bVisible = TRUE;  // the shell's cursor, whatever the program did
    if (cursor.dwSize == 0) cursor.dwSize = 25;
    SetConsoleCursorInfo(gState.output, &cursor);
  }
  if (gState.savedInputCodePage != 0 && GetConsoleCP() != gState.savedInputCodePage) {
    SetConsoleCP(gState.savedInputCodePage);
  }
  if (gState.savedOutputCodePage != 0 && GetConsoleOutputCP() != gState.savedOutputCodePage) {
    SetConsoleOutputCP(gState.savedOutputCodePage);
  }
}

// Waits (a little) for work that must finish before the process ends.
void waitForDeferredWork() {
  gEnding = true;
  // Windows ends a process a few seconds after a close event in any case.
  for (int waited = 0; gDeferred.load() > 0 && waited < 4000; waited += 10) Sleep(10);
}

[[noreturn]] void endNow(int status) {
  waitForDeferredWork();
  if (gEndTaken.load() || (gWorkDone.load() && gDeferred.load() == 0)) {
    // The work took this end, or was done before it came: the run goes on
    // to say on standard error that the file was saved, and ends with its
    // own status, as after a hangup past a POSIX save's commit point. This
    // thread waits for that (ending the process here would cut the line
    // off, or end a run that saved as one that did not); should the run
    // not end, the end is the work's: status 0.
    for (int waited = 0; waited < 10000; waited += 10) Sleep(10);
    restoreConsole();
    ExitProcess(static_cast<UINT>(kExitNormal));
  }
  restoreConsole();
  ExitProcess(static_cast<UINT>(status));
}

BOOL WINAPI onControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      if (gKeysFromConsole) {
        gBreak = true;
        return TRUE;
      }
      endNow(kExitBreak);
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
    default:
      // The console goes away: no save, as a hangup on POSIX.
      endNow(kExitHangup);
  }
}

LONG WINAPI onCrash(EXCEPTION_POINTERS*) {
  restoreConsole();
  return EXCEPTION_CONTINUE_SEARCH;
}

void restoreAtExit() { restoreConsole(); }

// The console modes and the handlers for one run; the destructor undoes
// both.
class ConsoleSession {
 public:
  ConsoleSession(HANDLE input, bool inputConsole, HANDLE output, bool outputConsole) {
    saveConsole(input, inputConsole, output, outputConsole);
    installHandlers();
    if (gState.inputModeSaved) SetConsoleMode(gState.input, keysMode(gState.savedInputMode));
  }

  ~ConsoleSession() {
    restore();
    // A close under way holds the system's handler list while onControl
    // waits for the run: taking the handler away would wait for it in turn.
    // The process is ending in any case.
    if (!gEnding.load()) SetConsoleCtrlHandler(onControl, FALSE);
    SetUnhandledExceptionFilter(previousFilter_);
  }

  void restore() { restoreConsole(); }

  ConsoleSession(const ConsoleSession&) = delete;
  ConsoleSession& operator=(const ConsoleSession&) = delete;

 private:
  static void saveConsole(HANDLE input, bool inputConsole, HANDLE output, bool outputConsole) {
    gState = ConsoleState{};
    gBreak = false;
    gKeysFromConsole = inputConsole;
    if (inputConsole && GetConsoleMode(input, &gState.savedInputMode)) {
      gState.input = input;
      gState.inputModeSaved = true;
    }
    if (outputConsole && GetConsoleMode(output, &gState.savedOutputMode) &&
        GetConsoleCursorInfo(output, &gState.savedCursor)) {
      gState.output = output;
      gState.outputSaved = true;
    }
    gState.savedInputCodePage = GetConsoleCP();
    gState.savedOutputCodePage = GetConsoleOutputCP();
    gRestored = false;
  }

  void installHandlers() {
    SetConsoleCtrlHandler(onControl, TRUE);
    previousFilter_ = SetUnhandledExceptionFilter(onCrash);
    static bool atExitRegistered = false;
    if (!atExitRegistered) {
      std::atexit(restoreAtExit);
      atExitRegistered = true;
    }
  }

  static DWORD keysMode(DWORD mode) {
    mode &= ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT);  // Ctrl+C arrives as a key
    mode &= ~static_cast<DWORD>(ENABLE_LINE_INPUT);       // keys as typed, no line buffer
    mode &= ~static_cast<DWORD>(ENABLE_ECHO_INPUT);       // the console echoes itself
    mode &= ~static_cast<DWORD>(ENABLE_QUICK_EDIT_MODE);  // a click selects nothing, pauses nothing
    mode &= ~static_cast<DWORD>(ENABLE_MOUSE_INPUT);
    mode &= ~static_cast<DWORD>(ENABLE_VIRTUAL_TERMINAL_INPUT);  // key events, not VT sequences
    mode |= ENABLE_EXTENDED_FLAGS;  // makes the quick edit change count
    mode |= ENABLE_WINDOW_INPUT;    // buffer size changes arrive
    return mode;
  }

  LPTOP_LEVEL_EXCEPTION_FILTER previousFilter_ = nullptr;
};

// ---------------------------------------------------------------------------
// Time.

std::int64_t monotonicMs() { return static_cast<std::int64_t>(GetTickCount64()); }

// Returns 0, or the error of a write that failed.
DWORD writeAll(HANDLE handle, const char* data, std::size_t length) {
  while (length > 0) {
    DWORD written = 0;
    // WriteFile takes a DWORD: pieces of 1 MiB keep any length within it.
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(length, 1 << 20));
    if (!WriteFile(handle, data, ask, &written, nullptr)) return GetLastError();
    if (written == 0) return ERROR_WRITE_FAULT;
    data += written;
    length -= written;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Outputs.

// The console's character for each screen code: the code page 437 glyph.
std::array<wchar_t, 256> makeGlyphs() {
  std::array<wchar_t, 256> glyphs{};
  for (int code = 0; code < 256; ++code) {
    glyphs[static_cast<std::size_t>(code)] =
        static_cast<wchar_t>(cp437Unicode(static_cast<std::uint8_t>(code)));
  }
  return glyphs;
}

// A cell as the console shows it: bit 7 is a bright background here, not
// blink, so it is left off; every code is a glyph of its own.
CellLook consoleLook() {
  std::array<std::uint8_t, 256> attributes{};
  for (std::size_t attribute = 0; attribute < attributes.size(); ++attribute) {
    attributes[attribute] = static_cast<std::uint8_t>(attribute & 0x7F);
  }
  return CellLook(attributes, false);
}

class ConsoleOutput : public DrawnOutput {
 public:
  explicit ConsoleOutput(HANDLE handle)
      : DrawnOutput("console", monotonicMs),
        handle_(handle),
        glyphs_(makeGlyphs()),
        diff_(consoleLook()) {}

  // A buffer size change while the program waits: draw the last screen again.
  void noteResize() { resized_ = true; }

 private:
  bool needsRedraw() const override { return started_ && resized_; }

  void present(const Screen& screen, bool end) override {
    if (!started_ || resized_) {
      locate();
      if (!started_) clearWindow();
      started_ = true;
      resized_ = false;
      diff_.invalidate();
    }
    // A gap of a few unchanged cells costs less than another call.
    constexpr int kJoinGap = 8;
    const auto& changed = diff_.changedRuns(screen, visibleRows_, visibleColumns_);
    for (const CellRun& run : joinRuns(changed, kJoinGap)) writeRun(run);
    COORD cursor{static_cast<SHORT>(origin_.X + screen.cursorColumn() - 1),
                 static_cast<SHORT>(origin_.Y + screen.cursorRow() - 1)};
    if (screen.cursorColumn() <= visibleColumns_ && screen.cursorRow() <= visibleRows_) {
      SetConsoleCursorPosition(handle_, cursor);
    }
    if (takeBell()) {
      DWORD written = 0;
      WriteConsoleW(handle_, L"\a", 1, &written, nullptr);
    }
    if (end) {
      CONSOLE_CURSOR_INFO info{};
      if (GetConsoleCursorInfo(handle_, &info) && !info.bVisible) {
        info.bVisible = TRUE;
        SetConsoleCursorInfo(handle_, &info);
      }
    }
  }

  // Where the screen goes: the window's top left, clipped to the buffer.
  void locate() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(handle_, &info)) return;
    origin_ = COORD{info.srWindow.Left, info.srWindow.Top};
    const int windowColumns = info.srWindow.Right - info.srWindow.Left + 1;
    const int windowRows = info.srWindow.Bottom - info.srWindow.Top + 1;
    visibleColumns_ = std::clamp(std::min(windowColumns, info.dwSize.X - origin_.X), 0, kColumns);
    visibleRows_ = std::clamp(std::min(windowRows, info.dwSize.Y - origin_.Y), 0, kRows);
    if (visibleColumns_ < kColumns || visibleRows_ < kRows) shownInPart(windowColumns, windowRows);
  }

  // At start whatever the window showed goes, as a terminal is cleared.
  void clearWindow() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(handle_, &info)) return;
    const DWORD width = static_cast<DWORD>(info.srWindow.Right - info.srWindow.Left + 1);
    for (SHORT row = info.srWindow.Top; row <= info.srWindow.Bottom; ++row) {
      DWORD done = 0;
      const COORD start{info.srWindow.Left, row};
      FillConsoleOutputCharacterW(handle_, L' ', width, start, &done);
      FillConsoleOutputAttribute(handle_, 7, width, start, &done);
    }
  }

  void writeRun(const CellRun& run) {
    CHAR_INFO cells[kColumns];
    for (int column = run.first; column <= run.last; ++column) {
      const Cell cell = diff_.at(run.row, column);
      cells[column - run.first].Char.UnicodeChar = glyphs_[cell.code];
      cells[column - run.first].Attributes = cell.attribute;
    }
    const auto top = static_cast<SHORT>(origin_.Y + run.row - 1);
    SMALL_RECT region{static_cast<SHORT>(origin_.X + run.first - 1), top,
                      static_cast<SHORT>(origin_.X + run.last - 1), top};
    WriteConsoleOutputW(handle_, cells, COORD{static_cast<SHORT>(run.length()), 1}, COORD{0, 0},
                        &region);
  }

  HANDLE handle_;
  std::array<wchar_t, 256> glyphs_;
  FrameDiff diff_;  // the cells as last written
  COORD origin_{0, 0};
  int visibleColumns_ = kColumns;
  int visibleRows_ = kRows;
  bool started_ = false;
  bool resized_ = false;
};

// ---------------------------------------------------------------------------
// Inputs.

// The console's key events, mapped to keys here; the KeyReader queues them.
class ConsoleKeys : public KeySource {
 public:
  ConsoleKeys(HANDLE handle, ConsoleOutput* output) : handle_(handle), output_(output) {}

  Status read(int timeoutMs, std::vector<Arrival>& out) override {
    const std::int64_t start = monotonicMs();
    for (;;) {
      if (gBreak.exchange(false)) {
        out.emplace_back(Key{KeyKind::CtrlC, 0});
        return Status::Ready;
      }
      if (timeoutMs == 0) {
        // Only a look: under Wine a wait on the console input handle that
        // times out leaves the console stuck at its next output.
        DWORD pending = 0;
        if (!GetNumberOfConsoleInputEvents(handle_, &pending)) return Status::Ended;
        if (pending == 0) return Status::TimedOut;
      } else {
        // In slices, so that a Ctrl+Break from the control handler is seen.
        DWORD wait = kBreakLookMs;
        if (timeoutMs > 0) {
          const std::int64_t left = timeoutMs - (monotonicMs() - start);
          if (left <= 0) return Status::TimedOut;
          wait = static_cast<DWORD>(std::min<std::int64_t>(left, kBreakLookMs));
        }
        const DWORD woke = WaitForSingleObject(handle_, wait);
        if (woke == WAIT_TIMEOUT) continue;
        if (woke != WAIT_OBJECT_0) return Status::Ended;
      }

      INPUT_RECORD records[64];
      DWORD count = 0;
      if (!ReadConsoleInputW(handle_, records, 64, &count)) return Status::Ended;
      bool resized = false;
      for (DWORD i = 0; i < count; ++i) {
        const INPUT_RECORD& record = records[i];
        if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
          resized = true;
          continue;
        }
        if (record.EventType != KEY_EVENT) continue;
        const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
        const std::optional<Key> mapped =
            keyFromEvent({key.bKeyDown != FALSE, key.wVirtualKeyCode,
                          static_cast<char16_t>(key.uChar.UnicodeChar), key.dwControlKeyState});
        if (!mapped) continue;
        for (WORD repeat = 0; repeat < std::max<WORD>(key.wRepeatCount, 1); ++repeat)
          out.emplace_back(*mapped);
      }
      if (resized && output_ != nullptr) output_->noteResize();
      if (!out.empty()) return Status::Ready;
      if (resized) return Status::Interrupted;
      if (timeoutMs == 0) return Status::TimedOut;
      // Only events that are no key (a release, a focus change): wait on.
    }
  }

  void discard() override { FlushConsoleInputBuffer(handle_); }

 private:
  static constexpr DWORD kBreakLookMs = 200;

  HANDLE handle_;
  ConsoleOutput* output_;
};

// Standard input is a file or a pipe: lines end at LF, a CR before the LF
// belongs to the line end, a last line without LF still counts.
class LineInput : public LineSource {
 public:
  explicit LineInput(HANDLE handle) : handle_(handle) {}

  std::optional<std::string> readLine(const std::function<void()>&) override {
    for (;;) {
      const std::size_t lineEnd = buffer_.find('\n', scanned_);
      if (lineEnd != std::string::npos) {
        std::string line = buffer_.substr(0, lineEnd);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        buffer_.erase(0, lineEnd + 1);
        scanned_ = 0;
        return line;
      }
      scanned_ = buffer_.size();
      if (ended_) {
        if (buffer_.empty()) return std::nullopt;
        std::string line = std::move(buffer_);
        buffer_.clear();
        scanned_ = 0;
        return line;
      }
      char chunk[4096];
      DWORD got = 0;
      // A closed pipe (ERROR_BROKEN_PIPE), the end of a file, or no input at
      // all: the input has ended.
      if (handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE ||
          !ReadFile(handle_, chunk, sizeof chunk, &got, nullptr) || got == 0) {
        ended_ = true;
      } else {
        buffer_.append(chunk, got);
      }
    }
  }

 private:
  HANDLE handle_;
  std::string buffer_;
  std::size_t scanned_ = 0;
  bool ended_ = false;
};

bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetConsoleMode(handle, &mode) != FALSE;
}

}  // namespace

struct TerminationHold::Saved {};

TerminationHold::TerminationHold() : saved_(nullptr) {
  ++gDeferred;
  gWorkDone = false;
  // An end already under way finishes the process; this work never starts.
  if (gEnding) {
    --gDeferred;
    Sleep(INFINITE);
  }
}

TerminationHold::~TerminationHold() { --gDeferred; }

// A close, logoff or shutdown: as a hangup or SIGTERM ends a run on POSIX.
int TerminationHold::pending() { return gEnding.load() ? SIGTERM : 0; }

int TerminationHold::dismiss() {
  if (beforeDismissTakes != nullptr) beforeDismissTakes();
  gWorkDone = true;
  // An end that comes after this look is not taken, and not said: it lets
  // the run end by itself once the hold goes, as on POSIX.
  if (!gEnding.load()) return 0;
  gEndTaken = true;
  return SIGTERM;
}

int runOnTerminal(std::string_view programName, const std::function<void(Console&)>& body) {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  const bool inputConsole = isConsole(input);
  const bool outputConsole = isConsole(output);

  ConsoleSession session(input, inputConsole, output, outputConsole);

  std::unique_ptr<Output> screenOutput;
  ConsoleOutput* consoleOutput = nullptr;
  if (outputConsole) {
    auto drawn = std::make_unique<ConsoleOutput>(output);
    consoleOutput = drawn.get();
    screenOutput = std::move(drawn);
  } else {
    // Plain text in UTF-8 whatever the console's code page.
    screenOutput = std::make_unique<TextOutput>(
        [output](std::string_view bytes) {
          const DWORD err = writeAll(output, bytes.data(), bytes.size());
          if (err == 0) return TextOutput::WriteFailure{};
          return TextOutput::WriteFailure{errorNumberFromWindowsError(err), {}};
        },
        true);
  }
  const std::string name(programName);
  const bool interactive = inputConsole && outputConsole;
  std::unique_ptr<Console> console;
  if (inputConsole) {
    console = std::make_unique<Console>(name, std::make_unique<ConsoleKeys>(input, consoleOutput),
                                        std::move(screenOutput), interactive);
  } else {
    console = std::make_unique<Console>(name, std::make_unique<LineInput>(input),
                                        std::move(screenOutput), interactive);
  }

  const int status = console->run(body);
  session.restore();
  const HANDLE errors = GetStdHandle(STD_ERROR_HANDLE);
  for (const std::string& note : console->closingNotes()) {
    const std::string line = name + ": " + note + "\n";
    if (errors != nullptr && errors != INVALID_HANDLE_VALUE)
      writeAll(errors, line.data(), line.size());
  }
  return status;
}

}  // namespace console
