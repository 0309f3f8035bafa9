// The text of `pathtime --help`; the manual page says the same at length.
#pragma once

#include <string_view>

namespace pathtime {

inline constexpr std::string_view kUsage =
    "Usage: pathtime [--help | --version]\n"
    "\n"
    "Build one random dungeon, draw it, time 30 flood-fill path searches\n"
    "that write their step counts (1-9, then : ; < = > ? @ A B C D for 10-20)\n"
    "over the picture, and print the average time of one search:\n"
    "  Time to do one path-search:0.012\n"
    "It reads no keys and touches no files.\n"
    "\n"
    "With standard output not a terminal, the final screen is written as text:\n"
    "  pathtime | tail -n 2\n"
    "\n"
    "Exit status: 0 done, 2 fatal error or bad argument, 130 Ctrl+C.\n"
    "  --help     show this text and exit\n"
    "  --version  show the program's name and version and exit\n"
    "See pathtime(1).\n";

}  // namespace pathtime
