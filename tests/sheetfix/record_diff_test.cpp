/*
 * Checks the list of differences between two character records, given as lines of a path, the old
 * value and the new one. Each case copies one base record, edits the copy and compares
 * recordDifferences with the exact lines, order included. The base goes through the fixture writer
 * and readCharacter, so it is a record as loaded from a file. A second test checks the table that
 * ties named scalars to their places in the block.
 */
#include "sheetfix/json/record_diff.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <string>
#include <vector>

#include "sheetfix/record/character_file.hpp"
#include "tests/sheetfix/character_fixture.hpp"

namespace sheetfix {
namespace {

using fixture::Bytes;
using fixture::Character;
using Lines = std::vector<std::string>;

// With seed 0 the values used below start at zero, apart from Str and Time, which are set so that
// their old values show in a line. Three entries in list 1 leave room to grow it and to shrink it.
CharacterRecord tam() {
  Character c;
  c.name = "Tam";
  c.listNames = {{{"Axe", "Bow", "Cap"}, {}, {}, {}}};
  c.seed = 0;
  c.scalarBytes[fixture::kStrAt] = fixture::le16(8);
  c.scalarBytes[fixture::kTimeAt] = fixture::leSingle(1.5f);
  return readCharacter(fixture::build(c).bytes);
}

TEST(RecordDifferences, OneLineForEachValueThatDiffersInPrintsForms) {
  struct Case {
    const char* what;
    std::function<void(CharacterRecord&)> edit;
    Lines lines;
  };
  // Paths count from 0: scalar2 is scalars[1], and cell 3 * 20 + 4 of the flat grid is
  // gridA[3][4]. An entry present on one side only is shown whole against (none).
  const Case cases[] = {
      {"nothing", [](CharacterRecord&) {}, {}},
      {"a named scalar, by its name only",
       [](CharacterRecord& r) { r.Str = 18; },
       {"Str: 8 -> 18"}},
      {"an unnamed scalar", [](CharacterRecord& r) { r.scalar2 = -3; }, {"scalars[1]: 0 -> -3"}},
      {"a raw scalar",
       [](CharacterRecord& r) {
         r.scalar12 = {0xde, 0xad, 0, 1};
       },
       {"scalars[11]: \"00000000\" -> \"dead0001\""}},
      {"a text, escaped and through code page 437",
       [](CharacterRecord& r) { r.Name = std::string("Co\"n\0\xdb", 6); },
       {"Name: \"Tam\" -> \"Co\\\"n\\u0000\xe2\x96\x88\""}},
      {"a list value",
       [](CharacterRecord& r) { r.list1Values[2][5] = 4321; },
       {"list1Values[2][5]: 0 -> 4321"}},
      {"a grid cell", [](CharacterRecord& r) { r.gridA[3 * 20 + 4] = 7; }, {"gridA[3][4]: 0 -> 7"}},
      {"a pair",
       [](CharacterRecord& r) { r.pairTable[3].second = 2; },
       {"pairTable[3].second: 0 -> 2"}},
      {"a single JSON cannot carry, whole",
       [](CharacterRecord& r) { r.Time = std::bit_cast<float>(0x7fc00001u); },
       {"Time: 1.5 -> {\"float32\": \"7fc00001\"}"}},
      {"a fixed text",
       [](CharacterRecord& r) { r.fixedTexts[7][0] = 'A'; },
       {"fixedTexts[7]: \"\\u0000\\u0000\\u0000\\u0000\\u0000\\u0000\" -> "
        "\"A\\u0000\\u0000\\u0000\\u0000\\u0000\""}},
      {"a list grown: the count and each entry added",
       [](CharacterRecord& r) {
         // The count is a field of its own beside the two vectors, so an edit sets all three. Each
         // then gives its own line.
         r.list1Count = 4;
         r.list1Names.push_back("Dirk");
         r.list1Values.emplace_back();
         r.list1Values.back()[0] = 5;
       },
       {"list1Count: 3 -> 4", "list1Names[3]: (none) -> \"Dirk\"",
        "list1Values[3]: (none) -> [5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]"}},
      {"a list shrunk: the count and each entry removed",
       [](CharacterRecord& r) {
         r.list1Count = 1;
         r.list1Names.resize(1);
         r.list1Values.resize(1);
       },
       {"list1Count: 3 -> 1", "list1Names[1]: \"Bow\" -> (none)",
        "list1Names[2]: \"Cap\" -> (none)",
        "list1Values[1]: [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0] -> (none)",
        "list1Values[2]: [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0] -> (none)"}},
      {"several, in the document's order",
       [](CharacterRecord& r) {
         // Set in reverse of the expected lines for gridC and Name, so the result must follow the
         // document's order and not the order of the edits.
         r.gridC[0] = 1;
         r.Name = "Conan";
         r.Dex = 25;
       },
       {"Name: \"Tam\" -> \"Conan\"", "Dex: 0 -> 25", "gridC[0][0]: 0 -> 1"}},
  };
  const CharacterRecord before = tam();
  for (const Case& c : cases) {
    // A fresh copy for each case, so no edit carries over into the next.
    CharacterRecord after = before;
    c.edit(after);
    EXPECT_EQ(recordDifferences(before, after), c.lines) << c.what;
  }
}

// Places count from 0 here, so Time is at 86 although it is the 87th scalar. Five of the 13
// entries are checked as whole pairs: the right name at a wrong place fails.
TEST(RecordDifferences, EveryNamedScalarIsFoundWithItsPlaceInTheBlock) {
  const auto& named = namedScalarPositions();
  ASSERT_EQ(named.size(), 13u);
  const std::vector<std::pair<std::size_t, std::string>> some = {
      {0, "Str"}, {2, "Dex"}, {12, "Experience"}, {86, "Time"}, {119, "clearedOnSave"}};
  for (const auto& entry : some) {
    EXPECT_NE(std::find(named.begin(), named.end(), entry), named.end()) << entry.second;
  }
}

}  // namespace
}  // namespace sheetfix
