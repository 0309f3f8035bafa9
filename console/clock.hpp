// The time of day, as the programs read it, and a fine monotonic clock for
// timing short stretches of work.
#pragma once

#include <cstdint>

namespace console {

// Seconds since local midnight from hours, minutes, seconds and hundredths,
// computed in double and rounded once to single precision.
float clockValue(int hours, int minutes, int seconds, int hundredths);

// The local time of day now, as clockValue.
float readClock();

// Nanoseconds on a monotonic clock with an arbitrary origin: only the
// difference of two readings means anything. It never steps back, nor with
// the time of day.
std::int64_t readMonotonicNanoseconds();

}  // namespace console
