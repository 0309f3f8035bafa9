#include "console/clock.hpp"

#include <ctime>

namespace console {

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
