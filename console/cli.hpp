// Command-line arguments of both programs: --help, --version, and nothing
// else. The programs take no other arguments, so anything else is refused
// before a screen, a terminal mode or a file is touched.
#pragma once

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace console {

// The project's version, as the build sets it (SPT_VERSION).
std::string_view programVersion();

enum class ArgumentAction {
  Run,      // no arguments: the program runs as usual
  Help,     // print the usage text
  Version,  // print "<name> <version>"
  Refuse    // print `message` on standard error and stop
};

struct ArgumentDecision {
  ArgumentAction action = ArgumentAction::Run;
  // For Refuse: the one-line complaint, without its line end.
  std::string message;
};

// Pure decision over the arguments after the program name. Exactly one of
// "--help" or "--version" is accepted; a second argument is refused too, so
// that "--help x" does not hide a mistyped command.
ArgumentDecision decideArguments(std::span<const std::string_view> arguments,
                                 std::string_view programName);

// An argument as shown in a complaint: printable ASCII kept, other bytes as
// \xNN, so a stray control character cannot upset the terminal.
std::string quoteArgument(std::string_view argument);

// Handles the command line. nullopt: no arguments, run the program. Otherwise
// the exit status: 0 after --help (usage on `out`) or --version ("<name>
// <version>" on `out`), 2 after one line on `err` naming the refused
// argument, or 2 when `out` cannot be written.
std::optional<int> handleArguments(int argc, char** argv, std::string_view programName,
                                   std::string_view version, std::string_view usage,
                                   std::FILE* out = stdout, std::FILE* err = stderr);

}  // namespace console
