// The documentation's pictures, taken from the programs' own code on memory
// input and output: no terminal, and the same picture on every run.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "console/screen/screen.hpp"

namespace tools {

// pathtime's last screen, with the clock held at noon: the seed and so the
// dungeon are fixed, and the 30 searches take no clock time (the timing line
// shows 0.000, as it does on a fast machine).
console::Screen pathtimeScreen();

// sheetfix's character sheet for a sample character, after the commands
// 'dex 25' and 'pmut 11', waiting for the next command. The run works on a
// HERO.vok that it writes into `folder` (which must exist and be empty); the
// current directory is restored afterwards.
console::Screen sheetfixScreen(const std::filesystem::path& folder);

struct Picture {
  std::string fileName;  // "pathtime.svg"
  std::string svg;
};

// Both pictures, built in a temporary folder of their own.
std::vector<Picture> documentationPictures();

}  // namespace tools
