#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "console/core/clock.hpp"
#include "console/platform/platform.hpp"
#include "console/platform/windows/wide_text.hpp"

namespace console {

std::vector<std::string_view> argumentsOf(int argc, char** argv) {
  std::vector<std::string_view> arguments;
  // Text-mode streams would turn every "\n" of --print, --help and the
  // refusals into "\r\n" in a pipe; the screen's frames are LF already.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // The ANSI argv has already lost what the ANSI code page lacks (and holds
  // the rest in that code page, not 437): read the wide command line.
  int count = 0;
  if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count); wide != nullptr) {
    // Kept for the program's life, the views point into them (a deque
    // moves no element when it grows, so a second call spoils no view).
    static std::deque<std::string> held;
    for (int i = 1; i < count; ++i) {
      // In code page 437 codes, as typing it gives, so a name given and a
      // name typed open the same file; '?' for what the code page lacks.
      held.push_back(cp437FromWide(wide[i]));
      arguments.emplace_back(held.back());
    }
    LocalFree(wide);
    return arguments;
  }
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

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
  return ticks / frequency * 1000000000 + ticks % frequency * 1000000000 / frequency;
}

}  // namespace console
