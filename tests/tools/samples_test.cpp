/*
 * Checks a set of sample characters, kept both as a text description and as binary .vok files,
 * together with the parser that reads the description. The description is parsed once and shared
 * by the CommittedSamples tests, which hold its records against the stored bytes, the loaded
 * record, the drawn sheet and the file left by a scripted editor session. FixedChanges turns a
 * record into byte offsets for those comparisons, and EditorRun supplies the sessions, working on
 * copies so that examples/ is not written to. The SampleDescription tests need no files: they pass
 * short inline texts to parseSamples and check the filled fields or the exact error message.
 */
#include "tools/samples.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/memory_io.hpp"
#include "sheetfix/editor/character_sheet.hpp"
#include "sheetfix/main_flow.hpp"
#include "sheetfix/record/character_file.hpp"
#include "tests/support/bytes.hpp"
#include "tests/support/screen_text.hpp"

namespace tools {
namespace {

using Bytes = std::vector<std::uint8_t>;
using sheetfix::CharacterRecord;

const std::filesystem::path kExamples = std::filesystem::path(SPT_SOURCE_DIR) / "examples";

using test_support::readBytes;
using test_support::textAt;
using test_support::wordAt;

const std::vector<Sample>& committedSamples() {
  // Parsed on the first call and kept for the rest of the process, so references into the vector
  // stay valid across tests. If parsing throws, the static stays uninitialised and the next call
  // tries again.
  static const std::vector<Sample> samples = [] {
    const Bytes text = readBytes(kExamples / "characters.txt");
    return parseSamples(std::string(text.begin(), text.end()), "characters.txt");
  }();
  return samples;
}

// Where the fields a save changes on its own lie in a file of `r`, counted
// from the layout here rather than asked of the writer.
struct FixedChanges {
  std::size_t fixedTexts = 0;    // entry 0
  std::size_t pairTable = 0;     // B: the start of the fixed run
  std::set<std::size_t> zeroed;  // bytes a save always writes as 0

