// An earlier run's `pathtime --json` document, read as --compare's
// baseline: what it ran and every search's time. The JSON parser behind it
// is optional (SPT_HAVE_JSON); without it --compare says it is not built.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pathtime {

struct RunRecord;

struct Baseline {
  float seed = 0.0f;  // as --seed reads it
  std::vector<std::string> dungeonRows;
  // The start cells of its searches in the order run, as (row, column).
  std::vector<std::pair<int, int>> starts;
  std::vector<std::int64_t> nanoseconds;
};

// Whether this build reads baselines at all.
bool CompareAvailable();

// The document `text` as a baseline, or the one line (without the
// program's name, naming it `label`) that refuses it: not JSON, or not a
// pathtime document (a member missing or of the wrong type, no searches).
std::variant<Baseline, std::string> ParseBaseline(std::string_view text, std::string_view label);

// The file `name` read and parsed; the line refuses a file that cannot be
// read too.
std::variant<Baseline, std::string> ReadBaseline(const std::string& name);

// Whether `record`'s run did the baseline's work: the same seed, so the
// same dungeon and the same start cells in the same order.
bool SameWork(const Baseline& baseline, const RunRecord& record);

}  // namespace pathtime
