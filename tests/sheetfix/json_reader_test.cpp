/*
 * Checks that a character record printed as JSON can be applied to another record to give the same
 * save, and that a refused document leaves its record as it was. Fixture characters or example
 * files become bytes, readCharacter turns those into a record, recordJson prints it, and
 * applyRecordJson puts a document onto a record and returns the problems found, an empty list
 * meaning success. Results are mostly judged by comparing what writeCharacter produces, so a wrong
 * value shows up even in a field the test does not name. Table cases each work on a fresh record,
 * so no case depends on the one before it.
 */
#include "sheetfix/json/json_reader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "sheetfix/json/json_writer.hpp"
#include "sheetfix/record/character_file.hpp"
#include "tests/sheetfix/character_fixture.hpp"
#include "tests/support/bytes.hpp"

namespace sheetfix {
namespace {

using fixture::Bytes;
using fixture::Character;
using nlohmann::json;

// Every field with a value of its own: glyphs, a quote, a zero byte, lists
// over their capacity, raw and named scalars.
Character busy() {
  Character c;
  // The length is passed because the text holds a zero byte, where a plain literal would end after
  // five characters. The edit test replaces this name with another of exactly seven bytes, so a
  // change of length here must be matched there.
  c.name = std::string("Ra\x01\"\\\0\xdb", 7);
  c.listNames = {{{"Axe", "Bow"}, {}, {"Map"}, {}}};
  // N0 to N9 take two characters and N10 and N11 take three. The edit test adds up these lengths
  // to find where N11 is stored.
  for (int k = 0; k < 12; ++k) c.listNames[1].push_back("N" + std::to_string(k));  // over 10
  c.list5Entries = 51;                                                             // over 50
  for (std::size_t k = 0; k < c.fixedTexts.size(); ++k) c.fixedTexts[k] = "T" + std::to_string(k);
  // This must follow the loop, which would otherwise overwrite it. The explicit length keeps the
  // zero byte in the middle and the byte after it.
  c.fixedTexts[3] = std::string("\x7f\0\xfa", 3);
  c.seed = 11;
  // Keys of scalarBytes are byte offsets into the scalar block, not positions in a list. Offset 22
  // below is index 11 of the JSON scalars array, because the eleven values before it take 22
  // bytes.
  c.scalarBytes[fixture::kTimeAt] = fixture::leSingle(1234.5678f);
  // A value too large for 16 bits makes a reader or writer that handles only half of the four
  // bytes fail.
  c.scalarBytes[fixture::kExperienceAt] = fixture::le32(-7654321);
  c.scalarBytes[22] = {0xDE, 0xAD, 0xBE, 0xEF};  // position 12, raw
  c.trailerText = "the end";
  return c;
}

// Random bytes in every string, random words everywhere else, counts
// below, at and over the capacities, and Time any bit pattern.
Character randomCharacter(std::mt19937& random) {
  // The generator is held by reference here and in the parameter, so each draw moves one sequence
  // forward. With a copy, every record drawn by a caller would be the same. The longest length
  // itself can be drawn, because of the + 1 in the remainder.
  const auto text = [&random](std::size_t longest) {
    std::string bytes(random() % (longest + 1), '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
  };
  Character c;
  c.name = text(40);
  const int capacities[4] = {kList1Capacity, kList2Capacity, kList3Capacity, kList4Capacity};
  for (std::size_t list = 0; list < 4; ++list) {
    // The four choices are empty, one entry, exactly full and three over the capacity, so the
    // edges come up often instead of by rare chance.
    const int sizes[] = {0, 1, capacities[list], capacities[list] + 3};
    const int size = sizes[random() % 4];
    for (int k = 0; k < size; ++k) c.listNames[list].push_back(text(12));
    // About one list in five gets a count field from -1 to -100, set apart from the names pushed
    // above. Reading and printing must cope with a negative count too.
    if (random() % 5 == 0)
      c.countField[list] = static_cast<std::int16_t>(-1 - static_cast<int>(random() % 100));
  }
  c.list5Entries = static_cast<int>(random() % (kList5Capacity + 5));
  for (std::string& entry : c.fixedTexts) entry = text(6);
  // The range is 1 to 60000, so the seed is never zero and fits 16 bits.
  c.seed = static_cast<std::uint16_t>(1 + random() % 60000);
  // Raw bits are stored instead of a float, so NaNs, infinities and subnormals can all turn up.
  c.scalarBytes[fixture::kTimeAt] = fixture::le32(static_cast<std::int64_t>(random()));
  c.trailerText = text(80);
  return c;
}

// The printed record applied to another record gives the first one's save.
void expectRoundTrip(const Bytes& file, const std::string& label) {
  SCOPED_TRACE(label);
  // Later comparisons use the save written from this record and not the bytes passed in, so input
  // that was cut short can be checked in the same way as a whole file.
  const CharacterRecord loaded = readCharacter(file);
  const std::string printed = recordJson(loaded);
  // Onto a record that shares nothing with it, so every field must be set.
  CharacterRecord other = readCharacter(fixture::build(Character{}).bytes);
  // An empty problem list is compared as a vector, so a failure prints the messages themselves.
  EXPECT_EQ(applyRecordJson(printed, other), std::vector<std::string>{});
  EXPECT_EQ(writeCharacter(other), writeCharacter(loaded));
  // And after a tool that reads and writes JSON again, as jq does.
  CharacterRecord again = readCharacter(fixture::build(busy()).bytes);
  // Parsing and dumping sorts the keys by name, drops the blanks and may respell numbers, so
  // applying must not depend on the order or layout recordJson chose. The target starts as the
  // busy record, where a list or text left unset would remain as a stale value.
  EXPECT_EQ(applyRecordJson(json::parse(printed).dump(), again), std::vector<std::string>{});
  EXPECT_EQ(writeCharacter(again), writeCharacter(loaded));
}

TEST(RecordApply, PrintedRecordAppliesBackToTheSameSave) {
  for (const char* name : {"HERO", "VETERAN", "BIGLISTS"}) {
    expectRoundTrip(
        test_support::readBytes(std::string(SPT_SOURCE_DIR) + "/examples/" + name + ".vok"), name);
  }
  const Bytes whole = fixture::build(busy()).bytes;
  expectRoundTrip(whole, "busy");
  // Each cut must lie within the built file, since the iterator range below does not check its
  // end. The busy record therefore has to stay at least 7000 bytes long.
  for (const std::size_t cut : {3u, 9u, 300u, 3000u, 7000u}) {
    expectRoundTrip(Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)),
                    "cut at " + std::to_string(cut));
  }
  // Singles JSON cannot carry, and ones only the shortest decimal gives.
  for (const std::uint32_t bits :
       {0x7FC00001u, 0xFFC00000u, 0x7F800001u, 0x7F800000u, 0xFF800000u, 0x80000000u, 0x00000001u,
        0x80000001u, 0x7F7FFFFFu, 0x3DCCCCCDu, 0x4B800001u, 0x00800000u}) {
    // The list above takes NaNs with different payloads and signs, both infinities, negative zero,
    // the smallest subnormal of each sign, the largest finite single and the smallest normal one.
    // Saves are compared as bytes, so a lost NaN payload or zero sign counts as a failure, which a
    // float comparison could not decide.
    Character c = busy();
    c.scalarBytes[fixture::kTimeAt] = fixture::le32(bits);
    expectRoundTrip(fixture::build(c).bytes, "Time bits " + std::to_string(bits));
  }
  // A fixed seed gives the same 60 records on each run, so the run number in the label is enough
  // to find a failing one again.
  std::mt19937 random(2026);
  for (int run = 0; run < 60; ++run) {
    expectRoundTrip(fixture::build(randomCharacter(random)).bytes,
                    "random record " + std::to_string(run));
  }
}

// One key changed through JSON lands at its field's offset, as the
// fixture writer places the fields, and no other byte of the save moves.
TEST(RecordApply, EditLandsAtItsFieldsOffsetAndNothingElseChanges) {
  // Besides the bytes, the fixture keeps a map from field name to start offset. The expected
  // positions come from that map, independent of the code under test.
  const fixture::Built built = fixture::build(busy());
  const CharacterRecord loaded = readCharacter(built.bytes);
  const json printed = json::parse(recordJson(loaded));
  struct Case {
    std::string key;
    json value;          // the key's new value
    std::string field;   // where the change lands
    std::size_t offset;  // from the field's start
    Bytes bytes;
  };
  // Copies the whole printed value of one key and changes a single element, because a key is
  // applied as a whole array. The key must exist in printed: it is const, so looking up an absent
  // key is not allowed.
  const auto with = [&printed](const std::string& key, const json::json_pointer& at, json value) {
    json whole = printed[key];
    whole[at] = std::move(value);
    return whole;
  };
  // Each replacement has the same stored length as the old value, so nothing after it shifts. For
  // N11 the offset is ten names of 2 + 2 bytes, then N10 with 2 + 3, then the two length bytes: 40
  // + 5 + 2 = 47. Rows are flattened, so list1Values /1/5 is word 12 + 5 = 17, at byte 34. The
  // last scalar, index 148, lies at 310 and not 296 because some values before it are wider than
  // two bytes.
  const Case cases[] = {
      {"Dex", 25, "scalars", fixture::kDexAt, fixture::le16(25)},
      {"Experience", -2, "scalars", fixture::kExperienceAt, fixture::le32(-2)},
      {"Time", 0.1, "scalars", fixture::kTimeAt, fixture::leSingle(0.1f)},
      {"Time", {{"float32", "7fc00001"}}, "scalars", fixture::kTimeAt, fixture::le32(0x7FC00001)},
      {"Name", std::string("\0\u263AABCD\u2588", 11), "Name", 2, {0, 1, 'A', 'B', 'C', 'D', 0xDB}},
      {"list2Names",
       with("list2Names", json::json_pointer("/11"), "M99"),
       "list2Names",
       10 * 4 + 5 + 2,
       {'M', '9', '9'}},
      {"list1Values", with("list1Values", json::json_pointer("/1/5"), 99), "list1Values",
       (12 + 5) * 2, fixture::le16(99)},
      {"list5Values", with("list5Values", json::json_pointer("/50/14"), -1), "list5Values",
       (50 * 15 + 14) * 2, fixture::le16(-1)},
      {"fixedTexts",
       with("fixedTexts", json::json_pointer("/3"), std::string("a\0\u2588cde", 8)),
       "fixedTexts",
       3 * 6,
       {'a', 0, 0xDB, 'c', 'd', 'e'}},
      {"pairTable", with("pairTable", json::json_pointer("/40/second"), 7), "pairTable", 40 * 4 + 2,
       fixture::le16(7)},
      {"gridA", with("gridA", json::json_pointer("/3/4"), -300), "gridA", (3 * 20 + 4) * 2,
       fixture::le16(-300)},
      {"table7x21", with("table7x21", json::json_pointer("/6/20"), 5), "table7x21",
       (6 * 21 + 20) * 2, fixture::le16(5)},
      {"table10x3B", with("table10x3B", json::json_pointer("/9/1"), 8), "table10x3B",
       (9 * 3 + 1) * 2, fixture::le16(8)},
      {"vector21B", with("vector21B", json::json_pointer("/0"), 4), "vector21B", 0,
       fixture::le16(4)},
      {"scalars",
       with("scalars", json::json_pointer("/11"), "01020304"),
       "scalars",
       22,
       {1, 2, 3, 4}},
      {"scalars", with("scalars", json::json_pointer("/148"), 9), "scalars", 310, fixture::le16(9)},
      {"trailerText", "THE END", "trailerText", 2, {'T', 'H', 'E', ' ', 'E', 'N', 'D'}},
      {"gridC", with("gridC", json::json_pointer("/49/19"), 1), "gridC", 999 * 2, fixture::le16(1)},
  };
  // This baseline must have the same layout as the fixture's bytes, since the offsets from the
  // fixture are applied to it below.
  const std::vector<std::uint8_t> plain = writeCharacter(loaded);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + " at " + c.field);
    CharacterRecord record = loaded;
    // The document holds one key only, so this also shows that absent keys leave their fields
    // alone. A refused edit stops the test here, before a byte comparison that would say less.
    ASSERT_EQ(applyRecordJson(json{{c.key, c.value}}.dump(), record), std::vector<std::string>{});
    std::vector<std::uint8_t> expected = plain;
    // The map's at throws for an unknown field name, so a typing error in the table cannot pass as
    // offset zero.
    const std::size_t at = built.at.at(c.field) + c.offset;
    std::copy(c.bytes.begin(), c.bytes.end(), expected.begin() + static_cast<long>(at));
    EXPECT_EQ(writeCharacter(record), expected);
  }
}

