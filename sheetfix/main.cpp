#include "console/cli.hpp"
#include "console/terminal.hpp"
#include "sheetfix/main_flow.hpp"
#include "sheetfix/usage.hpp"

int main(int argc, char** argv) {
  if (const auto status =
          console::handleArguments(argc, argv, "sheetfix", console::programVersion(), sheetfix::kUsage)) {
    return *status;
  }
  return console::runOnTerminal("sheetfix", [](console::Console& c) { sheetfix::runEditor(c); });
}
