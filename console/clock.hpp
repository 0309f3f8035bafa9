// The time of day, as the programs read it.
#pragma once

namespace console {

// Seconds since local midnight from hours, minutes, seconds and hundredths,
// computed in double and rounded once to single precision.
float clockValue(int hours, int minutes, int seconds, int hundredths);

// The local time of day now, as clockValue.
float readClock();

}  // namespace console
