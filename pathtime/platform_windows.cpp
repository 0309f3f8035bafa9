/*
 * The Windows side of the platform functions, where names from the command line are code page 437
 * bytes. To open a file the name is widened for _wfopen, with "rb" so that the C library
 * translates no line ends; for JSON each byte becomes its glyph's UTF-8, so no name can be
 * malformed.
 */
#include "pathtime/platform.hpp"

#include <cstdint>

#include "console/platform/windows/wide_text.hpp"
#include "console/text/cp437.hpp"

namespace pathtime {

std::string_view usageExamples() {
  return "  pathtime.exe --stats\n"
         "  pathtime.exe --json --repeat=1000 > times.json\n"
         "  pathtime.exe --repeat=1000 --compare=times.json   faster than then?\n"
         "  pathtime.exe --json > run.json   its \"seed\" is this run's, say 45296.27\n"
         "  pathtime.exe --seed=45296.27     that run's dungeon and searches again\n"
         "  pathtime.exe > screen.txt        the final screen as text\n";
}

// The manual page comes as text beside the program.
std::string_view manualPageName() { return "pathtime.txt"; }

std::FILE* OpenForReading(const std::string& name) {
  return _wfopen(console::wideFromCp437(name).c_str(), L"rb");
}

std::string NameAsUtf8(std::string_view name) {
  std::string text;
  for (const char code : name) text += console::cp437Utf8(static_cast<std::uint8_t>(code));
  return text;
}

}  // namespace pathtime
