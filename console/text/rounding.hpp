// Float-to-integer conversions: every float stored into an integer goes through here.
#pragma once

#include <cstdint>
#include <optional>

namespace console {

// Nearest integral value, an exact .5 going to the even neighbour.
double roundHalfEven(double x);

// roundHalfEven stored into a 16-bit integer; fatal error 6 outside
// -32768..32767 (and for NaN).
std::int16_t roundToInteger(double x);
// The same for 32-bit stores; fatal error 6 outside the 32-bit range.
std::int32_t roundToLong(double x);

// The same two stores for a caller that answers a value out of range itself:
// nothing instead of the fatal error.
std::optional<std::int16_t> roundedInteger(double x);
std::optional<std::int32_t> roundedLong(double x);

// Largest integral value not above x.
double floorValue(double x);

}  // namespace console
