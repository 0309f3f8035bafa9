/*
 * Turns the command line into one timed run and its exit status. Parsed options pass through
 * ReadRunOptions into a RunOptions, and a --compare file into a Baseline. Both then go either to
 * the JSON run, which needs no terminal, or to the run on the terminal. Each step returns early on
 * failure, so a run starts only with checked options.
 */
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "console/cli.hpp"
#include "console/core/errors.hpp"
#include "console/platform/platform.hpp"
#include "pathtime/baseline.hpp"
#include "pathtime/main_flow.hpp"
#include "pathtime/options.hpp"
#include "pathtime/usage.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments = console::argumentsOf(argc, argv);
  const console::ParsedCommandLine line =
      console::parseCommandLine(arguments, pathtime::OptionRules());
  // These are answered before the refusal is looked at, so a listed --help or --version wins over
  // a bad argument; with both given, the first decides.
  for (const console::ParsedOption& option : line.options) {
    if (option.longName == "help") return console::printUsage("pathtime", pathtime::usage());
    if (option.longName == "version") {
      return console::printVersion("pathtime", console::programVersion());
    }
  }
  if (!line.refusal.empty()) return console::refuseArguments("pathtime", line.refusal);
  if (!line.operands.empty()) {
    return console::refuseArguments("pathtime",
                                    "extra operand " + console::quoteArgument(line.operands[0]));
  }
  const auto read = pathtime::ReadRunOptions(line.options);
  if (const auto* refusal = std::get_if<std::string>(&read)) {
    // A bad value is said in one line: the option itself was understood.
    console::writeWhole(stderr, "pathtime: " + *refusal + "\n");
    return console::kExitFatal;
  }
  const pathtime::RunOptions options = std::get<pathtime::RunOptions>(read);
  // The baseline is read whole before the run, so a bad one is refused
  // before the terminal is touched.
  std::optional<pathtime::Baseline> baseline;
  if (options.compareFile) {
    auto readBaseline = pathtime::ReadBaseline(*options.compareFile);
    if (const auto* refusal = std::get_if<std::string>(&readBaseline)) {
      console::writeWhole(stderr, "pathtime: " + *refusal + "\n");
      return console::kExitFatal;
    }
    baseline = std::move(std::get<pathtime::Baseline>(readBaseline));
  }
  // Null means no comparison. Otherwise it points into the local baseline, which must stay
  // unchanged until the run returns.
  const pathtime::Baseline* against = baseline ? &*baseline : nullptr;
  if (options.json) return pathtime::RunPathTimeAsJson(options, against);
  return console::runOnTerminal("pathtime", [&options, against](console::Console& console) {
    auto dungeon = std::make_unique<pathtime::Dungeon>();
    // The returned record is dropped, since the run has already printed its results on the
    // console.
    pathtime::RunPathTime(console, *dungeon, options, against);
  });
}
