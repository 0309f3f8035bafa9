#include "console/numeric.hpp"

#include <bit>
#include <cmath>
#include <ctime>

#include "console/errors.hpp"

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

std::int16_t roundToInteger(double x) {
  const double r = roundHalfEven(x);
  // Written so that NaN fails the test as well.
  if (!(r >= -32768.0 && r <= 32767.0)) raiseFatal(kOverflow);
  return static_cast<std::int16_t>(r);
}

std::int32_t roundToLong(double x) {
  const double r = roundHalfEven(x);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) raiseFatal(kOverflow);
  return static_cast<std::int32_t>(r);
}

double floorValue(double x) { return std::floor(x); }

void Random::seed(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const auto w2 = static_cast<std::uint32_t>((bits >> 32) & 0xFFFF);
  const auto w3 = static_cast<std::uint32_t>((bits >> 48) & 0xFFFF);
  state_ = (state_ & 0xFF) | ((w2 ^ w3) << 8);
}

float clockValue(int hours, int minutes, int seconds, int hundredths) {
  const double total =
      static_cast<double>(((hours * 60 + minutes) * 60 + seconds) * 100 + hundredths) / 100.0;
  return static_cast<float>(total);
}

float readClock() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  return clockValue(local.tm_hour, local.tm_min, local.tm_sec,
                    static_cast<int>(now.tv_nsec / 10000000));
}

}  // namespace console
