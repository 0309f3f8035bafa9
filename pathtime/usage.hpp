// The text of `pathtime --help`; the manual page says the same at length.
#pragma once

#include <string_view>

namespace pathtime {

std::string_view usage();

// What differs between the platforms: the examples in the syntax of the
// shell at hand, and where the manual page is. usage_posix.cpp and
// usage_windows.cpp define it; the build picks one.
struct PlatformUsage {
  std::string_view examples;
  std::string_view manual;
};
extern const PlatformUsage kPlatformUsage;

}  // namespace pathtime
