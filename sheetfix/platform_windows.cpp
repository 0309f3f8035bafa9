/*
 * Gives the Windows side of the stream handling and the help text: streams are switched to
 * untranslated bytes, and no document is opened as a waited stream.
 */
#include <fcntl.h>
#include <io.h>

#include <cerrno>

#include "sheetfix/platform.hpp"

namespace sheetfix {

// Has to come before the first read, as bytes already read have been translated.
void readBinary(std::FILE* stream) { _setmode(_fileno(stream), _O_BINARY); }

// Every document is read through the file primitives here.
std::FILE* openWaitedStream(std::string_view) {
  // Tells the caller "not such a file"; a value left over from an earlier call would read as a
  // failed open.
  errno = 0;
  return nullptr;
}

std::string_view usageExamples() {
  return "  sheetfix.exe HERO              edit HERO.vok\n"
         "  sheetfix.exe -b HERO.vok       the same, keeping HERO.vok~ (or HERO.vok.~N~)\n"
         "  sheetfix.exe --print HERO > HERO.json\n"
         "  sheetfix.exe --apply HERO.json HERO\n"
         "                                 set the fields HERO.json names, as edited\n"
         "  type keys.txt | sheetfix.exe HERO\n"
         "                                 with standard input not a terminal, lines\n"
         "                                 are read from it (keys.txt: 'dex 25' and\n"
         "                                 an empty line)\n";
}

std::string_view manualPageName() { return "sheetfix.txt"; }

}  // namespace sheetfix
