#include "pathtime/options.hpp"

#include <array>
#include <cmath>
#include <cstdint>

namespace pathtime {
namespace {

// Every power of ten up to 10^22 is exact in double.
constexpr std::array<double, 23> kPowersOfTen = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
// Below 2^53, so the digits are exact in double too.
constexpr int kMaxSignificantDigits = 15;
constexpr float kDayLength = 86400.0f;

constexpr std::array<console::OptionRule, 6> kOptions{{
    {"help"},
    {"version"},
    {"seed", 0, console::OptionArgument::Required},
    {"repeat", 0, console::OptionArgument::Required},
    {"stats"},
    {"json"},
}};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string InvalidArgument(std::string_view value, std::string_view option,
                            std::string_view expected) {
  return "invalid argument " + console::quoteArgument(value) + " for '--" + std::string(option) +
         "': " + std::string(expected);
}

}  // namespace

std::optional<float> ParseSeed(std::string_view text) {
  const std::size_t point = text.find('.');
  std::string_view whole = text.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? "" : text.substr(point + 1);
  if (whole.empty() && fraction.empty()) return std::nullopt;
  for (const std::string_view part : {whole, fraction}) {
    for (const char c : part) {
      if (!IsDigit(c)) return std::nullopt;
    }
  }
  // Zeros at the end of the fraction change nothing.
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  if (fraction.size() >= kPowersOfTen.size()) return std::nullopt;

  std::uint64_t digits = 0;
  int significant = 0;
  for (const std::string_view part : {whole, fraction}) {
    for (const char c : part) {
      if (digits == 0 && c == '0') continue;
      if (++significant > kMaxSignificantDigits) return std::nullopt;
      digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
    }
  }
  // Both operands exact, so the quotient is the correctly rounded double of
  // the decimal, as the clock's total / 100 is of its hundredths.
  const double value = static_cast<double>(digits) / kPowersOfTen[fraction.size()];
  const auto reading = static_cast<float>(value);
  if (!(reading < kDayLength)) return std::nullopt;
  return reading;
}

std::string SeedText(float seed) {
  std::string text = "0";
  for (std::size_t decimals = 0; decimals < kPowersOfTen.size(); ++decimals) {
    const double scaled = static_cast<double>(seed) * kPowersOfTen[decimals];
    if (scaled >= kPowersOfTen[kMaxSignificantDigits]) break;
    const long long nearest = std::llround(scaled);
    // Next to a power of two the readings that round to `seed` reach
    // further on one side, so a neighbour may read back where the nearest
    // does not.
    for (const long long candidate : {nearest, nearest - 1, nearest + 1}) {
      if (candidate < 0) continue;
      std::string digits = std::to_string(candidate);
      if (digits.size() <= decimals) digits.insert(0, decimals + 1 - digits.size(), '0');
      text = decimals == 0 ? digits
                           : digits.substr(0, digits.size() - decimals) + "." +
                                 digits.substr(digits.size() - decimals);
      const std::optional<float> back = ParseSeed(text);
      if (back && *back == seed) return text;
    }
  }
  // Unreached for a seed of ParseSeed (its own text reads back within these
  // decimals) or of the clock (hundredths).
  return text;
}

std::optional<int> ParseRepeat(std::string_view text) {
  if (text.empty()) return std::nullopt;
  long long value = 0;
  for (const char c : text) {
    if (!IsDigit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > kMaxRepetitions) return std::nullopt;
  }
  if (value < 1) return std::nullopt;
  return static_cast<int>(value);
}

std::variant<RunOptions, std::string> ReadRunOptions(
    std::span<const console::ParsedOption> options) {
  RunOptions run;
  // A later value of the same option wins, as in other GNU-style tools.
  for (const console::ParsedOption& option : options) {
    if (option.longName == "seed") {
      run.seed = ParseSeed(*option.value);
      if (!run.seed) {
        return InvalidArgument(*option.value, option.longName,
                               "expected seconds since midnight from 0 to below 86400, "
                               "such as 43200.5");
      }
    } else if (option.longName == "repeat") {
      const std::optional<int> repetitions = ParseRepeat(*option.value);
      if (!repetitions) {
        return InvalidArgument(*option.value, option.longName,
                               "expected a whole number from 1 to 100000");
      }
      run.repetitions = *repetitions;
    } else if (option.longName == "stats") {
      run.statsLine = true;
    } else if (option.longName == "json") {
      run.json = true;
    }
  }
  return run;
}

std::span<const console::OptionRule> OptionRules() { return kOptions; }

}  // namespace pathtime
