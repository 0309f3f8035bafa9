#include "console/cli.hpp"
#include "console/terminal.hpp"
#include "pathtime/main_flow.hpp"
#include "pathtime/usage.hpp"

int main(int argc, char** argv) {
  if (const auto status =
          console::handleArguments(argc, argv, "pathtime", console::programVersion(), pathtime::kUsage)) {
    return *status;
  }
  return console::runOnTerminal("pathtime",
                                [](console::Console& console) { pathtime::RunPathTime(console); });
}
