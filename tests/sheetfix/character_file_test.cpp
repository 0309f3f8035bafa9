/*
 * Checks that the bytes of a character file become a CharacterRecord and turn back into the right
 * bytes. Most tests describe a file as a fixture::Character, let fixture::build produce its bytes
 * and field offsets, and compare these with what the reader and writer under test make of them.
 * readCharacter and writeCharacter apply the fixed changes of a load and a save, while
 * readStoredCharacter and writeStoredCharacter leave those fields as they stand. Tests that expect
 * an exact round trip therefore either start from a file with nothing left to change or use the
 * stored functions.
 */
#include "sheetfix/record/character_file.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "console/core/errors.hpp"
#include "tests/sheetfix/character_fixture.hpp"
#include "tests/support/bytes.hpp"
#include "tests/support/fatal.hpp"

namespace sheetfix {
namespace {

using fixture::Bytes;
using fixture::Character;
using test_support::wordAt;

// One full cycle, so both the load's change and the save's changes show in the result.
Bytes loadAndSave(const Bytes& bytes) { return writeCharacter(readCharacter(bytes)); }

// A file as a save leaves it (nothing left for the fixed changes to do),
// with every list used and values in every field.
Character fullCharacter() {
  // The lists have different lengths (2, 1, 3, 1 and 2 entries), so a count applied to the wrong
  // list usually shifts the fields behind it.
  Character c;
  c.name = "AB";
  c.listNames = {{{"Sword", "Rope"}, {"Ann"}, {"x", "yy", "zzz"}, {"Gate"}}};
  c.list5Entries = 2;
  for (std::size_t k = 0; k < c.fixedTexts.size(); ++k) c.fixedTexts[k] = "T" + std::to_string(k);
  // A save overwrites entries 36 to 40 with entry 35; with texts of their own here, the exact
  // round trips below would fail.
  for (int k = 36; k <= 40; ++k) c.fixedTexts[static_cast<std::size_t>(k)] = c.fixedTexts[35];
  // Any nonzero seed fills the tables and scalars with varied words. With 0 they would all be
  // zero, and a read from a wrong offset could pass unnoticed.
  c.seed = 77;
  c.table10x3BColumn3Zero = true;
  // Placed over the seeded word at this offset, because a save writes 0 there.
  c.scalarBytes[fixture::kClearedOnSaveAt] = fixture::le16(0);
  c.trailerText = "The end";
  return c;
}

TEST(CharacterFile, MinimalFileIs7614BytesAndRoundTripsExactly) {
  const Bytes minimal = fixture::build(Character{}).bytes;
  // Empty strings and zero counts leave only the fixed parts: 3612 bytes before the trailer, 2
  // bytes for its length and 4000 for gridB and gridC, 7614 in all.
  ASSERT_EQ(minimal.size(), kMinimalFileSize);
  const CharacterRecord record = readCharacter(minimal);
  EXPECT_EQ(record.version, kVersion);
  EXPECT_TRUE(record.Name.empty());
  EXPECT_TRUE(record.list1Names.empty());
  EXPECT_TRUE(record.list5Values.empty());
  EXPECT_EQ(layoutSize(record), kMinimalFileSize);
  EXPECT_EQ(writeCharacter(record), minimal);
}

TEST(CharacterFile, FieldsOfTheNameABFileSitAtTheirDocumentedOffsets) {
  Character c;
  c.name = "AB";
  c.scalarBytes[fixture::kStrAt] = fixture::le16(18);
  c.scalarBytes[fixture::kExperienceAt] = fixture::le32(123456);
  c.scalarBytes[fixture::kTimeAt] = fixture::leSingle(12.75f);
  // Nonzero on purpose: a load must keep the value, and only a save clears it.
  c.scalarBytes[fixture::kClearedOnSaveAt] = fixture::le16(-7);
  const fixture::Built built = fixture::build(c);

  // The fixture writer agrees with the documented offsets...
  EXPECT_EQ(std::vector<std::uint8_t>(built.bytes.begin(), built.bytes.begin() + 8),
            (Bytes{0xD6, 0x63, 0x01, 0x00, 0x02, 0x00, 0x41, 0x42}));
  // 4 bytes of version, 2 + 2 of name, 8 of list counts, 41 * 6 of fixedTexts and 2 of list5Count
  // make 264. The two bytes of "AB" move every field after the name by 2 compared with the minimal
  // file.
  EXPECT_EQ(built.at.at("pairTable"), 264u);
  EXPECT_EQ(built.at.at("scalars") + fixture::kStrAt, 3286u);
  EXPECT_EQ(built.at.at("scalars") + fixture::kExperienceAt, 3312u);
  EXPECT_EQ(built.at.at("scalars") + fixture::kTimeAt, 3464u);
  EXPECT_EQ(built.at.at("scalars") + fixture::kClearedOnSaveAt, 3534u);
  // The scalar block starts at 3286; its 312 bytes and the 16 of the skipped words lead to 3614.
  EXPECT_EQ(built.at.at("trailerText"), 3614u);
  ASSERT_EQ(built.bytes.size(), 7616u);

  // ...and the reader takes the values from there.
  const CharacterRecord record = readCharacter(built.bytes);
  EXPECT_EQ(record.Name, "AB");
  EXPECT_EQ(record.Str, 18);
  EXPECT_EQ(record.Experience, 123456);
  EXPECT_EQ(record.Time, 12.75f);
  EXPECT_EQ(record.clearedOnSave, -7);
  // The stored writer is needed here, since writeCharacter would replace the -7 with 0.
  EXPECT_EQ(writeStoredCharacter(record), built.bytes);
}

TEST(CharacterFile, EveryFieldIsReadFromItsOwnPlace) {
  Character c = fullCharacter();
  // fullCharacter has 0 here, which could not tell a correct read from a field that was never
  // filled.
  c.scalarBytes[fixture::kClearedOnSaveAt] = fixture::le16(-123);
  const fixture::Built built = fixture::build(c);
  const CharacterRecord r = readCharacter(built.bytes);

  EXPECT_EQ(r.Name, c.name);
  EXPECT_EQ(r.list1Names, c.listNames[0]);
  EXPECT_EQ(r.list2Names, c.listNames[1]);
  EXPECT_EQ(r.list3Names, c.listNames[2]);
  EXPECT_EQ(r.list4Names, c.listNames[3]);
  EXPECT_EQ(r.trailerText, c.trailerText);
  for (std::size_t k = 0; k < r.fixedTexts.size(); ++k) {
    std::string expected = c.fixedTexts[k];
    // The file holds exactly six bytes per text, so "T7" is expected as those two characters and
    // four zero bytes.
    expected.resize(6, '\0');
    EXPECT_EQ(std::string(r.fixedTexts[k].begin(), r.fixedTexts[k].end()), expected) << k;
  }

  // Each word region, flat in file order, against the words at its mark.
  struct Region {
    const char* field;
    std::vector<std::int16_t> words;
  };
  // List values are held as one row per entry; joining the rows gives the order in which the words
  // stand in the file.
  const auto flat = [](const auto& rows) {
    std::vector<std::int16_t> words;
    for (const auto& row : rows) words.insert(words.end(), row.begin(), row.end());
    return words;
  };
  const auto of = [](const auto& array) {
    return std::vector<std::int16_t>(array.begin(), array.end());
  };
  std::vector<std::int16_t> pairs;
  for (const auto& entry : r.pairTable) {
    pairs.push_back(entry.first);
    pairs.push_back(entry.second);
  }
  const Region regions[] = {
      {"list1Values", flat(r.list1Values)},
      {"list2Values", flat(r.list2Values)},
      {"list3Values", flat(r.list3Values)},
      {"list4Values", flat(r.list4Values)},
      {"list5Values", flat(r.list5Values)},
      {"pairTable", pairs},
      {"gridA", of(r.gridA)},
      {"table7x21", of(r.table7x21)},
      {"table20x3", of(r.table20x3)},
      {"table10x3A", of(r.table10x3A)},
      {"vector80", of(r.vector80)},
      {"vector40", of(r.vector40)},
      {"vector21A", of(r.vector21A)},
      {"vector21B", of(r.vector21B)},
      {"table10x3B", of(r.table10x3B)},
      {"gridB", of(r.gridB)},
      {"gridC", of(r.gridC)},
  };
  // For the lists, entries times words per entry: 2 * 12, 1 * 12, 3 * 16, 1 * 12 and 2 * 15.
  // pairTable has 41 pairs, so 82 words.
  const std::size_t expectedSizes[] = {24, 12, 48, 12, 30, 82, 1000, 147, 60,
                                       30, 80, 40, 21, 21, 30, 1000, 1000};
  for (std::size_t n = 0; n < std::size(regions); ++n) {
    SCOPED_TRACE(regions[n].field);
    // Without this check a region read too short would pass, because the loop below compares only
    // the words that are there.
    ASSERT_EQ(regions[n].words.size(), expectedSizes[n]);
    // The field string must match a mark set by the fixture; at() throws on an unknown name
    // instead of yielding offset 0.
    const std::size_t start = built.at.at(regions[n].field);
    for (std::size_t k = 0; k < regions[n].words.size(); ++k) {
      ASSERT_EQ(regions[n].words[k], wordAt(built.bytes, start + 2 * k)) << "word " << k;
    }
  }

  const std::size_t block = built.at.at("scalars");
  struct Scalar {
    const char* name;
    int offset;
    std::int16_t value;
  };
  const Scalar scalars[] = {
      {"Str", fixture::kStrAt, r.Str},
      {"Dex", fixture::kDexAt, r.Dex},
      {"Con", fixture::kConAt, r.Con},
      {"RR", fixture::kRRAt, r.RR},
      {"MR", fixture::kMRAt, r.MR},
      {"Int", fixture::kIntAt, r.Int},
      {"Hitmax", fixture::kHitmaxAt, r.Hitmax},
      {"Hits", fixture::kHitsAt, r.Hits},
      {"Pmut", fixture::kPmutAt, r.Pmut},
      {"Mmut", fixture::kMmutAt, r.Mmut},
      {"clearedOnSave", fixture::kClearedOnSaveAt, r.clearedOnSave},
      {"scalar2", 2, r.scalar2},
      {"scalar14", 30, r.scalar14},
      {"scalars34to86[0]", 72, r.scalars34to86[0]},
      {"scalars143to149[6]", 310, r.scalars143to149[6]},
  };
  for (const Scalar& s : scalars) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(s.value, wordAt(built.bytes, block + static_cast<std::size_t>(s.offset)));
  }
  // Joins two little-endian words, low word first. Each goes through uint16_t before it is
  // widened; otherwise a low word of 0xFFFF, read as -1, would sign-extend and set the whole upper
  // half.
  const auto longAt = [&](int offset) {
    const std::size_t at = block + static_cast<std::size_t>(offset);
    return static_cast<std::uint32_t>(static_cast<std::uint16_t>(wordAt(built.bytes, at))) |
           (static_cast<std::uint32_t>(static_cast<std::uint16_t>(wordAt(built.bytes, at + 2)))
            << 16);
  };
  EXPECT_EQ(static_cast<std::uint32_t>(r.Experience), longAt(fixture::kExperienceAt));
  // Compares bits, not float values: seeded bytes may form a NaN, which is not equal even to
  // itself.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(r.Time), longAt(fixture::kTimeAt));

