#include "pathtime/options.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <system_error>

namespace pathtime {
namespace {

// Every power of ten up to 10^22 is exact in double.
constexpr std::array<double, 23> kPowersOfTen = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
// SeedText's digits stay below 2^53, so they are exact in double.
constexpr int kMaxSignificantDigits = 15;
// Enough for those digits of the least single, 1.4e-45.
constexpr std::size_t kMostDecimals = 60;
constexpr float kDayLength = 86400.0f;

constexpr std::array<console::OptionRule, 8> kOptions{{
    {"help"},
    {"version"},
    {"seed", 0, console::OptionArgument::Required},
    {"repeat", 0, console::OptionArgument::Required},
    {"warmup", 0, console::OptionArgument::Required},
    {"stats"},
    {"json"},
    {"compare", 0, console::OptionArgument::Required},
}};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Exact up to 10^22, and near enough beyond for SeedText, which reads every
// candidate back.
double PowerOfTen(std::size_t exponent) {
  double power = 1.0;
  for (; exponent >= kPowersOfTen.size(); exponent -= kPowersOfTen.size() - 1) {
    power *= kPowersOfTen.back();
  }
  return power * kPowersOfTen[exponent];
}

// The decimal number's parts: digits with at most one point, then an
// optional exponent ("4.32e4", "1E-05").
struct DecimalParts {
  std::string_view whole;
  std::string_view fraction;
  // Saturated: a longer exponent changes nothing but the range error.
  long long exponent = 0;
};

constexpr long long kExponentCap = 1000000;

std::optional<DecimalParts> SplitDecimal(std::string_view text) {
  DecimalParts parts;
  const std::size_t mark = text.find_first_of("eE");
  const std::string_view mantissa = text.substr(0, mark);
  if (mark != std::string_view::npos) {
    std::string_view exponent = text.substr(mark + 1);
    bool negative = false;
    if (!exponent.empty() && (exponent.front() == '+' || exponent.front() == '-')) {
      negative = exponent.front() == '-';
      exponent.remove_prefix(1);
    }
    if (exponent.empty()) return std::nullopt;
    for (const char c : exponent) {
      if (!IsDigit(c)) return std::nullopt;
      parts.exponent = std::min(kExponentCap, parts.exponent * 10 + (c - '0'));
    }
    if (negative) parts.exponent = -parts.exponent;
  }
  const std::size_t point = mantissa.find('.');
  parts.whole = mantissa.substr(0, point);
  parts.fraction = point == std::string_view::npos ? "" : mantissa.substr(point + 1);
  if (parts.whole.empty() && parts.fraction.empty()) return std::nullopt;
  for (const std::string_view part : {parts.whole, parts.fraction}) {
    for (const char c : part) {
      if (!IsDigit(c)) return std::nullopt;
    }
  }
  return parts;
}

// Whether a number out of a double's range is too small rather than too
// large: its first significant digit falls after the point.
bool BelowOne(const DecimalParts& parts) {
  const std::size_t first = parts.whole.find_first_not_of('0');
  long long order = 0;  // the power of ten just above the number
  if (first != std::string_view::npos) {
    order = static_cast<long long>(parts.whole.size() - first);
  } else {
    const std::size_t inFraction = parts.fraction.find_first_not_of('0');
    order = inFraction == std::string_view::npos ? 0 : -static_cast<long long>(inFraction);
  }
  return order + parts.exponent <= 0;
}

// The double nearest to `text`, of SplitDecimal's form: 0 for one too small
// for a double, nullopt for one too large.
std::optional<double> NearestDouble(std::string_view text, const DecimalParts& parts) {
#if defined(__cpp_lib_to_chars)
  double value = 0.0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (error == std::errc::result_out_of_range && BelowOne(parts)) return 0.0;
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
#else
  // strtod reads the locale's point.
  std::string copy(text);
  const std::lconv* conventions = std::localeconv();
  if (const std::size_t at = copy.find('.');
      at != std::string::npos && conventions != nullptr && conventions->decimal_point != nullptr) {
    copy.replace(at, 1, conventions->decimal_point);
  }
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size()) return std::nullopt;
  if (errno == ERANGE && (std::isinf(value) || value == 0.0)) {
    return BelowOne(parts) ? std::optional<double>(0.0) : std::nullopt;
  }
  return value;
#endif
}

std::string InvalidArgument(std::string_view value, std::string_view option,
                            std::string_view expected) {
  return "invalid argument " + console::quoteArgument(value) + " for '--" + std::string(option) +
         "': " + std::string(expected);
}

}  // namespace

std::optional<float> ParseSeed(std::string_view text) {
  const std::optional<DecimalParts> parts = SplitDecimal(text);
  if (!parts) return std::nullopt;
  // Any number of digits: a script's arithmetic gives "43200.299999999996",
  // and jq or Python "1e-05". The nearest double first, then the single, as
  // the clock's total / 100.
  const std::optional<double> value = NearestDouble(text, *parts);
  if (!value) return std::nullopt;
  const auto reading = static_cast<float>(*value);
  if (!(reading < kDayLength)) return std::nullopt;
  return reading;
}

std::string SeedText(float seed) {
  std::string text = "0";
  for (std::size_t decimals = 0; decimals <= kMostDecimals; ++decimals) {
    const double scaled = static_cast<double>(seed) * PowerOfTen(decimals);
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
  // Unreached for a seed of ParseSeed or of the clock: fifteen significant
  // digits of any single read back.
  return text;
}

namespace {

// Decimal digits, a whole number from `least` to kMaxRepetitions.
std::optional<int> ParseCount(std::string_view text, int least) {
  if (text.empty()) return std::nullopt;
  long long value = 0;
  for (const char c : text) {
    if (!IsDigit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > kMaxRepetitions) return std::nullopt;
  }
  if (value < least) return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace

std::optional<int> ParseRepeat(std::string_view text) { return ParseCount(text, 1); }

std::optional<int> ParseWarmup(std::string_view text) { return ParseCount(text, 0); }

std::variant<RunOptions, std::string> ReadRunOptions(
    std::span<const console::ParsedOption> options) {
  RunOptions run;
  // A later value of the same option wins, as in other GNU-style tools.
  for (const console::ParsedOption& option : options) {
    if (option.longName == "seed") {
      run.seed = ParseSeed(*option.value);
      if (!run.seed) {
        // 86399.999 is a number below 86400, but not once it is a single.
        return InvalidArgument(*option.value, option.longName,
                               "expected seconds since midnight, 0 to 86399.996: below 86400 "
                               "once rounded to single precision, as the clock's readings are; "
                               "such as 43200.5");
      }
    } else if (option.longName == "repeat") {
      const std::optional<int> repetitions = ParseRepeat(*option.value);
      if (!repetitions) {
        return InvalidArgument(*option.value, option.longName,
                               "expected a whole number from 1 to 100000");
      }
      run.repetitions = *repetitions;
    } else if (option.longName == "warmup") {
      const std::optional<int> warmup = ParseWarmup(*option.value);
      if (!warmup) {
        return InvalidArgument(*option.value, option.longName,
                               "expected a whole number from 0 to 100000");
      }
      run.warmup = *warmup;
    } else if (option.longName == "compare") {
      if (option.value->empty()) {
        return InvalidArgument(*option.value, option.longName,
                               "expected the name of a pathtime --json document");
      }
      run.compareFile = std::string(*option.value);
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
