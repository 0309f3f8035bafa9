// The text of `sheetfix --help`; the manual page says the same at length.
#pragma once

#include <string_view>

namespace sheetfix {

// With the examples and the manual page of the platform at hand
// (platform.hpp).
std::string_view usage();

}  // namespace sheetfix
