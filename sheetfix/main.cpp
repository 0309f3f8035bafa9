#include "console/cli.hpp"
#include "console/terminal.hpp"
#include "sheetfix/editor.hpp"

namespace {

constexpr const char* kUsage =
    "Usage: sheetfix\n"
    "Edits a character file (.vok) in the current directory: asks for its name,\n"
    "shows the character sheet, takes commands such as 'dex 25' or 'name Al',\n"
    "and saves the file on an empty line.\n";

}  // namespace

int main(int argc, char** argv) {
  if (const auto status = console::handleArguments(argc, argv, "sheetfix", console::programVersion(), kUsage)) {
    return *status;
  }
  return console::runOnTerminal("SHEETFIX", sheetfix::runEditor);
}
