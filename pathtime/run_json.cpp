/*
 * Turns a finished run's record into one JSON object, built by appending to a string that is
 * handed to the caller's callback whenever it has grown large, and once more at the end. Numbers
 * are rounded to whole integers first and the decimal point is placed by hand, so no locale can
 * put a comma there. Times go through JsonNanoseconds, ratios and probabilities through
 * JsonFigure, and text is escaped between quotes by AppendString.
 */
#include "pathtime/run_json.hpp"

#include <cmath>
#include <cstdint>

#include "console/text/json_text.hpp"
#include "pathtime/platform.hpp"

namespace pathtime {
namespace {

// A threshold, not a cap: a piece goes out after the search that brings it to 65536 bytes or more,
// so it can be somewhat longer.
constexpr std::size_t kPieceSize = 1 << 16;

// A string as JSON; the text is UTF-8.
void AppendString(std::string& out, std::string_view text) {
  out += '"';
  console::appendJsonEscaped(out, text);
  out += '"';
}

}  // namespace

// Works in whole thousandths: 24100.5 becomes 24100500, split into 24100 and 500. The sign is
// taken from the rounded number, so a tiny negative value gives "0" and not "-0".
std::string JsonNanoseconds(double nanoseconds) {
  const long long thousandths = std::llround(nanoseconds * 1000.0);
  const long long magnitude = thousandths < 0 ? -thousandths : thousandths;
  std::string text = (thousandths < 0 ? "-" : "") + std::to_string(magnitude / 1000);
  // Adding 1000 and dropping the first digit keeps leading zeros: 50 becomes "1050", then "050",
  // then "05".
  std::string decimals = std::to_string(1000 + magnitude % 1000).substr(1);
  // For "000" the search returns npos, and npos + 1 wraps to 0, so the whole string is erased and
  // no point is written.
  decimals.erase(decimals.find_last_not_of('0') + 1);
  if (!decimals.empty()) text += "." + decimals;
  return text;
}

std::string JsonFigure(double value) {
  constexpr int kDigits = 6;
  // Zero has no logarithm, and JSON has no form for infinity or NaN; both are written as 0.
  if (value == 0.0 || !std::isfinite(value)) return "0";
  if (value < 0.0) return "-" + JsonFigure(-value);
  int exponent = static_cast<int>(std::floor(std::log10(value)));
  // The digits as a whole number of kDigits digits; rounding may carry
  // into one more.
  const auto digitsAt = [value](int e) {
    // In steps, so that the scale of a value near the least double stays
    // within range.
    double scaled = value;
    int power = kDigits - 1 - e;
    // For a value near 1e-320 the power is 325, and pow would overflow to infinity; one step of
    // 1e300 leaves a power of 25.
    for (; power > 300; power -= 300) scaled *= 1e300;
    return std::llround(scaled * std::pow(10.0, power));
  };
  long long digits = digitsAt(exponent);
  // 999999.7 rounds to 1000000, seven digits; scaled again with exponent 6 it gives 100000.
  if (digits >= 1000000) digits = digitsAt(++exponent);
  // The opposite case: a logarithm rounded up to a whole number makes the exponent one too large
  // and leaves only five digits.
  if (digits < 100000) digits = digitsAt(--exponent);
  std::string text = std::to_string(digits);
  if (exponent >= -4 && exponent < 15) {
    // No digit falls after the point here, so zeros fill up the whole number: 100000 with exponent
    // 6 becomes "1000000".
    if (exponent >= kDigits - 1) {
      text.append(static_cast<std::size_t>(exponent - (kDigits - 1)), '0');
      return text;
    }
    // 0.00012 has digits 120000 and exponent -4; four zeros in front give "0000120000", and the
    // point after the first digit makes "0.00012" once trimmed.
    if (exponent < 0) {
      text.insert(0, static_cast<std::size_t>(-exponent), '0');
      exponent = 0;
    }
    std::size_t point = static_cast<std::size_t>(exponent) + 1;
    std::string decimals = text.substr(point);
    decimals.erase(decimals.find_last_not_of('0') + 1);
    return text.substr(0, point) + (decimals.empty() ? "" : "." + decimals);
  }
  std::string decimals = text.substr(1);
  decimals.erase(decimals.find_last_not_of('0') + 1);
  return text.substr(0, 1) + (decimals.empty() ? "" : "." + decimals) + "e" +
         std::to_string(exponent);
}

// The view given to `write` points into `out`, which is cleared right afterwards, so the callback
// must use or copy the text before it returns.
void WriteRunJson(const RunRecord& record, const std::function<void(std::string_view)>& write) {
  std::string out;
  const auto flushIfFull = [&] {
    if (out.size() >= kPieceSize) {
      write(out);
      out.clear();
    }
  };

  out += "{\n  \"seed\": " + SeedText(record.seed) + ",\n";
  out += "  \"repetitions\": " + std::to_string(record.repetitions) + ",\n";
  out += "  \"warmup\": " + std::to_string(record.warmup) + ",\n";
  out += "  \"dungeon\": [";
  for (std::size_t k = 0; k < record.dungeonRows.size(); ++k) {
    out += k == 0 ? "\n    " : ",\n    ";
    AppendString(out, record.dungeonRows[k]);
  }
  out += "\n  ],\n  \"searches\": [";
  for (std::size_t k = 0; k < record.searches.size(); ++k) {
    const TimedSearch& search = record.searches[k];
    const SearchWrites& writes = record.writesFrom(search);
    out += k == 0 ? "\n    " : ",\n    ";
    out += "{\"repetition\": " + std::to_string(search.repetition) +
           ", \"row\": " + std::to_string(search.row) +
           ", \"column\": " + std::to_string(search.column) +
           ", \"cells\": " + std::to_string(writes.cells) +
           ", \"highest_step\": " + std::to_string(writes.highestStep) +
           ", \"ns\": " + std::to_string(search.nanoseconds) + "}";
    // Checked after each search, the part that grows with the repetitions; what is left goes out
    // with the last write.
    flushIfFull();
  }
  out += "\n  ],\n";
  const SearchStatistics& s = record.statistics;
  out += "  \"stats\": {\"searches\": " + std::to_string(s.count) +
         ", \"min_ns\": " + std::to_string(s.min) +
         ", \"median_ns\": " + JsonNanoseconds(s.median) +
         ", \"mean_ns\": " + JsonNanoseconds(s.mean) + ", \"max_ns\": " + std::to_string(s.max) +
         ", \"sd_ns\": " + JsonNanoseconds(s.sd) + ", \"cv\": " + JsonFigure(s.cv) +
         ", \"outliers\": " + std::to_string(s.outliers) + "},\n";
  // The member is left out altogether when the run was not compared with an earlier one.
  if (record.comparison) {
    const ComparisonRecord& c = *record.comparison;
    const Comparison& figures = c.comparison;
    out += "  \"comparison\": {\"baseline\": ";
    // The name may hold bytes that are not UTF-8, which AppendString requires.
    AppendString(out, NameAsUtf8(c.baselineName));
    out += ", \"baseline_seed\": " + SeedText(c.baselineSeed) +
           ", \"baseline_searches\": " + std::to_string(c.baselineSearches) +
           ", \"same_work\": " + (c.sameWork ? "true" : "false") +
           ", \"median_ns\": " + JsonNanoseconds(figures.median) +
           ", \"baseline_median_ns\": " + JsonNanoseconds(figures.baselineMedian) +
           ", \"ratio\": " + JsonFigure(figures.ratio.ratio) +
           ", \"ratio_low\": " + JsonFigure(figures.ratio.low) +
           ", \"ratio_high\": " + JsonFigure(figures.ratio.high) +
           ", \"u\": " + JsonNanoseconds(figures.test.u) +
           ", \"p_value\": " + JsonFigure(figures.test.pValue) + ", \"verdict\": ";
    AppendString(out, VerdictText(figures.verdict));
    out += "},\n";
  }
  out += "  \"time_line\": ";
  AppendString(out, record.timeLine);
  out += "\n}\n";
  write(out);
}

}  // namespace pathtime