TEST(RecordApply, ListsGrowAndShrinkWithTheirCounts) {
  const CharacterRecord loaded = readCharacter(fixture::build(busy()).bytes);
  const json row12 = json(std::vector<int>(12, 3));
  CharacterRecord record = loaded;
  // Count, names and values of a list are given together, because they must agree with each other
  // once the document is applied. List 4 starts empty and grows to 12, while list 2 starts with 12
  // names and shrinks to none. Its count of -4 goes with empty arrays.
  const json grow = {{"list4Count", 12},
                     {"list4Names", std::vector<std::string>(12, "X")},
                     {"list4Values", std::vector<json>(12, row12)},
                     {"list2Count", -4},
                     {"list2Names", json::array()},
                     {"list2Values", json::array()}};
  ASSERT_EQ(applyRecordJson(grow.dump(), record), std::vector<std::string>{});
  // Reading the written save back proves that the new sizes are stored in a form the reader
  // follows. A wrong length in list 2 or 4 would shift the fields after it, hence the checks on
  // list 1 and gridC, which were not edited.
  const CharacterRecord reread = readCharacter(writeCharacter(record));
  EXPECT_EQ(reread.list4Count, 12);
  EXPECT_EQ(reread.list4Names, std::vector<std::string>(12, "X"));
  // The size is asserted first because the next line indexes the last row.
  ASSERT_EQ(reread.list4Values.size(), 12u);
  EXPECT_EQ(reread.list4Values[11][11], 3);
  // The negative count must come back as it was given, not turned into zero.
  EXPECT_EQ(reread.list2Count, -4);
  EXPECT_TRUE(reread.list2Names.empty());
  EXPECT_EQ(reread.list1Names, loaded.list1Names);
  EXPECT_EQ(reread.gridC, loaded.gridC);
}

