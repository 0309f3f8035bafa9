/*
 * Adds the time up as integer hundredths, so rounding starts only at the division.
 */
#include "console/core/clock.hpp"

namespace console {

float clockValue(int hours, int minutes, int seconds, int hundredths) {
  const double total =
      static_cast<double>(((hours * 60 + minutes) * 60 + seconds) * 100 + hundredths) / 100.0;
  return static_cast<float>(total);
}

}  // namespace console
