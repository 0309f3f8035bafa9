/*
 * Checks the lines dryRunLines gives for a file's bytes and the record to be saved over them: one
 * for a value that would change, one for a length that would. The fixture builds the bytes and
 * readCharacter turns them into the record, so a difference comes from the save itself, from a cut
 * or from an edit made here.
 */
#include "sheetfix/dry_run.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sheetfix/record/character_file.hpp"
#include "tests/sheetfix/character_fixture.hpp"

namespace sheetfix {
namespace {

using fixture::Bytes;
using fixture::Character;
using Lines = std::vector<std::string>;

TEST(DryRunLines, APlainSaveShowsItsOwnChanges) {
  Character c;
  c.name = "Tam";
  c.seed = 5;
  c.fixedTexts[35] = "KEEP";
  c.fixedTexts[38] = "OTHER";
  // Must not be zero, or clearing it would change nothing and give no line.
  c.scalarBytes[fixture::kClearedOnSaveAt] = fixture::le16(3);
  const fixture::Built file = fixture::build(c);
  const CharacterRecord loaded = readCharacter(file.bytes);
  const Lines lines = dryRunLines(file.bytes, loaded);
  const auto has = [&lines](const std::string& start) {
    return std::any_of(lines.begin(), lines.end(),
                       [&start](const std::string& line) { return line.starts_with(start); });
  };
  EXPECT_TRUE(has("fixedTexts[36]: \"\\u0000\\u0000\\u0000\\u0000\\u0000\\u0000\" -> \"KEEP"));
  EXPECT_TRUE(has("fixedTexts[38]: \"OTHER\\u0000\" -> \"KEEP"));
  EXPECT_TRUE(has("clearedOnSave: 3 -> 0"));
  for (int row = 0; row < 10; ++row) {
    EXPECT_TRUE(has("table10x3B[" + std::to_string(row) + "][2]: ")) << row;
  }
  EXPECT_FALSE(has("table10x3B[0][0]"));
  EXPECT_FALSE(has("file length")) << "a whole file keeps its length";
  // Each of the fixed texts 36..40 differs from 35; then the cleared word
  // and the column.
  EXPECT_EQ(lines.size(), 5u + 1u + 10u) << ::testing::PrintToString(lines);
}

// Bytes missing after 3000 are told by the length line alone, not value by value. Three bytes past
// the layout give no line.
TEST(DryRunLines, AFileCutShortGrowsToItsLayoutAndBytesPastItStay) {
  Character c;
  c.name = "Tam";
  c.listNames = {{{"Axe"}, {}, {}, {}}};
  const Bytes whole = fixture::build(c).bytes;
  const CharacterRecord record = readCharacter(whole);
  Bytes cut = whole;
  cut.resize(3000);
  EXPECT_EQ(dryRunLines(cut, record),
            Lines{"file length: 3000 -> " + std::to_string(whole.size()) + " bytes"});
  Bytes tail = whole;
  tail.insert(tail.end(), {1, 2, 3});
  EXPECT_EQ(dryRunLines(tail, record), Lines{});
  CharacterRecord edited = record;
  edited.Dex = 25;
  EXPECT_EQ(dryRunLines(tail, edited), Lines{"Dex: 0 -> 25"});
}

}  // namespace
}  // namespace sheetfix
