#include <clocale>
#include <ctime>
#include <string_view>
#include <vector>

#include "console/core/clock.hpp"
#include "console/platform/platform.hpp"

namespace console {

std::vector<std::string_view> argumentsOf(int argc, char** argv) {
  // The arguments are read first of all: the user's character set is taken
  // here, so that a name in any message is shown as the terminal can print
  // it (quoteFileName asks the locale).
  std::setlocale(LC_CTYPE, "");
  std::vector<std::string_view> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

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

}  // namespace console
