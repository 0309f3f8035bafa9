// The text of `pathtime --help`; the manual page says the same at length.
#pragma once

#include <string_view>

namespace pathtime {

// With the examples and the manual page of the platform at hand
// (platform.hpp).
std::string_view usage();

}  // namespace pathtime
