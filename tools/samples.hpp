// The sample characters in examples/: a readable description of each one,
// turned into a CharacterRecord that the project's own writer saves.
//
// The description is a line format of our own (examples/characters.txt
// explains it at its top): "[HERO]" starts a character that becomes
// HERO.vok, "Field = value" lines fill it, "#" starts a comment line.
// Nothing here touches the file system.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sheetfix/record/character_file.hpp"

namespace tools {

struct Sample {
  std::string name;  // the section name; the file is name + ".vok"
  sheetfix::CharacterRecord record;
};

// A line the description cannot mean: "characters.txt:12: ..." names the
// source and the line.
class SampleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Every character of `text`, in the order of their sections. Each record
// keeps the record invariant (every count equals its list's size) and holds
// the version 91094. `source` names the text in error messages.
// Throws SampleError at the first line that is not understood.
std::vector<Sample> parseSamples(std::string_view text, std::string_view source);

// The value a "pattern S" rule gives the element at flat position k (file
// order, counted from 0): (37 * S + 11 * k) mod 101, so 0 to 100.
std::int16_t patternValue(int seed, std::size_t k);

}  // namespace tools
