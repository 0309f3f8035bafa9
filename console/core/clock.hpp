// The time of day as the programs read it: the reading of the system
// clocks themselves is the platform's (console/platform/platform.hpp).
#pragma once

namespace console {

// Seconds since local midnight from hours, minutes, seconds and hundredths,
// computed in double and rounded once to single precision.
float clockValue(int hours, int minutes, int seconds, int hundredths);

}  // namespace console
