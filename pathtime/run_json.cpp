#include "pathtime/run_json.hpp"

#include <cmath>
#include <cstdint>

#include "console/text/json_text.hpp"

namespace pathtime {
namespace {

constexpr std::size_t kPieceSize = 1 << 16;

// A string as JSON; the text is UTF-8.
void AppendString(std::string& out, std::string_view text) {
  out += '"';
  console::appendJsonEscaped(out, text);
  out += '"';
}

}  // namespace

std::string JsonNanoseconds(double nanoseconds) {
  const long long thousandths = std::llround(nanoseconds * 1000.0);
  const long long magnitude = thousandths < 0 ? -thousandths : thousandths;
  std::string text = (thousandths < 0 ? "-" : "") + std::to_string(magnitude / 1000);
  std::string decimals = std::to_string(1000 + magnitude % 1000).substr(1);
  decimals.erase(decimals.find_last_not_of('0') + 1);
  if (!decimals.empty()) text += "." + decimals;
  return text;
}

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
    flushIfFull();
  }
  out += "\n  ],\n";
  const SearchStatistics& s = record.statistics;
  out += "  \"stats\": {\"searches\": " + std::to_string(s.count) +
         ", \"min_ns\": " + std::to_string(s.min) +
         ", \"median_ns\": " + JsonNanoseconds(s.median) +
         ", \"mean_ns\": " + JsonNanoseconds(s.mean) + ", \"max_ns\": " + std::to_string(s.max) +
         ", \"sd_ns\": " + JsonNanoseconds(s.sd) + "},\n";
  out += "  \"time_line\": ";
  AppendString(out, record.timeLine);
  out += "\n}\n";
  write(out);
}

}  // namespace pathtime
