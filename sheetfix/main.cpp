#include <cerrno>
#include <new>
#include <string>
#include <vector>

#include "console/cli.hpp"
#include "console/core/errors.hpp"
#include "console/platform/platform.hpp"
#include "sheetfix/apply.hpp"
#include "sheetfix/command_line.hpp"
#include "sheetfix/edit.hpp"
#include "sheetfix/main_flow.hpp"
#include "sheetfix/print.hpp"
#include "sheetfix/report.hpp"
#include "sheetfix/set_fields.hpp"
#include "sheetfix/usage.hpp"

namespace {

int run(int argc, char** argv) {
  const std::vector<std::string_view> arguments = console::argumentsOf(argc, argv);
  const sheetfix::Command command =
      sheetfix::readCommandLine(arguments, sheetfix::processEnvironment);
  switch (command.action) {
    case sheetfix::CommandAction::Help: return console::printUsage("sheetfix", sheetfix::usage());
    case sheetfix::CommandAction::Version:
      return console::printVersion("sheetfix", console::programVersion());
    case sheetfix::CommandAction::Refuse:
      return console::refuseArguments("sheetfix", command.refusal);
    case sheetfix::CommandAction::Print:
      return sheetfix::printCharacter("sheetfix", *command.name, stdout, stderr);
    case sheetfix::CommandAction::Apply:
      return sheetfix::applyCharacter("sheetfix", *command.document, *command.name, command.backup,
                                      stdin, stderr, command.dryRun ? stdout : nullptr);
    case sheetfix::CommandAction::Set:
      return sheetfix::setFields("sheetfix", command.assignments, *command.name, command.backup,
                                 stderr, command.dryRun ? stdout : nullptr);
    case sheetfix::CommandAction::EditText:
      return sheetfix::editCharacter("sheetfix", *command.name, command.backup,
                                     command.dryRun ? stdout : nullptr);
    case sheetfix::CommandAction::Save:
      return sheetfix::setFields("sheetfix", {}, *command.name, command.backup, stderr, stdout);
    case sheetfix::CommandAction::Edit: break;
  }
  // NAME is the file's name byte for byte; on Windows the arguments hold
  // it in code page 437, as the file operations take names.
  const sheetfix::EditRequest request{command.name, command.backup};
  if (const int status = sheetfix::checkGivenBackupName("sheetfix", request, stderr);
      status != console::kExitNormal) {
    return status;
  }
  return console::runOnTerminal(
      "sheetfix", [&request](console::Console& console) { sheetfix::runEditor(console, request); });
}

}  // namespace

int main(int argc, char** argv) {
  // Each mode says which file it ran out of memory on; this is for what
  // none of them catches, so that it is still one line and status 2.
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    return sheetfix::ErrorReport("sheetfix", stderr)
        .complain(console::systemReason(ENOMEM), console::kExitFatal);
  }
}
