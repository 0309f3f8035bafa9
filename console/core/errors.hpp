// Fatal errors and the other ways a program run ends early.
//
// The layer reports every failure the same way: it throws FatalError, which
// unwinds to Console::run; that writes the fatal-error report and turns it
// into the exit status. Programs never catch these themselves.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace console {

// Error numbers the two programs can meet.
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOverflow = 6;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kTypeMismatch = 13;
inline constexpr int kOutOfStringSpace = 14;
inline constexpr int kFileNotFound = 53;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEndOfFile = 62;
inline constexpr int kBadFileName = 64;
inline constexpr int kTooManyFiles = 67;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kDiskNotReady = 71;
inline constexpr int kDiskMediaError = 72;
inline constexpr int kPathFileAccessError = 75;
inline constexpr int kPathNotFound = 76;

// Exit statuses.
inline constexpr int kExitNormal = 0;
inline constexpr int kExitRefused = 1;
inline constexpr int kExitFatal = 2;
inline constexpr int kExitHangup = 129;  // as a shell reports an end by SIGHUP
inline constexpr int kExitBreak = 130;
// Not returned: a run that SIGTERM ends ends by that signal, restoring the
// terminal first, and this is how a shell reports it.
inline constexpr int kExitTerminated = 143;

// The report's text for an error number ("Unprintable error" for unknown ones).
std::string_view errorText(int number);

// Maps an errno value from a failed file operation to the nearest error number.
int errorNumberFromErrno(int err);

// Where a fatal error was raised: the source file and line of the call.
struct CodeSite {
  const char* file = "";
  int line = 0;
};

// The "XXXX:XXXX" code location of the report: a 16-bit digest of the source
// file's base name, then the line number, both as 4 upper-case hex digits.
std::string codeLocation(CodeSite site);

class FatalError : public std::exception {
 public:
  // `detail`: what the screen report cannot say, for one line on standard
  // error once the terminal is restored, without the program's name
  // ("D.vok: Is a directory"); empty when there is nothing to add.
  FatalError(int number, CodeSite site, std::string detail = {})
      : number_(number), site_(site), detail_(std::move(detail)) {}
  int number() const { return number_; }
  CodeSite site() const { return site_; }
  const std::string& detail() const { return detail_; }
  const char* what() const noexcept override;

 private:
  int number_;
  CodeSite site_;
  std::string detail_;
};

// Throws FatalError for `number`, remembering the caller's source position.
[[noreturn]] void raiseFatal(int number, const char* file = __builtin_FILE(),
                             int line = __builtin_LINE());

// The system's reason for errno `err`, as the system words it ("Is a
// directory").
std::string systemReason(int err);

// A system call on the file `name` failed with errno `err`: throws
// FatalError with the number errorNumberFromErrno gives and the detail
// "NAME: reason". The screen report is the same as raiseFatal's.
[[noreturn]] void raiseFileError(int err, std::string_view name,
                                 const char* file = __builtin_FILE(), int line = __builtin_LINE());

// Ctrl+C typed during line input.
class BreakRequest : public std::exception {
 public:
  const char* what() const noexcept override { return "*Break*"; }
};

// The keyboard went away (a closed terminal or window): the run ends at
// once, with nothing saved and no report.
class Hangup : public std::exception {
 public:
  const char* what() const noexcept override { return "hangup"; }
};

// endProgram and the programs' own refusals: end the run with this status.
class ProgramExit : public std::exception {
 public:
  explicit ProgramExit(int status) : status_(status) {}
  int status() const { return status_; }
  const char* what() const noexcept override { return "program end"; }

 private:
  int status_;
};

}  // namespace console
