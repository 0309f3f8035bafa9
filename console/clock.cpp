/*
 * Reads the time of day and a monotonic counter through Windows or POSIX calls, picked at compile
 * time. Either readClock splits local time into fields and leaves the arithmetic to clockValue, so
 * both platforms round alike. The monotonic readings bypass it.
 */
#include "console/clock.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <ctime>
#endif

namespace console {

float clockValue(int hours, int minutes, int seconds, int hundredths) {
  const double total =
      static_cast<double>(((hours * 60 + minutes) * 60 + seconds) * 100 + hundredths) / 100.0;
  // 23:59:59.99 is 8639999 hundredths, which becomes about 86399.992 as a float, still below
  // 86400.
  return static_cast<float>(total);
}

#ifdef _WIN32
float readClock() {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  return clockValue(local.wHour, local.wMinute, local.wSecond, local.wMilliseconds / 10);
}

std::int64_t readMonotonicNanoseconds() {
  // The counter's rate is fixed at boot; whole seconds and the rest are
  // scaled apart, so a long uptime cannot overflow the product.
  static const std::int64_t frequency = [] {
    LARGE_INTEGER f{};
    QueryPerformanceFrequency(&f);
    return static_cast<std::int64_t>(f.QuadPart);
  }();
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  const auto ticks = static_cast<std::int64_t>(now.QuadPart);
  // At 10000000 ticks a second, 25000000 ticks give 2000000000 + 500000000 nanoseconds.
  return ticks / frequency * 1000000000 + ticks % frequency * 1000000000 / frequency;
}
#else
float readClock() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  return clockValue(local.tm_hour, local.tm_min, local.tm_sec,
                    static_cast<int>(now.tv_nsec / 10000000));
}

std::int64_t readMonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}
#endif

}  // namespace console
