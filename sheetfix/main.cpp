#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/cli.hpp"
#include "console/cp437.hpp"
#include "console/terminal.hpp"
#include "sheetfix/command_line.hpp"
#include "sheetfix/main_flow.hpp"
#include "sheetfix/print.hpp"
#include "sheetfix/usage.hpp"

namespace {

// The name as the editor takes typed text, UTF-8. On Windows the arguments
// hold names as code page 437 codes, as --print wants them for the file
// API; elsewhere they are already as a terminal would send them.
std::optional<std::string> typedText(const std::optional<std::string>& name) {
#ifdef _WIN32
  if (!name) return name;
  std::string text;
  for (const char c : *name) {
    const auto code = static_cast<std::uint8_t>(c);
    if (code < 0x80) {
      text += c;
    } else {
      text += console::cp437Utf8(code);
    }
  }
  return text;
#else
  return name;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments = console::argumentsOf(argc, argv);
  const sheetfix::Command command =
      sheetfix::readCommandLine(arguments, sheetfix::processEnvironment);
  switch (command.action) {
    case sheetfix::CommandAction::Help: return console::printUsage("sheetfix", sheetfix::kUsage);
    case sheetfix::CommandAction::Version:
      return console::printVersion("sheetfix", console::programVersion());
    case sheetfix::CommandAction::Refuse:
      return console::refuseArguments("sheetfix", command.refusal);
    case sheetfix::CommandAction::Print:
      return sheetfix::printCharacter("sheetfix", *command.name, stdout, stderr);
    case sheetfix::CommandAction::Edit: break;
  }
  const sheetfix::EditRequest request{typedText(command.name), command.backup};
  return console::runOnTerminal(
      "sheetfix", [&request](console::Console& console) { sheetfix::runEditor(console, request); });
}
