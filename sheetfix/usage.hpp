// The text of `sheetfix --help`; the manual page says the same at length.
#pragma once

#include <span>
#include <string_view>

#include "console/cli.hpp"

namespace sheetfix {

// Every status a run can end with, in order, as --help words it; the manual
// page and the README explain each of them.
std::span<const console::ExitStatusMeaning> exitStatuses();

// With the examples and the manual page of the platform at hand
// (platform.hpp).
std::string_view usage();

}  // namespace sheetfix
