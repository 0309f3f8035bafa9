// pathtime's own options: the values of --seed and --repeat read and
// checked, and a seed written back as text that --seed reads again.
// Nothing here touches a terminal or a stream.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "console/cli.hpp"

namespace pathtime {

inline constexpr int kMaxRepetitions = 100000;

struct RunOptions {
  // The clock reading to seed from; none: read the clock.
  std::optional<float> seed;
  int repetitions = 1;
  // The statistics line on row 23.
  bool statsLine = false;
  // No screen: the run as one JSON document on standard output.
  bool json = false;
  // Repetitions run first and left out of the times.
  int warmup = 0;
  // An earlier run's --json document to compare this run's times with, as
  // named on the command line.
  std::optional<std::string> compareFile;
};

// SECONDS as a clock reading: decimal digits with an optional point and
// fraction and an optional exponent ("43200.5", "0", "86399.99", "4.32e4",
// "1E-05"), worked out in double and rounded
// once to single precision as the clock's own reading is. nullopt for
// anything else, or for a reading not below 86400 once rounded.
std::optional<float> ParseSeed(std::string_view text);

// The fewest decimals, in fixed notation, that ParseSeed reads back as
// `seed` ("43200.5" for the reading of 12:00:00.50).
// REQUIRES: seed came from ParseSeed or from the clock.
std::string SeedText(float seed);

// A whole number of decimal digits from 1 to kMaxRepetitions.
std::optional<int> ParseRepeat(std::string_view text);
// The same from 0.
std::optional<int> ParseWarmup(std::string_view text);

// The options of a parsed command line (help, version and refusals already
// dealt with), or the one line, without the program's name, that refuses a
// bad value.
std::variant<RunOptions, std::string> ReadRunOptions(
    std::span<const console::ParsedOption> options);

// The option table of pathtime.
std::span<const console::OptionRule> OptionRules();

}  // namespace pathtime
