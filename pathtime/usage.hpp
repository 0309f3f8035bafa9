// The text of `pathtime --help`; the manual page says the same at length.
#pragma once

#include <string_view>

namespace pathtime {

inline constexpr std::string_view kUsage =
    "Usage: pathtime [OPTION]\n"
    "Time 30 flood-fill path searches over a random dungeon.\n"
    "\n"
    "      --help     show this text and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "Build one random dungeon, draw it, time 30 path searches that write\n"
    "their step counts (1-9, then : ; < = > ? @ A B C D for 10-20) over the\n"
    "picture, and print the average time of one search:\n"
    "  Time to do one path-search:0.000\n"
    "The clock steps in hundredths of a second and a search takes tens of\n"
    "microseconds, so the line reads 0.000 on today's machines. It reads no\n"
    "keys and touches no files.\n"
    "\n"
    "Example, with standard output not a terminal (the final screen as text):\n"
    "  pathtime | tail -n 2\n"
    "\n"
    "Exit status: 0 done, 2 fatal error or bad argument, 129 terminal gone,\n"
    "130 Ctrl+C.\n"
    "See pathtime(1).\n";

}  // namespace pathtime
