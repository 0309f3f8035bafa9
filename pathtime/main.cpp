#include <array>

#include "console/cli.hpp"
#include "console/terminal.hpp"
#include "pathtime/main_flow.hpp"
#include "pathtime/usage.hpp"

int main(int argc, char** argv) {
  static constexpr std::array<console::OptionRule, 2> kOptions{{{"help"}, {"version"}}};
  const std::vector<std::string_view> arguments = console::argumentsOf(argc, argv);
  const console::ParsedCommandLine line = console::parseCommandLine(arguments, kOptions);
  for (const console::ParsedOption& option : line.options) {
    if (option.longName == "help") return console::printUsage("pathtime", pathtime::kUsage);
    if (option.longName == "version") {
      return console::printVersion("pathtime", console::programVersion());
    }
  }
  if (!line.refusal.empty()) return console::refuseArguments("pathtime", line.refusal);
  if (!line.operands.empty()) {
    return console::refuseArguments("pathtime",
                                    "extra operand " + console::quoteArgument(line.operands[0]));
  }
  return console::runOnTerminal("pathtime",
                                [](console::Console& console) { pathtime::RunPathTime(console); });
}
