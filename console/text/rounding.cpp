#include "console/text/rounding.hpp"

#include <cmath>

#include "console/core/errors.hpp"

namespace console {

// Explicit instead of nearbyint/rint so the result never depends on the
// floating-point rounding mode in force.
double roundHalfEven(double x) {
  if (!std::isfinite(x)) return x;
  const double below = std::floor(x);
  const double fraction = x - below;  // exact: both lie within one binade step
  if (fraction < 0.5) return below;
  if (fraction > 0.5) return below + 1.0;
  return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
}

std::optional<std::int16_t> roundedInteger(double x) {
  const double r = roundHalfEven(x);
  // Written so that NaN fails the test as well.
  if (!(r >= -32768.0 && r <= 32767.0)) return std::nullopt;
  return static_cast<std::int16_t>(r);
}

std::optional<std::int32_t> roundedLong(double x) {
  const double r = roundHalfEven(x);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) return std::nullopt;
  return static_cast<std::int32_t>(r);
}

std::int16_t roundToInteger(double x) {
  const std::optional<std::int16_t> r = roundedInteger(x);
  if (!r) raiseFatal(kOverflow);
  return *r;
}

std::int32_t roundToLong(double x) {
  const std::optional<std::int32_t> r = roundedLong(x);
  if (!r) raiseFatal(kOverflow);
  return *r;
}

double floorValue(double x) { return std::floor(x); }

}  // namespace console
