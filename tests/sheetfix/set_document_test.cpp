/*
 * Checks how PATH=JSON assignments become one JSON document and what that document does to a
 * character record. Each test starts from the record of tam() and passes its assignments to
 * setDocument, which either returns problems and leaves the document empty or returns none and
 * fills it. An accepted document then goes to applyRecordJson, which edits a record or reports
 * problems of its own. The tests cover the two stages apart: refusals by setDocument in one,
 * refusals by applyRecordJson in another.
 */
#include "sheetfix/json/set_document.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <string>
#include <vector>

#include "sheetfix/json/json_reader.hpp"
#include "sheetfix/json/json_writer.hpp"
#include "tests/sheetfix/character_fixture.hpp"

namespace sheetfix {
namespace {

using fixture::Character;
using Strings = std::vector<std::string>;

// The first list has two names and the next three have none, so list1 cases can hit an existing
// entry (index 1) and the first one past the end (index 2). The record is built as bytes and read
// back by readCharacter, not filled in by hand, so its counts and lists agree.
CharacterRecord tam() {
  Character c;
  c.name = "Tam";
  c.listNames = {{{"Axe", "Bow"}, {}, {}, {}}};
  c.seed = 9;
  c.scalarBytes[fixture::kStrAt] = fixture::le16(8);
  return readCharacter(fixture::build(c).bytes);
}

// The record after the document the assignments make is applied to it.
CharacterRecord applied(const CharacterRecord& record, const Strings& assignments) {
  std::string document;
  const Strings problems = setDocument(record, assignments, document);
  // EXPECT rather than ASSERT, because a GoogleTest ASSERT returns without a value and cannot
  // stand in a function that returns a record.
  EXPECT_EQ(problems, Strings{});
  CharacterRecord result = record;
  EXPECT_EQ(applyRecordJson(document, result), Strings{}) << document;
  return result;
}

// Each case pairs assignments with the same edit made directly on the struct. Paths use rows and
// columns where the struct is flat: gridB[49][19] is element 49 * 20 + 19 = 999.
TEST(SetDocument, EachPathSetsItsOneFieldAndNothingElse) {
  struct Case {
    Strings assignments;
    std::function<void(CharacterRecord&)> expected;
  };
  const Case cases[] = {
      {{"Dex=25"}, [](CharacterRecord& r) { r.Dex = 25; }},
      {{"Name=\"Conan\""}, [](CharacterRecord& r) { r.Name = "Conan"; }},
      {{"Time=1.5"}, [](CharacterRecord& r) { r.Time = 1.5f; }},
      {{"Time={\"float32\": \"7fc00001\"}"},
       [](CharacterRecord& r) { r.Time = std::bit_cast<float>(0x7fc00001u); }},
      {{"list1Values[1][5]=4321"}, [](CharacterRecord& r) { r.list1Values[1][5] = 4321; }},
      {{"list1Names[0]=\"Sword\""}, [](CharacterRecord& r) { r.list1Names[0] = "Sword"; }},
      {{"fixedTexts[7]=\"ABCDEF\""},
       [](CharacterRecord& r) { r.fixedTexts[7] = {'A', 'B', 'C', 'D', 'E', 'F'}; }},
      {{"pairTable[3].first=-2"}, [](CharacterRecord& r) { r.pairTable[3].first = -2; }},
      {{"gridB[49][19]=1"}, [](CharacterRecord& r) { r.gridB[49 * 20 + 19] = 1; }},
      {{"scalars[1]=77"}, [](CharacterRecord& r) { r.scalar2 = 77; }},
      // A named scalar through its place in the block.
      {{"scalars[0]=18"}, [](CharacterRecord& r) { r.Str = 18; }},
      {{"scalars[11]=\"deadbeef\""},
       [](CharacterRecord& r) {
         // The hex text is in byte order: its first pair, de, is the first byte.
         r.scalar12 = {0xde, 0xad, 0xbe, 0xef};
       }},
      {{"Dex=1", "Dex=2", "gridA[0][0]=3", "gridA[0][1]=4"},
       [](CharacterRecord& r) {
         // Of two assignments to one path the later wins. The two cells of row 0 must both
         // survive, so the second may not replace the row the first one made.
         r.Dex = 2;
         r.gridA[0] = 3;
         r.gridA[1] = 4;
       }},
      // The count first: entries past the old count can then be set, and
      // the rest are empty and zero.
      {{"list1Names[3]=\"Dirk\"", "list1Count=4"},
       [](CharacterRecord& r) {
         r.list1Count = 4;
         r.list1Names.resize(4);
         r.list1Names[3] = "Dirk";
         // The values grow together with the names, as list1Count sizes both lists.
         r.list1Values.resize(4);
       }},
      {{"list1Count=0"},
       [](CharacterRecord& r) {
         r.list1Count = 0;
         r.list1Names.clear();
         r.list1Values.clear();
       }},
      {{"list5Count=1", "list5Values[0][14]=6"},
       [](CharacterRecord& r) {
         r.list5Count = 1;
         r.list5Values.resize(1);
         r.list5Values[0][14] = 6;
       }},
  };
  const CharacterRecord before = tam();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.assignments.front());
    CharacterRecord expected = before;
    c.expected(expected);
    // Compared as text over the whole record, so a change to another field shows too. Comparing
    // Time as a float would fail for the 7fc00001 case even when right, since a NaN never equals
    // itself.
    EXPECT_EQ(recordJson(applied(before, c.assignments)), recordJson(expected));
  }
}

