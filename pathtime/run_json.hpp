// The JSON document of `pathtime --json` (docs/pathtime-json.md), written
// from a run's record. Pure: the text goes to the caller in pieces.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "pathtime/main_flow.hpp"

namespace pathtime {

// Hands the document to `write` in pieces of some tens of kilobytes, so a
// run of many repetitions needs no copy of it in memory; the pieces joined
// are one JSON object followed by a line end.
void WriteRunJson(const RunRecord& record, const std::function<void(std::string_view)>& write);

// A number of nanoseconds with up to three decimals, trailing zeros dropped
// ("24100.5", "23000"), in JSON's form whatever the locale.
std::string JsonNanoseconds(double nanoseconds);

// A figure to six significant digits, trailing zeros dropped: in fixed
// notation from 0.0001 to below 10^15 ("0.87", "0.00012"), else with an
// exponent ("1.23457e-30"), in JSON's form whatever the locale.
std::string JsonFigure(double value);

}  // namespace pathtime
