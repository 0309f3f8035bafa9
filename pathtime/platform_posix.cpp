/*
 * The POSIX side of the platform functions: example commands for a shell with jq and tail, the
 * manual page's name, and file names passed to fopen byte for byte. NameAsUtf8 does the real work,
 * copying well-formed UTF-8 and replacing the rest so that the JSON document stays valid.
 */
#include "pathtime/platform.hpp"

#include <cstddef>

namespace pathtime {

std::string_view usageExamples() {
  return "  pathtime --stats\n"
         "  pathtime --json --repeat=1000 | jq .stats\n"
         "  pathtime --json | jq .seed        the seed of this run, say 45296.27\n"
         "  pathtime --seed=45296.27          that run's dungeon and searches again\n"
         "  pathtime --json --repeat=200 > a.json\n"
         "  pathtime --repeat=200 --compare=a.json   faster or slower than then?\n"
         "  pathtime | tail -n 2              the final screen's last lines as text\n";
}

std::string_view manualPageName() { return "pathtime(1)"; }

std::FILE* OpenForReading(const std::string& name) { return std::fopen(name.c_str(), "rb"); }

std::string NameAsUtf8(std::string_view name) {
  std::string text;
  for (std::size_t at = 0; at < name.size();) {
    // Unsigned, since a plain char may be negative from 0x80 up and would then fail each range
    // test below and pass as ASCII.
    const auto lead = static_cast<unsigned char>(name[at]);
    // The sequence's length and the least and greatest second byte its
    // lead allows (which rules out overlong forms, surrogates and code
    // points past U+10FFFF).
    std::size_t length = 1;
    unsigned char least = 0x80;
    unsigned char most = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) least = 0xA0;
      if (lead == 0xED) most = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) least = 0x90;
      if (lead == 0xF4) most = 0x8F;
    } else if (lead >= 0x80) {
      length = 0;  // no lead byte
    }
    // A sequence cut off by the end of the name is not whole; testing the length first keeps the
    // loop inside the name.
    bool whole = length > 0 && at + length <= name.size();
    for (std::size_t k = 1; whole && k < length; ++k) {
      const auto next = static_cast<unsigned char>(name[at + k]);
      whole = k == 1 ? next >= least && next <= most : next >= 0x80 && next <= 0xBF;
    }
    if (whole) {
      text.append(name.substr(at, length));
      at += length;
    } else {
      // Only one byte is skipped, so a good character after a broken start survives: E2 82 41
      // gives U+FFFD twice, then "A".
      text += "\xEF\xBF\xBD";  // U+FFFD for the one byte
      ++at;
    }
  }
  return text;
}

}  // namespace pathtime