  static FixedChanges of(const CharacterRecord& r) {
    FixedChanges f;
    // Two leading words, the name's length word, the name's bytes, then the count words of lists 1
    // to 4. A three-byte name therefore puts the first list name at 4 + 2 + 3 + 8 = 17.
    std::size_t at = 4 + 2 + r.Name.size() + 4 * 2;
    // Each stored name costs a two-byte length plus its bytes. The sum follows the names present
    // in the record, not the list counts, so it also holds for lists longer than their capacity.
    const auto names = [&](const auto& list) {
      for (std::size_t k = 0; k < list.size(); ++k) at += 2 + list[k].size();
    };
    names(r.list1Names);
    names(r.list2Names);
    names(r.list3Names);
    names(r.list4Names);
    f.fixedTexts = at;
    at += 41 * 6;
    // An entry takes 12 words in lists 1, 2 and 4, 16 words in list 3 and 15 words in list 5. The
    // lone 2 is the count word of list 5, which stands directly before that list's values instead
    // of with the other four counts.
    at += 24 * r.list1Values.size() + 24 * r.list2Values.size() + 32 * r.list3Values.size() +
          24 * r.list4Values.size() + 2 + 30 * r.list5Values.size();
    f.pairTable = at;
    const auto word = [&](std::size_t offset) {
      f.zeroed.insert(offset);
      f.zeroed.insert(offset + 1);
    };
    // Third column of the 10 by 3 table, stored row by row: row 1 gives word 2 (offset 2966) and
    // row 10 gives word 29 (offset 3020), the last word before the scalars at 3022.
    for (std::size_t i = 1; i <= 10; ++i) word(f.pairTable + 2962 + 2 * ((i - 1) * 3 + 2));
    word(f.pairTable + 3022 + 248);  // clearedOnSave
    // Eight words, 3334 to 3349, ending right where the trailer text's length word begins at 3350.
    for (std::size_t k = 0; k < 8; ++k) word(f.pairTable + 3334 + 2 * k);
    return f;
  }
  // Scalar offsets count from the end of the 10 by 3 table, which is 2962 + 60 = 3022 bytes after
  // the pair table starts.
  std::size_t scalar(std::size_t offset) const { return pairTable + 3022 + offset; }
  // True for the bytes of entries 36 to 40, which a save fills with copies of entry 35. The range
  // is half open: 41 * 6 is already the first byte after the texts.
  bool inCopiedTexts(std::size_t offset) const {
    return offset >= fixedTexts + 36 * 6 && offset < fixedTexts + 41 * 6;
  }
};

// Runs the editor in a fresh folder holding a copy of one sample, with
// `lines` as typed input, and keeps the file it leaves.
class EditorRun {
 public:
  // The whole session happens in the constructor, and the accessors just hand out what it left
  // behind. The last typed line in these tests is empty, after the sample's name and any edits.
  EditorRun(const std::string& sample, std::vector<std::string> lines) {
    std::string pattern = (std::filesystem::temp_directory_path() / "samples-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a writable buffer, and the folder's
    // real name is known only after the call.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    std::filesystem::copy_file(kExamples / (sample + ".vok"), folder_ / (sample + ".vok"));
    auto recorder = std::make_unique<console::FrameRecorder>();
    // The pointer has to be taken before the recorder is moved into the console, because the
    // unique_ptr is null afterwards.
    frames_ = recorder.get();
    console_ = std::make_unique<console::Console>(
        "SHEETFIX", std::make_unique<console::LineScript>(std::move(lines)), std::move(recorder));
    // The script types a bare sample name, so the working directory must be the folder with the
    // copy while the editor runs. That directory belongs to the whole process, which is why the
    // old one is put back before anything else happens.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
    status_ = console_->run([](console::Console& c) { sheetfix::runEditor(c); });
    std::filesystem::current_path(previous);
    // Read only after the session has ended, so these are the bytes the editor left on disk, not
    // the copied originals unless it wrote nothing.
    saved_ = readBytes(folder_ / (sample + ".vok"));
  }
  ~EditorRun() {
    // The error_code overload reports a failed removal without throwing, which a destructor must
    // not do.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  // The destructor deletes the folder, so a second object with the same folder_ would remove it
  // from under the first.
  EditorRun(const EditorRun&) = delete;
  EditorRun& operator=(const EditorRun&) = delete;

  int status() const { return status_; }
  const Bytes& saved() const { return saved_; }
  // The frames live in the recorder owned by console_, so the reference is good only as long as
  // this run exists.
  const std::vector<std::string>& frames() const { return frames_->frames; }

 private:
  std::filesystem::path folder_;
  std::unique_ptr<console::Console> console_;
  // Borrowed from console_, not owned.
  console::FrameRecorder* frames_ = nullptr;
  // Stays -1 until the session returns its own status.
  int status_ = -1;
  Bytes saved_;
};

// `value` right-aligned in `width` characters, as a numeric template field
// shows a number that fits.
std::string field(long value, std::size_t width) {
  std::string text = std::to_string(value);
  // Taking the smaller of width and length keeps the unsigned subtraction from wrapping: field(7,
  // 3) gives two blanks and "7", while field(12345, 3) comes back as "12345", unpadded and longer
  // than the width.
  return std::string(width - std::min(width, text.size()), ' ') + text;
}

// Compares what the user can see and what the lists hold, field by field,
// so a failure names the field.
void expectSameCharacter(const CharacterRecord& actual, const CharacterRecord& expected) {
  EXPECT_EQ(actual.Name, expected.Name);
  EXPECT_EQ(actual.Time, expected.Time);
  EXPECT_EQ(actual.Experience, expected.Experience);
  // Pointers to members let one loop compare all the plain 16-bit stats. A failure prints the
  // position in this table, counted from 0, so 4 means MR and 10 means clearedOnSave.
  const std::int16_t CharacterRecord::*stats[] = {
      &CharacterRecord::Str,    &CharacterRecord::Dex,          &CharacterRecord::Con,
      &CharacterRecord::RR,     &CharacterRecord::MR,           &CharacterRecord::Int,
      &CharacterRecord::Hitmax, &CharacterRecord::Hits,         &CharacterRecord::Pmut,
      &CharacterRecord::Mmut,   &CharacterRecord::clearedOnSave};
  for (std::size_t s = 0; s < std::size(stats); ++s)
    EXPECT_EQ(actual.*stats[s], expected.*stats[s]) << s;
  EXPECT_EQ(actual.list1Count, expected.list1Count);
  EXPECT_EQ(actual.list2Count, expected.list2Count);
  EXPECT_EQ(actual.list3Count, expected.list3Count);
  EXPECT_EQ(actual.list4Count, expected.list4Count);
  EXPECT_EQ(actual.list5Count, expected.list5Count);
  // Compared with == inside EXPECT_TRUE, so a failure tells which list differs but does not print
  // the names.
  EXPECT_TRUE(actual.list1Names == expected.list1Names);
  EXPECT_TRUE(actual.list2Names == expected.list2Names);
  EXPECT_TRUE(actual.list3Names == expected.list3Names);
  EXPECT_TRUE(actual.list4Names == expected.list4Names);
  EXPECT_EQ(actual.list1Values, expected.list1Values);
  EXPECT_EQ(actual.list2Values, expected.list2Values);
  EXPECT_EQ(actual.list3Values, expected.list3Values);
  EXPECT_EQ(actual.list4Values, expected.list4Values);
  EXPECT_EQ(actual.list5Values, expected.list5Values);
  EXPECT_EQ(actual.fixedTexts, expected.fixedTexts);
  EXPECT_EQ(actual.pairTable, expected.pairTable);
  EXPECT_EQ(actual.gridA, expected.gridA);
  EXPECT_EQ(actual.table10x3B, expected.table10x3B);
  EXPECT_EQ(actual.scalars34to86, expected.scalars34to86);
  EXPECT_EQ(actual.scalar142, expected.scalar142);
  EXPECT_EQ(actual.trailerText, expected.trailerText);
  EXPECT_EQ(actual.gridB, expected.gridB);
  EXPECT_EQ(actual.gridC, expected.gridC);
}

// --- The committed samples ---------------------------------------------

TEST(CommittedSamples, FilesAreWhatTheDescriptionWrites) {
  std::set<std::string> described;
  for (const Sample& sample : committedSamples()) {
    SCOPED_TRACE(sample.name);
    described.insert(sample.name + ".vok");
    // The stored form keeps words that an editor save would clear. VETERAN relies on this, since
    // its file must hold non-zero values in such places.
    EXPECT_EQ(sheetfix::writeStoredCharacter(sample.record),
              readBytes(kExamples / (sample.name + ".vok")))
        << "regenerate with: cmake --build build --target samples";
  }
  std::set<std::string> committed;
  for (const auto& entry : std::filesystem::directory_iterator(kExamples)) {
    if (entry.path().extension() == ".vok") committed.insert(entry.path().filename().string());
  }
  // Comparing the two sets catches both directions: a .vok file that no section describes, and a
  // section whose file was not committed.
  EXPECT_EQ(committed, described) << "every .vok in examples/ comes from the description";
  EXPECT_EQ(described, (std::set<std::string>{"BIGLISTS.vok", "HERO.vok", "VETERAN.vok"}));
}

// Returns a reference into the shared vector, so callers may keep it. An unknown name throws,
// which GoogleTest reports as a failure of the calling test.
const Sample& sampleNamed(const std::string& name) {
  for (const Sample& sample : committedSamples()) {
    if (sample.name == name) return sample;
  }
  throw std::runtime_error("no sample " + name);
}

// Guards the reasons for having three samples: HERO has small stats and empty lists, VETERAN fills
// lists partly and carries values in the less common fields, and BIGLISTS exceeds each list's
// capacity. Changing the description so that one loses its shape would leave the other tests
// passing while covering less.
TEST(CommittedSamples, EachHasTheShapeItIsThereFor) {
  const CharacterRecord& hero = sampleNamed("HERO").record;
  EXPECT_LE(hero.Name.size(), 8u);
  for (int stat : {hero.Str, hero.Dex, hero.Con, hero.RR, hero.MR, hero.Int}) EXPECT_LT(stat, 13);
  for (int count :
       {hero.list1Count, hero.list2Count, hero.list3Count, hero.list4Count, hero.list5Count}) {
    EXPECT_EQ(count, 0);
  }

  const CharacterRecord& veteran = sampleNamed("VETERAN").record;
  EXPECT_GT(veteran.Name.size(), 24u);
  // Same order as the capacities below, because the loop pairs the two arrays by index.
  const int counts[] = {veteran.list1Count, veteran.list2Count, veteran.list3Count,
                        veteran.list4Count, veteran.list5Count};
  const int capacities[] = {sheetfix::kList1Capacity, sheetfix::kList2Capacity,
                            sheetfix::kList3Capacity, sheetfix::kList4Capacity,
                            sheetfix::kList5Capacity};
  for (std::size_t list = 0; list < 5; ++list) {
    SCOPED_TRACE(list + 1);
    EXPECT_GT(counts[list], 0);
    EXPECT_LT(counts[list], capacities[list]);
  }
  for (std::size_t k = 0; k < veteran.list1Names.size(); ++k)
    EXPECT_FALSE(veteran.list1Names[k].empty());
  EXPECT_FALSE(veteran.trailerText.empty());
  const auto nonZero = [](const auto& grid) {
    return std::any_of(grid.begin(), grid.end(), [](std::int16_t v) { return v != 0; });
  };
  EXPECT_TRUE(nonZero(veteran.gridA));
  EXPECT_TRUE(nonZero(veteran.gridB));
  EXPECT_TRUE(nonZero(veteran.gridC));
  EXPECT_NE(veteran.Time, std::floor(veteran.Time)) << "a fractional Time";
  EXPECT_GE(veteran.Pmut, 1);
  EXPECT_LE(veteran.Pmut, 17);
  EXPECT_GE(veteran.Mmut, 1);
  EXPECT_LE(veteran.Mmut, 13);
  // So that its load and save shows the save's own changes.
  EXPECT_NE(veteran.clearedOnSave, 0);
  // One non-zero value in the third column is enough. Without it, nothing would show that a load
  // clears that column.
  bool column3 = false;
  for (int i = 1; i <= 10; ++i) column3 |= veteran.table10x3B[sheetfix::table10x3BIndex(i, 3)] != 0;
  EXPECT_TRUE(column3);

  // The counts go past the capacity constants on purpose: the load, sheet and save tests run over
  // this sample too, so they also cover oversized lists.
  const CharacterRecord& big = sampleNamed("BIGLISTS").record;
  EXPECT_GT(big.list1Count, sheetfix::kList1Capacity);
  EXPECT_GT(big.list2Count, sheetfix::kList2Capacity);
  EXPECT_GT(big.list3Count, sheetfix::kList3Capacity);
  EXPECT_GT(big.list4Count, sheetfix::kList4Capacity);
  EXPECT_GT(big.list5Count, sheetfix::kList5Capacity);

  for (const Sample& sample : committedSamples()) {
    // A longer name wraps the sheet's first row over the second.
    EXPECT_LE(sample.record.Name.size(), 34u) << sample.name;
  }
}

TEST(CommittedSamples, FieldsLieWhereTheLayoutPutsThem) {
  for (const Sample& sample : committedSamples()) {
    SCOPED_TRACE(sample.name);
    const CharacterRecord& r = sample.record;
    const Bytes bytes = readBytes(kExamples / (sample.name + ".vok"));
    const FixedChanges at = FixedChanges::of(r);
    const std::size_t n = r.Name.size();
    // After the pair table's start come 3350 bytes up to the trailer, its length word of 2, and
    // two grids of 1000 words: 3350 + 2 + 4000 = 7352, plus the trailer's own text.
    EXPECT_EQ(bytes.size(), at.pairTable + 7352 + r.trailerText.size());
    EXPECT_EQ(wordAt(bytes, 0), 0x63D6);
    EXPECT_EQ(wordAt(bytes, 2), 1);
    EXPECT_EQ(wordAt(bytes, 4), static_cast<std::int16_t>(n));
    EXPECT_EQ(std::string(bytes.begin() + 6, bytes.begin() + 6 + static_cast<std::ptrdiff_t>(n)),
              r.Name);
    EXPECT_EQ(wordAt(bytes, 6 + n), r.list1Count);
    EXPECT_EQ(wordAt(bytes, 12 + n), r.list4Count);
    // Counts backwards from the pair table over the list 5 values, at 30 bytes each, to the count
    // word in front of them.
    EXPECT_EQ(wordAt(bytes, at.pairTable - 2 - 30 * r.list5Values.size()), r.list5Count);
    // The pair table has 41 entries of two words, 41 * 4 = 164 bytes, and gridA follows at once.
    EXPECT_EQ(wordAt(bytes, at.pairTable + 164), r.gridA[0]);
    struct Named {
      const char* name;
      std::size_t offset;
      int value;
    };
    // Offsets are relative to the start of the scalars. They are written out by hand, so moving a
    // field in the record's layout must be matched here.
    const Named named[] = {
        {"Str", 0, r.Str},
        {"Dex", 4, r.Dex},
        {"Con", 8, r.Con},
        {"RR", 10, r.RR},
        {"MR", 12, r.MR},
        {"Int", 14, r.Int},
        {"Hitmax", 16, r.Hitmax},
        {"Hits", 18, r.Hits},
        {"Pmut", 32, r.Pmut},
        {"Mmut", 34, r.Mmut},
        {"clearedOnSave", 248, r.clearedOnSave},
    };
    for (const Named& stat : named)
      EXPECT_EQ(wordAt(bytes, at.scalar(stat.offset)), stat.value) << stat.name;
    // Experience is stored low word first. Both halves are made unsigned before joining, so a low
    // half of 0x8000 or more cannot spread sign bits over the high one: 40000 is low 0x9C40 and
    // high 0, 70000 is low 0x1170 and high 1.
    const auto low = static_cast<std::uint16_t>(wordAt(bytes, at.scalar(26)));
    const auto high = static_cast<std::uint16_t>(wordAt(bytes, at.scalar(28)));
    EXPECT_EQ(static_cast<std::int32_t>(static_cast<std::uint32_t>(low) |
                                        (static_cast<std::uint32_t>(high) << 16)),
              r.Experience);
    const std::size_t trailer = at.pairTable + 3350;
    EXPECT_EQ(wordAt(bytes, trailer), static_cast<std::int16_t>(r.trailerText.size()));
    // Last word of gridB, the first of the two grids behind the trailer: skip the length word and
    // the text, then 2000 bytes less one word.
    EXPECT_EQ(wordAt(bytes, trailer + 2 + r.trailerText.size() + 2000 - 2), r.gridB[999]);
  }
}

TEST(CommittedSamples, EachLoadsAsDescribed) {
  for (const Sample& sample : committedSamples()) {
    SCOPED_TRACE(sample.name);
    const CharacterRecord loaded =
        sheetfix::readCharacter(readBytes(kExamples / (sample.name + ".vok")));
    EXPECT_EQ(loaded.version, sheetfix::kVersion);
    // A copy is adjusted because the shared sample must stay as described. A load clears only the
    // third column here; clearedOnSave must still come back with its stored value.
    CharacterRecord expected = sample.record;
    for (int i = 1; i <= 10; ++i)
      expected.table10x3B[sheetfix::table10x3BIndex(i, 3)] = 0;  // cleared by a load
    expectSameCharacter(loaded, expected);
  }
}

TEST(CommittedSamples, EachShowsItsSheet) {
  for (const Sample& sample : committedSamples()) {
    SCOPED_TRACE(sample.name);
    const CharacterRecord loaded =
        sheetfix::readCharacter(readBytes(kExamples / (sample.name + ".vok")));
    console::Console console("SHEETFIX",
                             std::make_unique<console::LineScript>(std::vector<std::string>{}),
                             std::make_unique<console::FrameRecorder>());
    // Drawn straight onto the console without starting the editor, so the script can be empty.
    sheetfix::drawCharacterSheet(console, loaded);
    const console::Screen& screen = console.screen();
    const CharacterRecord& r = sample.record;
    const std::string name = "Name: " + r.Name;
    EXPECT_EQ(textAt(screen, 1, 10, name.size()), name);
    // Time moves right with the name's length. With the longest permitted name of 34 bytes its ten
    // characters fill columns 71 to 80. The value is rounded to a whole number, so 5432.75 would
    // show as 5433.
    EXPECT_EQ(textAt(screen, 1, 37 + static_cast<int>(r.Name.size()), 10),
              "Time:" + field(std::lrint(r.Time), 5));
    EXPECT_EQ(textAt(screen, 2, 10, 17), "Str:" + field(r.Str, 3) + "   Dex:" + field(r.Dex, 3));
    EXPECT_EQ(textAt(screen, 3, 10, 12), "Hitmax:" + field(r.Hitmax, 5));
    EXPECT_EQ(textAt(screen, 3, 46, 19), "Experience:" + field(r.Experience, 8));
    EXPECT_EQ(textAt(screen, 4, 10, 20),
              "Pmut:" + field(r.Pmut, 2) + "      Mmut:" + field(r.Mmut, 2));
  }
}

TEST(CommittedSamples, EachSurvivesALoadAndSaveWithOnlyTheSavesOwnChanges) {
  for (const Sample& sample : committedSamples()) {
    SCOPED_TRACE(sample.name);
    const Bytes committed = readBytes(kExamples / (sample.name + ".vok"));
    // Types the file's name and then an empty line, with no edit between them, so every difference
    // in the file comes from loading and saving.
    const EditorRun run(sample.name, {sample.name, ""});
    ASSERT_EQ(run.status(), console::kExitNormal);
    ASSERT_GE(run.frames().size(), 2u);
    EXPECT_NE(run.frames()[1].find("Name: " + sample.record.Name), std::string::npos)
        << run.frames()[1];

    const Bytes& saved = run.saved();
    // Sizes must match before the loop, which indexes both buffers with the same k.
    ASSERT_EQ(saved.size(), committed.size());
    const FixedChanges at = FixedChanges::of(sample.record);
    int changed = 0;
    // Each byte falls into one of three groups: written as 0 by a save, part of the copied texts,
    // or required to be unchanged. The last group uses ASSERT, so the first wrong byte ends the
    // test instead of printing thousands of failures.
    for (std::size_t k = 0; k < saved.size(); ++k) {
      if (at.zeroed.count(k) != 0) {
        EXPECT_EQ(saved[k], 0) << "byte " << k;
        changed += saved[k] != committed[k];
      } else if (at.inCopiedTexts(k)) {
        // The remainder is the position inside a six-byte entry. Byte 218 of the texts is byte 2
        // of entry 36 and is compared with byte 210 + 2 = 212, byte 2 of entry 35.
        EXPECT_EQ(saved[k], saved[at.fixedTexts + 35 * 6 + (k - at.fixedTexts) % 6])
            << "byte " << k;
        EXPECT_EQ(saved[k], committed[k]) << "the sample holds them as a save writes them";
      } else {
        ASSERT_EQ(saved[k], committed[k]) << "byte " << k;
      }
    }
    // VETERAN carries values the save clears; the others come back whole.
    EXPECT_EQ(changed != 0, sample.name == "VETERAN");
  }
}

TEST(CommittedSamples, EditingAStatChangesOnlyThatStat) {
  for (const Sample& sample : committedSamples()) {
    SCOPED_TRACE(sample.name);
    const Bytes committed = readBytes(kExamples / (sample.name + ".vok"));
    const EditorRun run(sample.name, {sample.name, "dex 25", ""});
    ASSERT_EQ(run.status(), console::kExitNormal);
    const Bytes& saved = run.saved();
    ASSERT_EQ(saved.size(), committed.size());
    const FixedChanges at = FixedChanges::of(sample.record);
    const std::size_t dex = at.scalar(4);
    EXPECT_EQ(wordAt(saved, dex), 25);
    for (std::size_t k = 0; k < saved.size(); ++k) {
      // Dex is a word, so both of its bytes are skipped, along with those a save zeroes. The
      // copied texts need no exception, as the samples already hold them in saved form.
      if (k == dex || k == dex + 1 || at.zeroed.count(k) != 0) continue;
      ASSERT_EQ(saved[k], committed[k]) << "byte " << k;
    }
  }
}

// --- The description format --------------------------------------------

CharacterRecord parseOne(const std::string& body) {
  const std::vector<Sample> samples = parseSamples("[ONE]\n" + body + "\n", "test.txt");
  if (samples.size() != 1) throw std::runtime_error("expected one character");
  return samples[0].record;
}

// Keeps all the entry's bytes, padding included, so an entry filled with blanks and one filled
// with zero bytes compare as different.
std::string text6(const sheetfix::Text6& entry) { return std::string(entry.begin(), entry.end()); }

// Each case is parsed on its own into a fresh record, so a check can also require that fields the
// lines do not mention are still zero.
TEST(SampleDescription, EachKindOfLineFillsItsField) {
  struct Case {
    const char* lines;
    std::function<void(const CharacterRecord&)> check;
  };
  const Case cases[] = {
      {"Str = 12",
       [](const CharacterRecord& r) {
         EXPECT_EQ(r.Str, 12);
         EXPECT_EQ(r.Dex, 0);
       }},
      {"Hits = -32768", [](const CharacterRecord& r) { EXPECT_EQ(r.Hits, -32768); }},
      {"Mmut=13", [](const CharacterRecord& r) { EXPECT_EQ(r.Mmut, 13); }},
      {"clearedOnSave = 7", [](const CharacterRecord& r) { EXPECT_EQ(r.clearedOnSave, 7); }},
      {"Experience = 2000000000",
       [](const CharacterRecord& r) { EXPECT_EQ(r.Experience, 2000000000); }},
      {"Time = 5432.75", [](const CharacterRecord& r) { EXPECT_EQ(r.Time, 5432.75f); }},
      {"Name =   Ana of the Reeds  ",
       [](const CharacterRecord& r) { EXPECT_EQ(r.Name, "Ana of the Reeds"); }},
      {"trailerText = Owes: nothing",
       [](const CharacterRecord& r) { EXPECT_EQ(r.trailerText, "Owes: nothing"); }},
      {"list1 = Tin Cup: 1 2\nlist1 = Odd Sock",
       [](const CharacterRecord& r) {
         EXPECT_EQ(r.list1Count, 2);
         ASSERT_EQ(r.list1Names.size(), 2u);
         EXPECT_EQ(r.list1Names[0], "Tin Cup");
         EXPECT_EQ(r.list1Names[1], "Odd Sock");
         // Values left out at the end of an entry are 0, and an entry without a colon is a name
         // with all its values 0.
         EXPECT_EQ(r.list1Values[0], (sheetfix::Words<12>{1, 2}));
         EXPECT_EQ(r.list1Values[1], sheetfix::Words<12>{});
         EXPECT_EQ(r.list2Count, 0);
       }},
      {"list4 = Map: of: Nowhere: 5",
       [](const CharacterRecord& r) {
         // The name runs up to the last colon, so earlier colons are part of it.
         EXPECT_EQ(r.list4Names[0], "Map: of: Nowhere");
         EXPECT_EQ(r.list4Values[0][0], 5);
       }},
      {"list3 = Hall: 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16",
       [](const CharacterRecord& r) {
         EXPECT_EQ(r.list3Count, 1);
         EXPECT_EQ(r.list3Values[0][15], 16);
       }},
      {"list5 = 7 -8\nlist5 = 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15",
       [](const CharacterRecord& r) {
         EXPECT_EQ(r.list5Count, 2);
         EXPECT_EQ(r.list5Values[0][1], -8);
         EXPECT_EQ(r.list5Values[0][2], 0);
         EXPECT_EQ(r.list5Values[1][14], 15);
       }},
      {"list2 = First\nlist2 series = 3 Spoon",
       [](const CharacterRecord& r) {
         // A series appends to what the list already holds: one entry plus three makes four. Value
         // v of entry p is 100 * p + v, so entry 4 runs from 401 to 412.
         EXPECT_EQ(r.list2Count, 4);
         EXPECT_EQ(r.list2Names.size(), 4u);
         EXPECT_EQ(r.list2Names[1], "Spoon 2");  // numbered by place in the list
         EXPECT_EQ(r.list2Names[3], "Spoon 4");
         EXPECT_EQ(r.list2Values[3][0], 401);
         EXPECT_EQ(r.list2Values[3][11], 412);
       }},
      {"list5 series = 55",
       [](const CharacterRecord& r) {
         EXPECT_EQ(r.list5Count, 55);
         EXPECT_EQ(r.list5Values[54][14], 5515);
       }},
      {"fixedTexts = AB CDEFGH",
       [](const CharacterRecord& r) {
         // A short text is padded with blanks to six bytes, while entries that are not given stay
         // zero bytes.
         EXPECT_EQ(text6(r.fixedTexts[0]), "AB    ");
         EXPECT_EQ(text6(r.fixedTexts[1]), "CDEFGH");
         EXPECT_EQ(text6(r.fixedTexts[2]), std::string(6, '\0'));
         EXPECT_EQ(text6(r.fixedTexts[40]), std::string(6, '\0'));
       }},
      {"fixedTexts = a b c d e f g h i j k l m n o p q r s t u v w x y z 0 1 2 3 4 5 6 7 8 LAST",
       [](const CharacterRecord& r) {
         // The letters and digits before LAST are 26 + 9 = 35 texts, entries 0 to 34. LAST is
         // therefore entry 35, the one repeated into 36 to 40.
         EXPECT_EQ(text6(r.fixedTexts[34]), "8     ");
         for (std::size_t k = 35; k <= 40; ++k) EXPECT_EQ(text6(r.fixedTexts[k]), "LAST  ") << k;
       }},
      {"gridA = cells 2,2=5 51,21=-3 3,2=4",
       [](const CharacterRecord& r) {
         // Indexes start at 2 and rows have 20 cells, so i,j lands at (i - 2) * 20 + (j - 2): 3,2
         // gives 20 and 51,21 gives 49 * 20 + 19 = 999.
         EXPECT_EQ(r.gridA[0], 5);
         EXPECT_EQ(r.gridA[20], 4);  // i is the outer index
         EXPECT_EQ(r.gridA[999], -3);
         EXPECT_EQ(r.gridA[1], 0);
       }},
      {"table7x21 = cells 0,-10=4 0,10=6 6,10=8",
       [](const CharacterRecord& r) {
         // Here i starts at 0 and j at -10, giving i * 21 + j + 10: 6,10 lands at 126 + 20 = 146.
         EXPECT_EQ(r.table7x21[0], 4);
         EXPECT_EQ(r.table7x21[20], 6);
         EXPECT_EQ(r.table7x21[146], 8);
       }},
      {"table10x3B = cells 2,3=9",
       [](const CharacterRecord& r) {
         EXPECT_EQ(r.table10x3B[sheetfix::table10x3BIndex(2, 3)], 9);
       }},
      {"vector21A = cells -10=4 10=9\nvector80 = cells 80=2",
       [](const CharacterRecord& r) {
         // Each vector has its own first index: -10 for vector21A, so 10 lands at 20, and 1 for
         // vector80, so 80 lands at 79.
         EXPECT_EQ(r.vector21A[0], 4);
         EXPECT_EQ(r.vector21A[20], 9);
         EXPECT_EQ(r.vector80[79], 2);
       }},
      {"pairTable = cells 0,1=3 40,2=4",
       [](const CharacterRecord& r) {
         // The first index is the entry, from 0 to 40; the second picks the half, 1 for first and
         // 2 for second.
         EXPECT_EQ(r.pairTable[0].first, 3);
         EXPECT_EQ(r.pairTable[0].second, 0);
         EXPECT_EQ(r.pairTable[40].second, 4);
       }},
      {"gridB = pattern 7\ngridB = cells 2,3=-1",
       [](const CharacterRecord& r) {
         // Pattern S puts (37 * S + 11 * k) mod 101 into element k, counted from 0. Element 1
         // would be 270 mod 101 = 68 had the cell line not replaced it.
         EXPECT_EQ(r.gridB[0], 57);    // (37 * 7) mod 101
         EXPECT_EQ(r.gridB[1], -1);    // a later cell line wins
         EXPECT_EQ(r.gridB[2], 79);    // (259 + 22) mod 101
         EXPECT_EQ(r.gridB[999], 37);  // (259 + 10989) mod 101
         EXPECT_EQ(r.gridC[0], 0);
       }},
      {"Str = 9\nunnamedScalars = pattern 1",
       [](const CharacterRecord& r) {
         EXPECT_EQ(r.Str, 9);  // named values are not part of the pattern
         EXPECT_EQ(r.scalar2, 37);
         EXPECT_EQ(r.scalar4, 48);
         EXPECT_EQ(r.scalar11, 59);
         // The pattern's counter runs on through the unnamed scalars, and each raw byte takes one
         // step. These four are steps 3 to 6, the last being 103 mod 101 = 2, so scalar14 gets
         // step 7: 114 mod 101 = 13.
         EXPECT_EQ(r.scalar12, (sheetfix::Raw4{70, 81, 92, 2}));
         EXPECT_EQ(r.scalar14, 13);
         EXPECT_EQ(r.scalars17to32[0], 24);
         EXPECT_EQ(r.clearedOnSave, 0);
         EXPECT_EQ(r.Time, 0.0f);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    const CharacterRecord r = parseOne(c.lines);
    EXPECT_EQ(r.version, sheetfix::kVersion);
    c.check(r);
  }
}

TEST(SampleDescription, SectionsBecomeSeparateCharactersInOrder) {
  const std::vector<Sample> samples = parseSamples(
      "# two of them\n\n[ZED]\nStr = 1\nlist1 = Rope\n  [A-1]  \nName = x\n", "test.txt");
  // Comment and blank lines are skipped and blanks around a section line are ignored. Sections
  // keep the order of the text, not of their names.
  ASSERT_EQ(samples.size(), 2u);
  EXPECT_EQ(samples[0].name, "ZED");
  EXPECT_EQ(samples[0].record.Str, 1);
  EXPECT_EQ(samples[0].record.list1Count, 1);
  EXPECT_EQ(samples[1].name, "A-1");
  // Each section starts from an empty record; nothing carries over from the one before it.
  EXPECT_EQ(samples[1].record.Str, 0);
  EXPECT_EQ(samples[1].record.Name, "x");
  EXPECT_EQ(samples[1].record.list1Count, 0);
  // A text without sections is valid and gives an empty result, not an error.
  EXPECT_TRUE(parseSamples("# nothing yet\n", "test.txt").empty());
}

TEST(SampleDescription, LinesItCannotMeanAreRefusedWithTheirLineNumber) {
  struct Case {
    const char* text;
    const char* message;  // the whole message, source and line included
  };
  const Case cases[] = {
      {"Str = 1", "test.txt:1: 'Str' before the first [NAME] line"},
      {"[A]\n\nStre = 1", "test.txt:3: unknown field 'Stre'"},
      {"[A]\nStr = 40000", "test.txt:2: '40000' is not a whole number from -32768 to 32767"},
      {"[A]\nStr = 12x", "test.txt:2: '12x' is not a whole number from -32768 to 32767"},
      {"[A]\nStr =", "test.txt:2: '' is not a whole number from -32768 to 32767"},
      {"[A]\nExperience = 2147483648",
       "test.txt:2: '2147483648' is not a whole number from -2147483648 to 2147483647"},
      {"[A]\nTime = fast", "test.txt:2: 'fast' is not a number"},
      {"[A]\nStr 12", "test.txt:2: expected 'Field = value', '[NAME]' or a '#' comment"},
      {"[A]\nStr = 1\nStr = 2", "test.txt:3: 'Str' is given twice"},
      {"[A]\n[A]", "test.txt:2: [A] is described twice"},
      {"[A/B]",
       "test.txt:1: a section name is letters, digits, '_' and '-': it becomes a file name"},
      {"[]", "test.txt:1: a section needs a name"},
      {"[A", "test.txt:1: a section line is '[NAME]'"},
      {"[A]\nlist1 = X: 1 2 3 4 5 6 7 8 9 10 11 12 13",
       "test.txt:2: at most 12 values in an entry of this list"},
      {"[A]\nlist3 = X: 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17",
       "test.txt:2: at most 16 values in an entry of this list"},
      {"[A]\nlist5 = 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16",
       "test.txt:2: at most 15 values in an entry of this list"},
      {"[A]\nlist1 series = 0 Pebble", "test.txt:2: '0' is not a whole number from 1 to 32767"},
      {"[A]\nlist1 series = 3", "test.txt:2: list1 series needs a name after the count"},
      {"[A]\nlist6 = X", "test.txt:2: unknown field 'list6'"},
      {"[A]\ngridA = cells 1,2=5", "test.txt:2: '1' is not a whole number from 2 to 51"},
      {"[A]\ngridA = cells 2,22=5", "test.txt:2: '22' is not a whole number from 2 to 21"},
      {"[A]\ngridA = cells 2=5", "test.txt:2: gridA cells are 'i,j=v'"},
      {"[A]\nvector80 = cells 81=1", "test.txt:2: '81' is not a whole number from 1 to 80"},
      {"[A]\nvector21A = cells 0", "test.txt:2: '0' is not 'index=value'"},
      {"[A]\ngridA = pattern", "test.txt:2: gridA takes 'pattern S' or 'cells i,j=v ...'"},
      {"[A]\nvector40 = 3", "test.txt:2: vector40 takes 'pattern S' or 'cells i=v ...'"},
      {"[A]\nunnamedScalars = cells 1=2", "test.txt:2: expected 'pattern S'"},
      {"[A]\nfixedTexts = SEVENSS", "test.txt:2: 'SEVENSS' is longer than 6 bytes"},
      {"[A]\nfixedTexts = a b c d e f g h i j k l m n o p q r s t u v w x y z 0 1 2 3 4 5 6 7 8 9 "
       "X",
       "test.txt:2: at most 36 fixed texts (entries 0 to 35); a save writes 36 to 40 as copies of "
       "35"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      parseSamples(c.text, "test.txt");
      // Reached only when parseSamples returns without throwing. The failure is not fatal, so the
      // remaining cases still run; an exception other than SampleError is not caught here and
      // fails the test.
      ADD_FAILURE() << "accepted";
    } catch (const SampleError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

}  // namespace
}  // namespace tools
