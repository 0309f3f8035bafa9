// The command line of both programs, in the GNU manner: long options
// ("--help", "--backup=simple", "--suffix .bak", a unique abbreviation such
// as "--ver"), short options that may be grouped ("-b"), options and
// operands in any order, "--" ending the options. Refusals, --help and
// --version are written here too, so both programs word them alike.
//
// Nothing here reads the environment, a terminal or a file; the printing
// functions write to the streams they are given (standard output and
// error unless told otherwise) and nowhere else.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/core/quoting.hpp"

namespace console {

// The project's version, as the build sets it.
std::string_view programVersion();

enum class OptionArgument : std::uint8_t {
  None,      // --help
  Required,  // --suffix=SUFFIX or --suffix SUFFIX
  Optional,  // --backup or --backup=CONTROL (never the next argument; the
             // short form, -b, takes none)
};

struct OptionRule {
  std::string_view longName;  // without the dashes: "backup"
  char shortName = 0;         // 'b', or 0 for none
  OptionArgument argument = OptionArgument::None;
};

struct ParsedOption {
  std::string_view longName;  // in full, however it was abbreviated
  std::optional<std::string_view> value;
};

struct ParsedCommandLine {
  // The options up to the first refused argument, in the order given.
  std::vector<ParsedOption> options;
  std::vector<std::string_view> operands;
  // Empty, or why the argument after the last option was refused, without
  // the program's name: "unrecognized option '--bogus'".
  std::string refusal;
};

// Parses the arguments after the program's name against `rules`. Parsing
// stops at the first argument refused, so an option before it (--help)
// still counts and one after it does not.
ParsedCommandLine parseCommandLine(std::span<const std::string_view> arguments,
                                   std::span<const OptionRule> rules);

// "SIGHUP", "SIGTERM", ... for a termination signal's number; "signal N"
// for others.
std::string signalName(int signal);

// One exit status of a program, with what --help says of it.
struct ExitStatusMeaning {
  int status;
  std::string_view meaning;
};

// "Exit status: 0 MEANING, 1 MEANING, ..., N MEANING.", its lines wrapped
// before 80 columns, each ended by a line end.
std::string exitStatusText(std::span<const ExitStatusMeaning> statuses);

// A program's --help text: its description, a blank line, "Examples:" and
// the platform's examples (one a line), a blank line, its exit statuses,
// then "See MANUAL." (where the manual page is).
std::string helpText(std::string_view description, std::string_view examples,
                     std::string_view exitStatus, std::string_view manual);

// "<name>: " before the first line of `refusal`, then "Try '<name> --help'
// for more information." on `err`. Returns exit status 2.
int refuseArguments(std::string_view programName, std::string_view refusal,
                    std::FILE* err = stderr);

// The usage text, ended by exactly one line end. Returns 0, or 2 after the
// write failure line on `err` when `out` cannot be written.
int printUsage(std::string_view programName, std::string_view usage, std::FILE* out = stdout,
               std::FILE* err = stderr);

// "<name> (<package>) <version>", "Copyright (C) <year> <authors>" and the
// licence line, with the package, year and authors the build sets. Returns
// as printUsage does.
int printVersion(std::string_view programName, std::string_view version, std::FILE* out = stdout,
                 std::FILE* err = stderr);

// The one wording of a failure to write standard output, for every part of
// both programs: "cannot write to standard output: No space left on
// device", the system's reason for `err` (an errno value); without the
// cause when `err` is 0. No line end.
std::string outputFailureNote(int err);
// The same with the cause in words already ("Disk full"); without it when
// `reason` is empty.
std::string outputFailureNote(std::string_view reason);
// The same after "<name>: ".
std::string outputFailureLine(std::string_view programName, int err);
// The same for reading standard input: "cannot read standard input:
// Path/File access error".
std::string inputFailureNote(int err);

// Writes all of `text` to `out` and flushes it. Returns 0, or the errno of
// the failure (EIO when the stream did not set one).
int writeWhole(std::FILE* out, std::string_view text);

}  // namespace console
