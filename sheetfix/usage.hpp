// The text of `sheetfix --help`; the manual page says the same at length.
#pragma once

#include <string_view>

namespace sheetfix {

inline constexpr std::string_view kUsage =
    "Usage: sheetfix [--help | --version]\n"
    "\n"
    "Edit the name, time and statistics of a character file (NAME.vok).\n"
    "It asks for the file's name (\".vok\" is appended; the current directory\n"
    "unless the name holds a path), shows the character sheet and takes one\n"
    "command per line: a stat keyword, a space and a value, such as 'dex 25',\n"
    "'pmut 11' or 'name John Smith'. An empty line saves the file.\n"
    "\n"
    "Keywords (4 characters suffice, any case):\n"
    "  NAME STR DEX CON RR MR INT HITS HITM EXPE PMUT MMUT TIME\n"
    "Numbers: 12.5  -3  2e1  '1 2' (=12)  &h1F  &o17  &17 (octal)\n"
    "\n"
    "With standard input not a terminal, lines are read from it:\n"
    "  printf 'HERO\\ndex 25\\n\\n' | sheetfix\n"
    "\n"
    "Exit status: 0 saved, 1 \"Doesn't exist\" or \"Incorrect version\",\n"
    "2 fatal error or bad argument, 130 Ctrl+C.\n"
    "  --help     show this text and exit\n"
    "  --version  show the program's name and version and exit\n"
    "See sheetfix(1).\n";

}  // namespace sheetfix