// Every problem in the document, each on its JSON path; the record keeps
// every value it had.
TEST(RecordApply, RefusedDocumentReportsEveryProblemAndChangesNothing) {
  const CharacterRecord loaded = readCharacter(fixture::build(busy()).bytes);
  const json printed = json::parse(recordJson(loaded));
  // Each of these starts as a valid printed value and is then damaged in one or two places, so the
  // expected messages can only come from the damage. Str and scalars[0] name the same field, which
  // is why 6 here can disagree with a Str of 5 in the table.
  json scalars = printed["scalars"];
  scalars[0] = 6;
  json list2 = printed["list2Values"];
  list2[2][5] = 70000;
  list2[3][0] = "1";
  json fixedTexts = printed["fixedTexts"];
  fixedTexts[2] = "abc";
  json pairs = printed["pairTable"];
  pairs[1] = {{"first", 1}, {"third", 2}};
  // One character more than the 32767 a string may hold.
  const std::string longName(32768, 'a');
  struct Case {
    std::string document;
    std::vector<std::string> problems;
  };
  // Messages are compared in order, so problems must be reported as they occur in the document.
  // Parse columns count bytes: in the case with U+009B the control character is at column 8, since
  // that character takes two bytes. Texts with a zero byte pass their length, and literals are
  // split before 31m because the hex escape would swallow the digits. Integers are judged by
  // spelling too: 1e2 is refused although it equals 100. For Time, 16777217 is refused because
  // singles there are two apart.
  const Case cases[] = {
      {"",
       {"parse error at line 1, column 1: syntax error while parsing value - unexpected end "
        "of input; expected '[', '{', or a literal"}},
      {"{\"Dex\": 1,}",
       {"parse error at line 1, column 11: syntax error while parsing object "
        "key - unexpected '}'; expected string literal"}},
      {"{\"Name\": \"\xff\"}",
       {"parse error at line 1, column 11: syntax error while parsing "
        "value - invalid string: ill-formed UTF-8 byte; last read: "
        "'\"<0xFF>'"}},
      // The parser quotes the document: controls and stray bytes are shown,
      // not sent to the terminal.
      {"{\"\xc2\x9b"
       "31m\x01\"}",
       {"parse error at line 1, column 8: syntax error while parsing object key - invalid string: "
        "control character U+0001 (SOH) must be escaped to \\u0001; last read: "
        "'\"<U+009B>31m<U+0001>'; expected string literal"}},
      {"{\"Name\": \"\x9b"
       "31m\"}",
       {"parse error at line 1, column 11: syntax error while parsing value - invalid string: "
        "ill-formed UTF-8 byte; last read: '\"<0x9B>'"}},
      {"{\"Name\": 1\x7f}",
       {"parse error at line 1, column 11: syntax error while parsing object - invalid literal; "
        "last read: '1<U+007F>'; expected '}'"}},
      {std::string("\xFF\xFE{\0}\0", 6),
       {"the document is UTF-16 (it begins with a UTF-16 byte-order mark); it must be UTF-8"}},
      {"[]", {"the document: expected an object, got an array"}},
      {std::string(40, '[') + std::string(40, ']'),
       {"arrays and objects nested more than 32 deep"}},
      {R"({"Dex": "25", "Str": 2.5, "Con": 1e2, "RR": null})",
       {"Dex: expected an integer, got a string", "Str: 2.5 is not an integer",
        "Con: 1e2 is not an integer", "RR: expected an integer, got null"}},
      {R"({"Hits": 32768, "MR": -32769, "Experience": 2147483648, "Int": 99999999999999999999})",
       {"Hits: 32768 is outside -32768..32767", "MR: -32769 is outside -32768..32767",
        "Experience: 2147483648 is outside -2147483648..2147483647",
        "Int: 99999999999999999999 is outside -32768..32767"}},
      {json{{"list2Values", list2}}.dump(),
       {"list2Values[2][5]: 70000 is outside -32768..32767",
        "list2Values[3][0]: expected an integer, got a string"}},
      {R"({"dex": 1, "Dex": 1, "Dex": 2, "list6Count": 0, "\u001b[2J\u009b": 0})",
       {"dex: no such key", "Dex: given more than once", "list6Count: no such key",
        "''$'\\033''[2J'$'\\302\\233': no such key"}},
      {R"({"list1Count": 5})",
       {"list1Names: 2 entries, but list1Count is 5",
        "list1Values: 2 entries, but list1Count is 5"}},
      {R"({"list5Values": []})", {"list5Values: 0 entries, but list5Count is 51"}},
      {R"({"gridA": [[1]], "vector40": {}})",
       {"gridA: 1 row, expected 50", "vector40: expected an array, got an object"}},
      {json{{"Name", longName}}.dump(),
       {"Name: 32768 characters, more than the 32767 a string holds"}},
      {R"({"Name": "a€\n☺"})",
       {"Name: U+20AC € has no code page 437 code", "Name: U+000A has no code page 437 code"}},
      {json{{"fixedTexts", fixedTexts}}.dump(), {"fixedTexts[2]: 3 characters, expected 6"}},
      {json{{"pairTable", pairs}}.dump(), {"pairTable[1].third: no such key"}},
      {json{{"Str", 5}, {"scalars", scalars}}.dump(), {"Str: 5 disagrees with scalars[0]: 6"}},
      {R"({"version": 5})", {"version: 5 is not 91094, the version every save writes"}},
      {R"({"scalars": [1]})", {"scalars: 1 value, expected 149"}},
      {R"({"Time": 16777217})",
       {"Time: 16777217 is not a single-precision value (the nearest is 16777216)"}},
      {R"({"Time": 1e39})", {"Time: 1e39 is outside the range of a single"}},
      {R"({"Time": 1e-50})", {"Time: 1e-50 is outside the range of a single"}},
      {R"({"Time": 0.5000000000000001})",
       {"Time: 0.5000000000000001 is not a single-precision value (the nearest is 0.5)"}},
      {R"({"Time": 1.40129846e-45})",
       {"Time: 1.40129846e-45 is not a single-precision value (the nearest is 1e-45)"}},
      {R"({"Time": "nan"})",
       {"Time: expected a number or {\"float32\": \"8 hex digits\"}, got a string"}},
      {R"({"Time": {"float32": "7fc0001"}})", {"Time.float32: \"7fc0001\" is not 8 hex digits"}},
      {R"({"Time": {"float32": "7fc00001", "x": 1}})",
       {"Time: expected a number or {\"float32\": \"8 hex digits\"}"}},
      // Past a double's range: no syntax error, so said on its path.
      {R"({"Time": 1e400})", {"Time: 1e400 is too large a number for any field"}},
      {R"({"list1Values": [[1], [2, -1e400]]})",
       {"list1Values[1][1]: -1e400 is too large a number for any field"}},
      {R"({"pairTable": [{"first": 1, "second": 1E999}]})",
       {"pairTable[0].second: 1E999 is too large a number for any field"}},
      {"1e400", {"the document: 1e400 is too large a number for any field"}},
      // No JSON text holds a NUL: it is an error where it stands, unless the
      // text before it is wrong first.
      {std::string("{\"Dex\": 27}\0{garbage", 20),
       {"parse error at line 1, column 12: syntax error - a NUL byte (U+0000), which no JSON "
        "text holds"}},
      {std::string("{\"Dex\": 2\n  \0 7}", 16),
       {"parse error at line 2, column 3: syntax error - a NUL byte (U+0000), which no JSON "
        "text holds"}},
      {std::string("\0", 1),
       {"parse error at line 1, column 1: syntax error - a NUL byte (U+0000), which no JSON "
        "text holds"}},
      {std::string("{\"Dex\": 27} x\0", 14),
       {"parse error at line 1, column 13: syntax error while parsing value - invalid literal; "
        "last read: '27} x'; expected end of input"}},
      // A vast array is counted, not kept; a vast document is refused.
      {json{{"list1Names", std::vector<std::string>(40000, "a")}}.dump(),
       {"list1Names: 40000 entries, more than the 32767 a count can say"}},
      {json{{"list1Values", std::vector<std::vector<int>>(100, std::vector<int>(40000))}}.dump(),
       {"more than 3000000 values, more than any character holds"}},
  };
  const std::vector<std::uint8_t> before = writeCharacter(loaded);
  for (const Case& c : cases) {
    // Some documents run to megabytes, so only their first 200 bytes go into the failure message.
    SCOPED_TRACE(c.document.substr(0, 200));
    CharacterRecord record = loaded;
    EXPECT_EQ(applyRecordJson(c.document, record), c.problems);
    // Some documents hold acceptable values before the faulty part, such as the first Dex ahead of
    // its duplicate. Nothing may be written to the record until the whole document has passed.
    EXPECT_EQ(writeCharacter(record), before);
  }
}

// The largest record, every list at the 32767 entries a count can say,
// still applies: the document's bounds leave room for all of it.
TEST(RecordApply, LargestRecordAppliesBack) {
  CharacterRecord largest = readCharacter(fixture::build(busy()).bytes);
  // Each count must match the number of names and rows assigned below, or applying would refuse
  // the document.
  largest.list1Count = largest.list2Count = largest.list3Count = largest.list4Count =
      largest.list5Count = INT16_MAX;
  for (std::vector<std::string>* names :
       {&largest.list1Names, &largest.list2Names, &largest.list3Names, &largest.list4Names}) {
    names->assign(INT16_MAX, "n");
  }
  // The five lists hold 12 + 12 + 16 + 12 + 15 = 67 words per entry, so 32767 entries give 2195389
  // numbers. The names add 131068 more, which still leaves room under the limit of 3000000 values
  // that the refusal test expects.
  largest.list1Values.assign(INT16_MAX, Words<12>{-32768});
  largest.list2Values.assign(INT16_MAX, Words<12>{});
  largest.list3Values.assign(INT16_MAX, Words<16>{7});
  largest.list4Values.assign(INT16_MAX, Words<12>{});
  largest.list5Values.assign(INT16_MAX, Words<15>{1});
  CharacterRecord record = readCharacter(fixture::build(Character{}).bytes);
  const std::string document = recordJson(largest);
  // One-character names keep this document small enough to build. The bound itself allows for
  // names of full length.
  EXPECT_LE(document.size(), longestRecordJson());
  ASSERT_EQ(applyRecordJson(document, record), std::vector<std::string>{});
  EXPECT_EQ(writeCharacter(record), writeCharacter(largest));
}

// The bound on a document: worked out from four small records, it is the
// longest character's document with room for blanks at any size, and no
// character of that size prints longer.
TEST(RecordJson, LongestDocumentBoundsEveryCharacterOfItsSize) {
  // Adds the allowance for blanks once for each punctuation mark. For {"a":[1,2]} that is 11
  // characters and 6 marks, so the result is 11 + 6 * kRoomForBlanks. Marks inside strings would
  // be counted as well, since the text is searched without parsing it.
  const auto withRoom = [](const std::string& text) {
    std::uint64_t marks = 0;
    for (const char c : text) marks += std::string_view(",:[]{}").find(c) != std::string_view::npos;
    return text.size() + kRoomForBlanks * marks;
  };
  struct Size {
    std::int16_t entries;
    std::size_t bytes;
  };
  // Entries and bytes vary separately because the length depends on their product as well: each
  // name adds its own bytes. A bound that mixed up the two would fail on 9 by 1 or 1 by 9.
  for (const Size size : {Size{3, 5}, Size{9, 1}, Size{1, 9}, Size{6, 7}}) {
    SCOPED_TRACE(std::to_string(size.entries) + " entries, " + std::to_string(size.bytes) +
                 " bytes");
    const std::string longest = recordJson(longestCharacter(size.entries, size.bytes));
    // Equality is required, not just a large enough bound, so an estimate that is too generous
    // fails as well.
    EXPECT_EQ(longestRecordJson(static_cast<std::uint64_t>(size.entries), size.bytes),
              withRoom(longest));
  }
  std::mt19937 random(77);
  for (int k = 0; k < 40; ++k) {
    const CharacterRecord r = readCharacter(fixture::build(randomCharacter(random)).bytes);
    std::size_t entries = 1;
    // Both sizes start at 1, so an empty record is still measured against a bound for at least one
    // entry and one byte. The explicit type is needed because the literal 1 is an int and the
    // sizes are not.
    std::size_t bytes = std::max<std::size_t>({1, r.Name.size(), r.trailerText.size()});
    for (const auto* names : {&r.list1Names, &r.list2Names, &r.list3Names, &r.list4Names}) {
      entries = std::max(entries, names->size());
      for (const std::string& name : *names) bytes = std::max(bytes, name.size());
    }
    // List 5 has values but no names, so the loop above does not see its length.
    entries = std::max(entries, r.list5Values.size());
    EXPECT_LE(recordJson(r).size(), longestRecordJson(entries, bytes)) << k;
  }
  // Every list and string at its largest: the names alone, each byte as
  // \u0000, are more than 25 GB.
  EXPECT_GT(longestRecordJson(), std::uint64_t{4} * 32767 * 32767 * 6);
}

// A single is taken when the number is exactly one or is the shortest
// decimal of one, in any spelling of that decimal.
TEST(RecordApply, TimeTakesExactSinglesAndShortestDecimals) {
  struct Case {
    const char* text;
    std::uint32_t bits;
  };
  // The last three rows share one single. Its exact value is 123456790528, and its neighbours are
  // 8192 away, so the digits 1.2345679 are enough to pick it out. That is why 123456790000 is
  // taken although it is 528 off, while a number that is neither exact nor shortest is refused.
  const Case cases[] = {
      {"16777216", 0x4B800000},
      {"16777218", 0x4B800001},
      {"0.1", 0x3DCCCCCD},
      {"1.0e-1", 0x3DCCCCCD},
      {"0.100000001490116119384765625", 0x3DCCCCCD},  // exactly the single
      {"1e-45", 0x00000001},
      {"1.40129846432481707092372958328991613128026194187651577175706828388979108268586060148663818"
       "836212158203125E-45",
       0x00000001},
      {"-0.0", 0x80000000},
      {"-0", 0x00000000},  // an integer to the parser, and integers have no -0
      {"0", 0x00000000},
      {"3.4028235e38", 0x7F7FFFFF},
      {"340282346638528859811704183484516925440", 0x7F7FFFFF},
      {"123456790528", 0x51E5F4C9},  // as written, in full
      {"123456790000", 0x51E5F4C9},  // its shortest digits
      {"1.2345679e11", 0x51E5F4C9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CharacterRecord record;
    ASSERT_EQ(applyRecordJson(std::string("{\"Time\": ") + c.text + "}", record),
              std::vector<std::string>{});
    // Bits are compared because -0.0 and 0 are equal as floats, and the table expects different
    // patterns for them.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(record.Time), c.bits);
  }
}

}  // namespace
}  // namespace sheetfix