TEST(SetDocument, RefusalsNameThePathAsGiven) {
  struct Case {
    Strings assignments;
    Strings problems;
  };
  // Limits follow the new count where one is given: with list1Count=3 the message for index 5 says
  // 3 entries, although the record has 2 and the count comes second. In the last case Dex=1 is
  // fine and adds nothing, while the two bad assignments are both reported, in the order given.
  const Case cases[] = {
      {{"list1Names[2]=\"X\""},
       {"list1Names[2]: past the 2 entries of list1Names; set list1Count too"}},
      {{"list1Values[5][0]=1", "list1Count=3"},
       {"list1Values[5]: past the 3 entries of list1Values; set list1Count too"}},
      {{"gridA[2][20]=1"}, {"gridA[2][20]: past the end of gridA[2], which has 20"}},
      {{"gridA[50]=[]"}, {"gridA[50]: past the end of gridA, which has 50"}},
      // Any index of up to 18 digits is read; a longer one is no path.
      {{"gridA[999999999999999999]=[]"},
       {"gridA[999999999999999999]: past the end of gridA, which has 50"}},
      {{"gridA[1000000000000000000]=[]"},
       {"'gridA[1000000000000000000]': not a path: expected NAME, NAME[INDEX]... or NAME.KEY, "
        "such as Dex, list1Values[2][5] or pairTable[3].first"}},
      {{"Dex[0]=1"}, {"Dex[0]: Dex is not an array"}},
      {{"gridA.x=1"}, {"gridA.x: gridA is not an object"}},
      {{"pairTable[0].third=1"}, {"pairTable[0].third: no such key"}},
      {{"Nope[1]=1"}, {"Nope[1]: no such key"}},
      {{"Name=Conan"},
       {"Name: the value must be JSON: a string needs its double quotes, as in "
        "'Name=\"Conan\"'"}},
      {{"\x1b[2JX=1"}, {"''$'\\033''[2JX': not a path"}},
      {{"Name=\x1b[2J"},
       {"Name: the value must be JSON: a string needs its double quotes, as in "
        "'Name=\"\\x1B[2J\"'"}},
      {{"=1"},
       {"'': not a path: expected NAME, NAME[INDEX]... or NAME.KEY, such as Dex, "
        "list1Values[2][5] or pairTable[3].first"}},
      {{"gridA[x]=1"},
       {"'gridA[x]': not a path: expected NAME, NAME[INDEX]... or NAME.KEY, such "
        "as Dex, list1Values[2][5] or pairTable[3].first"}},
      {{"Dex=1", "gridA[0]]=1", "Str=[1"},
       {"'gridA[0]]': not a path: expected NAME, NAME[INDEX]... or NAME.KEY, such as Dex, "
        "list1Values[2][5] or pairTable[3].first",
        "Str: the value is not JSON: parse error at line 1, column 3: syntax error while "
        "parsing array"}},
  };
  for (const Case& c : cases) {
    // A non-empty start shows that a refusal clears the document instead of leaving old text in
    // it.
    std::string document = "untouched";
    const Strings problems = setDocument(tam(), c.assignments, document);
    // Must stop here on a mismatch, since the loop below indexes c.problems by the size of
    // problems.
    ASSERT_EQ(problems.size(), c.problems.size()) << c.assignments.front();
    for (std::size_t k = 0; k < problems.size(); ++k) {
      // Only the start is compared, because the JSON parser adds its own details after the quoted
      // part.
      EXPECT_TRUE(problems[k].starts_with(c.problems[k])) << problems[k];
    }
    EXPECT_EQ(document, "");
  }
}

// These assignments pass setDocument, and the fault is found only on applying: a range, a type, an
// unknown plain name or two values that disagree. Str and scalars[0] are one stored value under
// two paths, so 18 and 19 conflict.
TEST(SetDocument, WhatApplyRefusesIsRefusedOnThePathGiven) {
  struct Case {
    Strings assignments;
    std::string problem;
  };
  const Case cases[] = {
      {{"Dex=70000"}, "Dex: 70000 is outside -32768..32767"},
      {{"list1Values[1][5]=70000"}, "list1Values[1][5]: 70000 is outside -32768..32767"},
      {{"Foo=1"}, "Foo: no such key"},
      {{"Str=18", "scalars[0]=19"}, "Str: 18 disagrees with scalars[0]: 19"},
      {{"list1Count=3", "list1Names=[\"a\"]"}, "list1Names: 1 entry, but list1Count is 3"},
      // A count that is no whole number resizes nothing: --apply says why.
      {{"list1Count=\"3\""}, "list1Count: expected an integer, got a string"},
      {{"list1Count=1e1"}, "list1Count: 1e1 is not an integer"},
  };
  for (const Case& c : cases) {
    std::string document;
    ASSERT_EQ(setDocument(tam(), c.assignments, document), Strings{});
    CharacterRecord record = tam();
    const Strings problems = applyRecordJson(document, record);
    // Exactly one problem is expected, so a single mistake may not set off further messages.
    EXPECT_EQ(problems, Strings{c.problem}) << document;
  }
}

}  // namespace
}  // namespace sheetfix