  EXPECT_EQ(writeStoredCharacter(r), built.bytes);
}

TEST(CharacterFile, LoadClearsColumn3OfTable10x3B) {
  Character c = fullCharacter();
  c.table10x3BColumn3Zero = false;
  const fixture::Built built = fixture::build(c);
  const CharacterRecord r = readCharacter(built.bytes);
  const std::size_t start = built.at.at("table10x3B");
  for (int i = 1; i <= 10; ++i) {
    SCOPED_TRACE(i);
    for (int j = 1; j <= 2; ++j) {
      // table10x3BIndex takes row and column counted from 1 and gives a word index, hence the
      // factor 2 for the byte offset.
      EXPECT_EQ(r.table10x3B[table10x3BIndex(i, j)],
                wordAt(built.bytes, start + 2 * table10x3BIndex(i, j)));
    }
    // Proves that the file held something in column 3, so the 0 in the record must come from the
    // load.
    EXPECT_NE(wordAt(built.bytes, start + 2 * table10x3BIndex(i, 3)), 0);
    EXPECT_EQ(r.table10x3B[table10x3BIndex(i, 3)], 0);
  }
}

TEST(CharacterFile, SaveAppliesEachFixedChange) {
  struct Case {
    const char* change;
    // Each row spoils one thing in a file that a save would otherwise leave alone, so a failure
    // points to a single change.
    std::function<void(Character&)> unsaved;  // what the file holds before the save
  };
  const Case cases[] = {
      {"version written as 91094", [](Character& c) { c.version = 12345; }},
      {"fixedTexts 36..40 become copies of 35",
       [](Character& c) {
         for (int k = 36; k <= 40; ++k)
           c.fixedTexts[static_cast<std::size_t>(k)] = "own" + std::to_string(k);
       }},
      {"table10x3B column 3 becomes 0", [](Character& c) { c.table10x3BColumn3Zero = false; }},
      {"skippedWords become 0",
       [](Character& c) { c.skippedWords = {1, -2, 3, -4, 5, -6, 7, 32767}; }},
      {"clearedOnSave becomes 0",
       [](Character& c) { c.scalarBytes[fixture::kClearedOnSaveAt] = fixture::le16(99); }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.change);
    Character before = fullCharacter();
    test.unsaved(before);
    const Bytes original = fixture::build(before).bytes;
    const Bytes expected = fixture::build(before.saved()).bytes;
    // Guards the case itself: if the edit had no effect on the bytes, the comparison below would
    // pass without showing any change by the save.
    ASSERT_NE(original, expected);
    EXPECT_EQ(loadAndSave(original), expected);
  }
}

TEST(CharacterFile, StoredWriteKeepsWhatASaveWouldChange) {
  // The record as it stands, for sample files: only the skipped words,
  // which a load does not keep, are zeros.
  Character c = fullCharacter();
  c.version = 12345;
  c.fixedTexts[38] = "own38";
  c.scalarBytes[fixture::kClearedOnSaveAt] = fixture::le16(99);
  c.table10x3BColumn3Zero = false;  // a load's change, which the writer leaves
  const Bytes original = fixture::build(c).bytes;
  // readCharacter would clear column 3 of table10x3B here, and the exact write below would then
  // differ.
  const CharacterRecord record = readStoredCharacter(original);
  EXPECT_EQ(writeStoredCharacter(record), original);
  Character saved = c.saved();
  // saved() describes a load followed by a save, but the record here was loaded without the
  // clearing and the writer leaves that column, so its seeded values are expected to remain.
  saved.table10x3BColumn3Zero = false;
  EXPECT_EQ(writeCharacter(record), fixture::build(saved).bytes);
}

TEST(CharacterFile, SecondLoadAndSaveChangesNothingMore) {
  Character c = fullCharacter();
  c.version = 1;
  c.table10x3BColumn3Zero = false;
  c.skippedWords = {9, 9, 9, 9, 9, 9, 9, 9};
  for (int k = 36; k <= 40; ++k) c.fixedTexts[static_cast<std::size_t>(k)] = "diff";
  // The first cycle has every fixed change to make; the second must find nothing left, so its
  // output equals its input.
  const Bytes once = loadAndSave(fixture::build(c).bytes);
  EXPECT_EQ(loadAndSave(once), once);
}

TEST(CharacterFile, TruncatedFilesGrowToTheFullLayoutWithZeros) {
  Character full = fullCharacter();
  full.name = "ABCDEF";
  full.trailerText = "WXYZ";
  const fixture::Built built = fixture::build(full);
  const Bytes& original = built.bytes;
  const auto at = [&](const char* field) { return built.at.at(field); };
  // The prefix that was there, then zeros up to the whole layout's length;
  // a cut before the trailer's length field empties the trailer.
  const auto zeroFilled = [&](std::size_t cut) {
    Bytes expected(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(cut));
    // The trailer's length takes two bytes. If the cut falls before the end of them, the length
    // reads as 0 and the expected file is shorter by the four bytes of "WXYZ".
    const bool trailerLost = cut < built.at.at("trailerText") + 2;
    expected.resize(original.size() - (trailerLost ? full.trailerText.size() : 0), 0);
    return expected;
  };

  struct Case {
    const char* where;
    std::size_t cut;
    std::function<Bytes()> expected;
  };
  // A cut at gridA + 101 leaves 50 whole words and the low byte of the next, whose high byte then
  // reads as zero. For the cut inside the skipped words the zeros start at the first of them,
  // because a load does not keep even those still present.
  const Case cases[] = {
      {"after the version", 4, [] { return fixture::build(Character{}).bytes; }},
      // D6 63 01 with the missing byte as zero is still the version.
      {"inside the version", 3, [] { return fixture::build(Character{}).bytes; }},
      {"inside the name's bytes", at("Name") + 4,
       [] {
         // Length 6 and the bytes "AB" survive the cut, so the name keeps its length and ends in
         // four zero bytes.
         Character c;
         c.name = std::string("AB\0\0\0\0", 6);
         return fixture::build(c).bytes;
       }},
      {"after the first list count", at("list2Count"),
       [&] {
         // The count of 2 survives without its entries, so the list still has two, with empty
         // names and zero values.
         Character c;
         c.name = full.name;
         c.listNames[0] = {"", ""};
         return fixture::build(c).bytes;
       }},
      {"inside gridA, mid-word", at("gridA") + 101, [&] { return zeroFilled(at("gridA") + 101); }},
      {"inside the skipped words", at("skippedWords") + 6,
       [&] { return zeroFilled(at("skippedWords")); }},
      {"inside gridC", at("gridC") + 1000, [&] { return zeroFilled(at("gridC") + 1000); }},
      {"inside the trailer's bytes", at("trailerText") + 4,
       // The length survives with zero bytes in place of the missing ones.
       [&] { return zeroFilled(at("trailerText") + 4); }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.where);
    const Bytes cut(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(test.cut));
    EXPECT_EQ(loadAndSave(cut), test.expected());
  }
}

// A load from a source reads in pieces of at least kLoadPiece, never more
// than one piece past the layout, and takes the same record as from the
// bytes.
TEST(CharacterFile, LoadFromASourceReadsLargePiecesBoundedByTheLayout) {
  // 26 names of 32767 bytes, the longest a signed 16-bit length can state, take 26 * 32769 bytes.
  // With 624 bytes of list values and the 7614 fixed ones the record comes to 860232 bytes.
  CharacterRecord large;
  large.version = kVersion;
  large.list1Count = 26;
  large.list1Names.assign(26, std::string(32767, 'n'));
  large.list1Values.resize(26);
  Bytes bigWithTail = writeCharacter(large);
  bigWithTail.resize(bigWithTail.size() + (std::size_t{4} << 20), 0x5A);
  const Bytes endlessStart = fixture::build(Character{}).bytes;
  const Bytes cutShort(endlessStart.begin(), endlessStart.begin() + 3000);

  struct Case {
    const char* what;
    const Bytes* file;
    bool endless;  // past the file, zeros without end
  };
  const Case cases[] = {
      {"860 KB of record, 4 MB of tail", &bigWithTail, false},
      {"an endless device after a version", &endlessStart, true},
      {"the smallest file", &endlessStart, false},
      // Once the file has ended, it is not asked again.
      {"a file cut short", &cutShort, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::size_t> asked;
    std::size_t given = 0;
    // Appends the next piece to the caller's buffer and uses the buffer's size as the file
    // position, so it keeps no position of its own. At the end of the file it appends fewer bytes
    // than asked, or none; the endless case fills the rest of the request with zeros.
    const ByteSource source = [&](Bytes& bytes, std::size_t count) {
      asked.push_back(count);
      const std::size_t from = std::min(bytes.size(), c.file->size());
      const std::size_t present = std::min(count, c.file->size() - from);
      bytes.insert(bytes.end(), c.file->begin() + static_cast<std::ptrdiff_t>(from),
                   c.file->begin() + static_cast<std::ptrdiff_t>(from + present));
      if (c.endless) bytes.resize(bytes.size() + count - present, 0);
      given += c.endless ? count : present;
    };
    const CharacterRecord record = readCharacter(source);
    // Reading in pieces must give the same record as reading all the bytes at once; both are
    // compared in their written form.
    EXPECT_EQ(writeCharacter(record), writeCharacter(readCharacter(*c.file)));
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(std::count_if(asked.begin(), asked.end(),
                            [](std::size_t count) { return count < kLoadPiece; }),
              0)
        << "of " << asked.size() << " requests";
    // With a layout smaller than one piece the quotient is 0, so a single request is all that is
    // allowed.
    EXPECT_LE(asked.size(), layoutSize(record) / kLoadPiece + 1);
    // Counts bytes delivered, not bytes asked for, so a file that ends early is charged only for
    // what it had.
    EXPECT_LE(given, layoutSize(record) + kLoadPiece);
  }
}

TEST(CharacterFile, BytesPastTheLayoutStayInTheFile) {
  const Bytes layout = fixture::build(fullCharacter()).bytes;
  Bytes longer = layout;
  for (int k = 0; k < 300; ++k) longer.push_back(static_cast<std::uint8_t>(k * 7 + 1));
  const CharacterRecord record = readCharacter(longer);
  EXPECT_EQ(writeCharacter(record), layout);
  // The written layout replaces the start of the old content, and the 300 bytes behind it stay as
  // they were.
  EXPECT_EQ(overwrittenContent(writeCharacter(record), longer), longer);
}

TEST(CharacterFile, NameChangeMovesEveryLaterField) {
  Character c = fullCharacter();
  const Bytes original = fixture::build(c).bytes;
  CharacterRecord record = readCharacter(original);

  record.Name = "ABCD";
  c.name = "ABCD";
  const Bytes longer = fixture::build(c).bytes;
  EXPECT_EQ(longer.size(), original.size() + 2);
  EXPECT_EQ(writeCharacter(record), longer);
  EXPECT_EQ(overwrittenContent(writeCharacter(record), original), longer);

  // Back to a shorter name: the old file's last bytes stay behind the new end.
  record.Name = "A";
  c.name = "A";
  const Bytes shorter = fixture::build(c).bytes;
  EXPECT_EQ(writeCharacter(record), shorter);
  Bytes expected = shorter;
  // "A" is three bytes shorter than "ABCD", so the new content ends three bytes earlier and the
  // last three old bytes remain after it.
  expected.insert(expected.end(), longer.end() - 3, longer.end());
  EXPECT_EQ(overwrittenContent(writeCharacter(record), longer), expected);
}

TEST(CharacterFile, NegativeStringLengthIsIllegalFunctionCall) {
  const fixture::Built built = fixture::build(fullCharacter());
  struct Case {
    const char* field;
    std::size_t offset;
    int length;
  };
  // Each offset points at a length field, not at text. The first list-3 name, "x", takes 2 + 1
  // bytes, which puts the length of the second at + 3.
  const Case cases[] = {
      {"Name", built.at.at("Name"), -1},
      {"a list-1 name", built.at.at("list1Names"), -32768},
      {"a list-3 name", built.at.at("list3Names") + 3, -2},  // the second name
      {"trailerText", built.at.at("trailerText"), -5},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.field);
    // A fresh copy per case, so only one length in the file is negative.
    Bytes bytes = built.bytes;
    const Bytes length = fixture::le16(test.length);
    bytes[test.offset] = length[0];
    bytes[test.offset + 1] = length[1];
    EXPECT_EQ(test_support::fatalNumber([&] { readCharacter(bytes); }),
              console::kIllegalFunctionCall);
  }
}

TEST(CharacterFile, CountsAboveCapacityLoadAndSaveExactly) {
  // The capacities do not limit what is read: each list grows to the count in the file, and the
  // exact write at the end shows that no entry is dropped or cut.
  Character c = fullCharacter();
  c.listNames[0].assign(kList1Capacity + 1, "n1");
  c.listNames[1].assign(kList2Capacity + 3, "name two");
  c.listNames[2].assign(kList3Capacity + 1, "");
  c.listNames[3].assign(kList4Capacity + 1, "4");
  c.list5Entries = kList5Capacity + 2;
  const Bytes original = fixture::build(c).bytes;
  const CharacterRecord r = readCharacter(original);
  EXPECT_EQ(r.list1Count, kList1Capacity + 1);
  EXPECT_EQ(r.list1Names.size(), static_cast<std::size_t>(kList1Capacity + 1));
  EXPECT_EQ(r.list2Values.size(), static_cast<std::size_t>(kList2Capacity + 3));
  EXPECT_EQ(r.list3Names.size(), static_cast<std::size_t>(kList3Capacity + 1));
  EXPECT_EQ(r.list5Values.size(), static_cast<std::size_t>(kList5Capacity + 2));
  EXPECT_EQ(writeCharacter(r), original);
}

TEST(CharacterFile, CountOfZeroOrBelowIsAnEmptyListKeptAsRead) {
  const std::int16_t counts[] = {0, -1, -3, -32768};
  for (std::int16_t count : counts) {
    SCOPED_TRACE(count);
    Character c = fullCharacter();
    // Puts the same count into all five lists. The fixture then writes no names or values for
    // them, although c still describes some.
    c.countField = {count, count, count, count, count};
    const Bytes original = fixture::build(c).bytes;
    const CharacterRecord r = readCharacter(original);
    // The count is kept as read and not normalised to 0; otherwise a file with -3 would not be
    // written back unchanged.
    EXPECT_EQ(r.list1Count, count);
    EXPECT_EQ(r.list5Count, count);
    EXPECT_TRUE(r.list1Names.empty());
    EXPECT_TRUE(r.list3Values.empty());
    EXPECT_TRUE(r.list5Values.empty());
    EXPECT_EQ(writeCharacter(r), original);
  }
}

TEST(CharacterFile, VersionReadsMissingBytesAsZero) {
  struct Case {
    Bytes bytes;
    std::int32_t version;
  };
  // The bytes are little-endian: D6 63 01 00 is 0x000163D6, or 91094. A fifth byte is ignored, and
  // four FF bytes give -1 because the version is signed.
  const Case cases[] = {
      {{}, 0},
      {{0xD6}, 0xD6},
      {{0xD6, 0x63, 0x01}, kVersion},
      {{0xD6, 0x63, 0x01, 0x00, 0x55}, kVersion},
      {{0xFF, 0xFF, 0xFF, 0xFF}, -1},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.bytes.size());
    EXPECT_EQ(readVersion(test.bytes), test.version);
  }
}

}  // namespace
}  // namespace sheetfix
