/*
 * Gives the POSIX side of the stream handling and the help text: a document that is a pipe or a
 * terminal is opened through stdio, any other is left to the file primitives.
 */
#include <cerrno>
#include <string>

#include "sheetfix/platform.hpp"
#include "sheetfix/storage/file_system.hpp"

namespace sheetfix {

void readBinary(std::FILE*) {}

std::FILE* openWaitedStream(std::string_view name) {
  FileStatus status;
  // A status that cannot be had goes the same way as a regular file: errno 0 sends the caller on
  // to the file primitives.
  if (systemFileSystem().status(std::string(name), Links::Follow, status) ||
      !readAsStream(status.kind)) {
    errno = 0;
    return nullptr;
  }
  std::FILE* stream = nullptr;
  do {
    // Cleared before each try, so a value left by an earlier call is not taken for this one's; a
    // signal during the wait for a writer gives EINTR.
    errno = 0;
    stream = std::fopen(std::string(name).c_str(), "rb");
  } while (stream == nullptr && errno == EINTR);
  // nullptr with errno 0 would mean "not a stream".
  if (stream == nullptr && errno == 0) errno = EIO;
  return stream;
}

std::string_view usageExamples() {
  return "  sheetfix HERO                  edit HERO.vok\n"
         "  sheetfix -b HERO.vok           the same, keeping HERO.vok~ (or HERO.vok.~N~)\n"
         "  sheetfix --print HERO | jq .Str\n"
         "  diff <(sheetfix --print A) <(sheetfix --print B)\n"
         "  sheetfix --print VETERAN | jq '.list1Values[0][3] = 99' |\n"
         "    sheetfix --apply - VETERAN   change any field through its JSON view\n"
         "  printf 'dex 25\\n\\n' | sheetfix HERO\n"
         "                                 with standard input not a terminal, lines\n"
         "                                 are read from it\n";
}

std::string_view manualPageName() { return "sheetfix(1)"; }

}  // namespace sheetfix
