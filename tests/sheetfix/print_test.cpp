/*
 * Holds the JSON printed for a character file against the bytes it came from, then runs the print
 * command on good, refused, half-saved and unwritable cases. Fixture bytes go through
 * readCharacter and recordJson, the text is parsed again, and a walker with one running byte
 * offset compares both sides in layout order. Its readers share that offset, so the checks work
 * only in file order and once per walker. The command tests put files in a temporary folder, pass
 * scratch streams for output and errors, and compare the exit status, both texts and the folder's
 * contents.
 */
#include "sheetfix/print.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <bit>
#include <charconv>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "console/text/cp437.hpp"
#include "sheetfix/json/json_writer.hpp"
#include "sheetfix/record/character_file.hpp"
#include "sheetfix/record/single_text.hpp"
#include "sheetfix/storage/rollback_copy.hpp"
#include "sheetfix/storage/save.hpp"
#include "tests/sheetfix/character_fixture.hpp"
#include "tests/sheetfix/temp_folder.hpp"
#include "tests/support/json.hpp"
#include "tests/support/scratch_file.hpp"

namespace sheetfix {
namespace {

using fixture::Bytes;
using fixture::Character;
using test_support::Json;
using test_support::parseJson;

// Walks a file's bytes in layout order beside the JSON printed for it and
// checks every value, field by field: an independent reading of the layout
// that takes the list counts and string lengths from the bytes, reads past
// the end as zeros and clears what a load clears. offsets() then says where
// each field starts, to hold against the fixture writer's offsets.
class FileWalk {
 public:
  // Keeps references to both arguments, so the bytes and the parsed JSON must outlive the walk.
  FileWalk(const Bytes& bytes, const Json& json) : bytes_(bytes), json_(json) {}

  // The order of the calls is the file layout: each read moves the offset on, so a field added,
  // dropped or moved here shifts all that follow. An ASSERT in a helper leaves only that helper,
  // and the walk then goes on from a wrong offset. The first failure is therefore the one to look
  // at.
  void check() {
    EXPECT_EQ(json_.keys, expectedKeys());
    field("version");
    EXPECT_EQ(json_["version"].integer(), long32());
    field("Name");
    text(json_["Name"]);
    // Four counts stand together near the start, ahead of the names. The fifth is filled in later,
    // because list 5 has its count directly before its values and has no names.
    int counts[5] = {};
    for (int list = 1; list <= 4; ++list) {
      field(listKey(list, "Count"));
      counts[list - 1] = word();
      EXPECT_EQ(json_[listKey(list, "Count")].integer(), counts[list - 1]);
    }
    for (int list = 1; list <= 4; ++list) {
      field(listKey(list, "Names"));
      const Json::Array& names = json_[listKey(list, "Names")].array();
      // A negative count stands for an empty list. Without the clamp, the cast to size_t would
      // turn it into a huge number.
      ASSERT_EQ(names.size(), static_cast<std::size_t>(std::max(counts[list - 1], 0)));
      for (const Json& name : names) text(name);
    }
    field("fixedTexts");
    const Json::Array& fixedTexts = json_["fixedTexts"].array();
    EXPECT_EQ(fixedTexts.size(), 41u);
    for (const Json& entry : fixedTexts) EXPECT_EQ(entry.string(), glyphs(6));
    // Words in one entry of lists 1 to 5, so an entry of list 3 takes 32 bytes and one of list 5
    // takes 30.
    const int perEntry[5] = {12, 12, 16, 12, 15};
    for (int list = 1; list <= 5; ++list) {
      if (list == 5) {
        // Must be read before the size check below, which uses counts[4].
        field("list5Count");
        counts[4] = word();
        EXPECT_EQ(json_["list5Count"].integer(), counts[4]);
      }
      field(listKey(list, "Values"));
      const Json::Array& rows = json_[listKey(list, "Values")].array();
      ASSERT_EQ(rows.size(), static_cast<std::size_t>(std::max(counts[list - 1], 0)));
      for (const Json& row : rows) words(row, perEntry[list - 1]);
    }
    field("pairTable");
    const Json::Array& pairs = json_["pairTable"].array();
    ASSERT_EQ(pairs.size(), 41u);
    for (const Json& pair : pairs) {
      EXPECT_EQ(pair.keys, (std::vector<std::string>{"first", "second"}));
      EXPECT_EQ(pair["first"].integer(), word());
      EXPECT_EQ(pair["second"].integer(), word());
    }
    table("gridA", 50, 20);
    table("table7x21", 7, 21);
    table("table20x3", 20, 3);
    table("table10x3A", 10, 3);
    vector("vector80", 80);
    vector("vector40", 40);
    vector("vector21A", 21);
    vector("vector21B", 21);
    field("table10x3B");
    const Json::Array& rows10x3B = json_["table10x3B"].array();
    ASSERT_EQ(rows10x3B.size(), 10u);
    // Each row holds three words in the file, but the third is read only to move past it: the JSON
    // must show 0 there whatever the bytes say. Dropping that read would put the next row two
    // bytes early.
    for (const Json& row : rows10x3B) {
      ASSERT_EQ(row.array().size(), 3u);
      EXPECT_EQ(row[0].integer(), word());
      EXPECT_EQ(row[1].integer(), word());
      word();
      EXPECT_EQ(row[2].integer(), 0) << "a load clears column 3";
    }
    scalars();
    // Noted although it has no JSON key, because the fixture writer's offsets are compared as a
    // whole map.
    field("skippedWords");
    pos_ += 16;  // not kept, so not printed
    field("trailerText");
    text(json_["trailerText"]);
    table("gridB", 50, 20);
    table("gridC", 50, 20);
    // Where the layout ends, which is past the end of the data when the file was cut short.
    field("end");
  }
  // Empty until check() has run.
  const std::map<std::string, std::size_t>& offsets() const { return at_; }

 private:
  static std::string listKey(int list, const char* what) {
    return "list" + std::to_string(list) + what;
  }
  // Compared as an ordered list, so the printed order matters: all four counts, then all four name
  // lists, and later the named scalars straight after the whole block. "skippedWords" and "end"
  // are missing since they are offsets only.
  static std::vector<std::string> expectedKeys() {
    std::vector<std::string> keys = {"version", "Name"};
    for (const char* part : {"Count", "Names"}) {
      for (int list = 1; list <= 4; ++list) keys.push_back(listKey(list, part));
    }
    keys.push_back("fixedTexts");
    for (int list = 1; list <= 4; ++list) keys.push_back(listKey(list, "Values"));
    for (const char* key :
         {"list5Count", "list5Values",   "pairTable",   "gridA",      "table7x21", "table20x3",
          "table10x3A", "vector80",      "vector40",    "vector21A",  "vector21B", "table10x3B",
          "scalars",    "Str",           "Dex",         "Con",        "RR",        "MR",
          "Int",        "Hitmax",        "Hits",        "Experience", "Pmut",      "Mmut",
          "Time",       "clearedOnSave", "trailerText", "gridB",      "gridC"}) {
      keys.push_back(key);
    }
    return keys;
  }

  // Call it before reading the field, while the offset still stands on its first byte.
  void field(const std::string& name) { at_[name] = pos_; }
  // The offset moves on even past the end, so a shortened file gives the same field offsets as
  // long as the missing bytes hold no count or length.
  std::uint8_t byte() {
    const std::uint8_t value = pos_ < bytes_.size() ? bytes_[pos_] : std::uint8_t{0};
    ++pos_;
    return value;
  }
  // Low byte first, signed: the bytes 00 80 give -32768. The low byte is read in its own statement
  // because C++ does not fix which operand of | is evaluated first, and two calls in one
  // expression could swap the bytes.
  std::int16_t word() {
    const std::uint8_t low = byte();
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (byte() << 8)));
  }
  // Low byte first as well. The cast comes before the shift because a byte would be promoted to a
  // signed int, where a top byte of 0x80 or more moved up by 24 reaches the sign bit.
  std::uint32_t bits32() {
    std::uint32_t value = 0;
    for (int k = 0; k < 4; ++k) value |= static_cast<std::uint32_t>(byte()) << (8 * k);
    return value;
  }
  std::int32_t long32() { return static_cast<std::int32_t>(bits32()); }
  // The count is in file bytes, not in bytes of the result: 0xDB is one byte in the file but three
  // in UTF-8, as the full block U+2588.
  std::string glyphs(std::size_t count) {
    std::string text;
    for (std::size_t k = 0; k < count; ++k) {
      const std::uint8_t code = byte();
      // 0 is U+0000, not the blank the screen shows, so it stays apart from 32.
      if (code == 0) {
        text += '\0';
      } else {
        text += console::cp437Utf8(code);
      }
    }
    return text;
  }
  // A string is a length word followed by that many bytes. A negative length stops here, before
  // the cast could turn it into an enormous count.
  void text(const Json& json) {
    const int length = word();
    ASSERT_GE(length, 0);
    EXPECT_EQ(json.string(), glyphs(static_cast<std::size_t>(length)));
  }
  // The size is checked first because the loop reads one word for each JSON value: a row of the
  // wrong length would move the offset by the wrong amount.
  void words(const Json& row, int count) {
    ASSERT_EQ(row.array().size(), static_cast<std::size_t>(count));
    for (const Json& value : row.array()) EXPECT_EQ(value.integer(), word());
  }
  // Rows lie one after another, each with its columns side by side, so a table of 50 by 20 takes
  // 2000 bytes.
  void table(const std::string& name, int rows, int columns) {
    SCOPED_TRACE(name);
    field(name);
    const Json::Array& all = json_[name].array();
    ASSERT_EQ(all.size(), static_cast<std::size_t>(rows));
    for (const Json& row : all) words(row, columns);
  }
  void vector(const std::string& name, int count) {
    SCOPED_TRACE(name);
    field(name);
    words(json_[name], count);
  }
  // Reads 149 values of mixed width: five raw groups of 4 bytes, a 32-bit integer, a single, and
  // 142 words, 312 bytes in all. The width depends on the position alone, so a wrong position in a
  // branch shifts every later value.
  void scalars() {
    field("scalars");
    const Json::Array& values = json_["scalars"].array();
    ASSERT_EQ(values.size(), 149u);
    const std::map<int, const char*> named = {{1, "Str"},
                                              {3, "Dex"},
                                              {5, "Con"},
                                              {6, "RR"},
                                              {7, "MR"},
                                              {8, "Int"},
                                              {9, "Hitmax"},
                                              {10, "Hits"},
                                              {13, "Experience"},
                                              {15, "Pmut"},
                                              {16, "Mmut"},
                                              {87, "Time"},
                                              {120, "clearedOnSave"}};
    for (int position = 1; position <= 149; ++position) {
      SCOPED_TRACE("scalar " + std::to_string(position));
      // Positions count from 1, the JSON array from 0.
      const Json& value = values[static_cast<std::size_t>(position - 1)];
      // Raw values are shown as hex in file order, not as a little-endian number: DE AD BE EF
      // prints as "deadbeef".
      if (position == 12 || position == 33 || position == 109 || position == 125 ||
          position == 142) {
        static constexpr char kHex[] = "0123456789abcdef";
        std::string hex;
        for (int k = 0; k < 4; ++k) {
          const std::uint8_t b = byte();
          hex += kHex[b >> 4];
          hex += kHex[b & 15];
        }
        EXPECT_EQ(value.string(), hex);
      } else if (position == 13) {
        EXPECT_EQ(value.integer(), long32());
      } else if (position == 87) {
        const float expected = std::bit_cast<float>(bits32());
        // A single comes either as a JSON number or as an object with its bits in hex. Both forms
        // are brought back to 32 bits before comparing, so a NaN, which is unequal even to itself,
        // can still match.
        if (!value.isNumber()) {
          EXPECT_EQ(value.keys, std::vector<std::string>{"float32"});
          EXPECT_EQ(std::stoul(value["float32"].string(), nullptr, 16),
                    std::bit_cast<std::uint32_t>(expected));
        } else {
          float printed = 0;
          const std::string& text = value.number();
          // The end pointer must reach the end of the text. Otherwise a number followed by stray
          // characters would pass on its first part.
          ASSERT_EQ(singleFromChars(text.data(), text.data() + text.size(), printed).ptr,
                    text.data() + text.size());
          EXPECT_EQ(std::bit_cast<std::uint32_t>(printed), std::bit_cast<std::uint32_t>(expected))
              << text;
        }
      } else {
        EXPECT_EQ(value.integer(), word());
      }
      // Named scalars are printed twice, in the block and under their own key, and both must be
      // the same text. No raw position has a name, so a named value that isn't a number can only
      // be the single in its bits form.
      if (const auto name = named.find(position); name != named.end()) {
        const Json& byName = json_[name->second];
        if (value.isNumber()) {
          EXPECT_EQ(value.number(), byName.number()) << name->second;
        } else {
          EXPECT_EQ(value["float32"].string(), byName["float32"].string()) << name->second;
        }
      }
    }
  }

  const Bytes& bytes_;
  const Json& json_;
  // The next byte to read, shared by all the readers and never moved back.
  std::size_t pos_ = 0;
  std::map<std::string, std::size_t> at_;
};

// Turns a parse error into a test failure that shows the whole text, then returns an empty Json.
// Callers go on with it, so more failures may follow the real one.
Json printed(const Bytes& bytes) {
  const std::string text = recordJson(readCharacter(bytes));
  try {
    return parseJson(text);
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what() << "\n" << text;
    return {};
  }
}

// Every field carries its own values: names with glyphs and a quote, counts
// over the capacities, a trailer, the named scalars and the raw ones.
Character busy() {
  Character c;
  // Code 1 and code 0xDB need the code page table, while the quote and the backslash need JSON
  // escapes.
  c.name = "Ra\x01\"\\ \xdb";
  c.listNames = {{{"Axe", "Bow"}, {}, {"Map"}, {}}};
  for (int k = 0; k < 12; ++k) c.listNames[1].push_back("N" + std::to_string(k));  // over 10
  c.list5Entries = 51;                                                             // over 50
  for (std::size_t k = 0; k < c.fixedTexts.size(); ++k) c.fixedTexts[k] = "T" + std::to_string(k);
  // Three codes whose glyphs lie outside ASCII, in a field of six bytes: the other three stay
  // zero.
  c.fixedTexts[3] = "\x7f\x10\xfa";
  c.seed = 11;
  c.scalarBytes[fixture::kTimeAt] = fixture::leSingle(1234.5678f);
  c.scalarBytes[fixture::kExperienceAt] = fixture::le32(-7654321);
  // The key is a byte offset inside the scalar block: eleven words come before position 12, so it
  // starts at 22.
  c.scalarBytes[22] = {0xDE, 0xAD, 0xBE, 0xEF};  // position 12, raw
  c.trailerText = "the end";
  return c;
}

// The default character covers the plain case, busy() the odd values. Comparing the whole offset
// map also catches a field that only one side knows, which value checks alone could miss.
TEST(RecordJson, EveryFieldHasTheFixtureWritersValueUnderItsLayoutName) {
  const Character cases[] = {Character{}, busy()};
  for (const Character& c : cases) {
    SCOPED_TRACE(c.name);
    const fixture::Built built = fixture::build(c);
    const Json json = printed(built.bytes);
    FileWalk walk(built.bytes, json);
    walk.check();
    EXPECT_EQ(walk.offsets(), built.at);
  }
}

// Spells the expected values out by hand, so a mistake shared by the walker and the printer would
// still show.
TEST(RecordJson, ValuesAreTheOnesTheEditorLoads) {
  const fixture::Built whole = fixture::build(busy());
  const Json full = printed(whole.bytes);
  EXPECT_EQ(full["list2Names"].array().size(), 12u);
  EXPECT_EQ(full["list2Names"][11].string(), "N11");
  EXPECT_EQ(full["list5Values"].array().size(), 51u);
  EXPECT_EQ(full["Name"].string(), "Ra\u263A\"\\ \u2588");
  // The length is given because the text holds zero characters, where a plain literal would end.
  // The three glyphs take 3, 3 and 2 bytes, and with three zeros that makes 11.
  EXPECT_EQ(full["fixedTexts"][3].string(), std::string("\u2302\u25BA\u00B7\0\0\0", 11));
  EXPECT_EQ(full["Experience"].integer(), -7654321);
  EXPECT_EQ(full["scalars"][11].string(), "deadbeef");

  // Cut inside gridA: what is there is read, the rest reads as zeros and
  // empty strings, as the editor loads it.
  const std::size_t cut = whole.at.at("gridA") + 101;
  const Bytes shortFile(whole.bytes.begin(), whole.bytes.begin() + static_cast<long>(cut));
  const Json cutJson = printed(shortFile);
  FileWalk(shortFile, cutJson).check();  // every field, the missing ones as zeros
  // A gridA row takes 40 bytes, so 101 bytes hold rows 0 and 1, ten cells of row 2 and half of the
  // next. Row 3 would start at byte 120 and is wholly missing.
  EXPECT_EQ(cutJson["gridA"][3][0].integer(), 0);
  EXPECT_EQ(cutJson["gridA"][0][0].integer(), full["gridA"][0][0].integer());
  EXPECT_EQ(cutJson["trailerText"].string(), "");
  EXPECT_EQ(cutJson["Time"].number(), "0");

  // A string whose bytes are missing keeps its length, with zero bytes.
  Character named;
  named.name = "ABCDEF";
  const Bytes nameCut = [&] {
    Bytes bytes = fixture::build(named).bytes;
    // Four version bytes, two length bytes and three of the six letters. The stored length still
    // says 6, so the missing letters come back as zeros.
    bytes.resize(4 + 2 + 3);
    return bytes;
  }();
  EXPECT_EQ(printed(nameCut)["Name"].string(), std::string("ABC\0\0\0", 6));
}

// JSON has no infinities or NaN, and readers drop the sign of -0: those
// are the single's bits.
TEST(RecordJson, SingleThatJsonCannotCarryIsItsBits) {
  struct Case {
    std::uint32_t bits;
    std::string text;  // as JSON writes it
  };
  const Case cases[] = {
      {0x7F800000, R"({"float32": "7f800000"})"},
      {0xFF800000, R"({"float32": "ff800000"})"},
      {0x7FC00000, R"({"float32": "7fc00000"})"},
      {0xFFC00001, R"({"float32": "ffc00001"})"},
      {0x7F800001, R"({"float32": "7f800001"})"},
      {0x80000000, R"({"float32": "80000000"})"},
      {0x3F800000, "1"},
      {0x00000000, "0"},
      {0x00000001, "1e-45"},
  };
  // Searches the printed text itself, since a parsed value would hide how it was written. The
  // comma and line break close the match: without them "1" would also be found at the start of
  // "1e-45".
  for (const Case& c : cases) {
    CharacterRecord record;
    record.Time = std::bit_cast<float>(c.bits);
    const std::string json = recordJson(record);
    EXPECT_NE(json.find("\"Time\": " + c.text + ",\n"), std::string::npos) << c.text;
    EXPECT_NO_THROW(parseJson(json));
  }
}

TEST(RecordJson, SampleCharactersPrintEveryFieldAsStored) {
  for (const char* name : {"HERO", "VETERAN", "BIGLISTS"}) {
    SCOPED_TRACE(name);
    const Bytes bytes =
        test_support::readBytes(std::string(SPT_SOURCE_DIR) + "/examples/" + name + ".vok");
    const Json json = printed(bytes);
    FileWalk walk(bytes, json);
    walk.check();
    EXPECT_EQ(walk.offsets().at("end"), bytes.size()) << "the samples hold exactly their layout";
  }
}

using test_support::contents;
using test_support::File;
using test_support::scratchFile;

struct Printed {
  int status = 0;
  std::string out;
  std::string err;
};

// With a stream passed as `out`, the scratch file stays unused and p.out is empty. The error text
// is captured either way.
Printed print(const std::string& typedName, std::FILE* out = nullptr) {
  File ownOut = scratchFile();
  File err = scratchFile();
  Printed p;
  p.status = printCharacter("demo", typedName, out != nullptr ? out : ownOut.get(), err.get());
  p.out = contents(ownOut.get());
  p.err = contents(err.get());
  return p;
}

TEST(PrintCharacter, PrintsTheRecordAndRefusesAsTheEditorDoes) {
  test_support::TempFolder folder;
  // The name's length word follows the four version bytes, so 00 80 at offsets 4 and 5 makes it
  // -32768.
  Bytes negativeName = fixture::build(Character{}).bytes;
  negativeName[4] = 0x00;
  negativeName[5] = 0x80;
  const Bytes hero = fixture::build(busy()).bytes;
  test_support::writeBytes(folder / "HERO.vok", hero);
  test_support::writeBytes(folder / "EMPTY.vok", {});
  test_support::writeBytes(folder / "OLD.vok", {1, 2, 3, 4, 5});
  test_support::writeBytes(folder / "THREE.vok", {0xD6, 0x63, 0x01});
  test_support::writeBytes(folder / "NEG.vok", negativeName);
  ::mkdir((folder / "DIR.vok").c_str(), 0755);
  ::mkfifo((folder / "PIPE.vok").c_str(), 0644);
  // These two never reach an end of file, so a reader that first took in the whole file would hang
  // here.
  ASSERT_EQ(::symlink("/dev/zero", (folder / "ZERO.vok").c_str()), 0);
  ASSERT_EQ(::symlink("/dev/urandom", (folder / "RANDOM.vok").c_str()), 0);

  const Printed ok = print(folder / "HERO");
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(ok.out, recordJson(readCharacter(hero)));
  EXPECT_EQ(ok.err, "");
  // Three bytes D6 63 01: the missing fourth version byte reads as zero, so
  // the version passes and the record loads as a file cut short.
  EXPECT_EQ(print(folder / "THREE").status, 0);

  // Status 1 covers a missing or empty file and a wrong version, status 2 the other failures.
  // Names are typed without ".vok", which the command adds, so the messages show the full path.
  struct Case {
    std::string name;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {"NOPE", 1, "Doesn't exist"},
      {"EMPTY", 1, "Doesn't exist"},
      {"OLD", 1, "Incorrect version"},
      {"NEG", 2, "Illegal function call"},
      {"DIR", 2, "Is a directory"},
      {"PIPE", 2, "Illegal seek"},  // at once, with no writer to wait for
      // The version comes from the first 4 bytes, before anything else is
      // read: an endless device ends at once.
      {"ZERO", 1, "Incorrect version"},
      {"RANDOM", 1, "Incorrect version"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Printed p = print(folder / c.name);
    EXPECT_EQ(p.status, c.status);
    // A refused file must leave standard output empty, so no half-printed record can reach a
    // program reading it.
    EXPECT_EQ(p.out, "");
    EXPECT_EQ(p.err, "demo: " + (folder / c.name) + ".vok: " + c.err + "\n");
  }
  // Nothing created, nothing deleted: the empty file stays, no NOPE.vok.
  EXPECT_EQ(test_support::entries(folder.path()),
            (std::vector<std::string>{"DIR.vok", "EMPTY.vok", "HERO.vok", "NEG.vok", "OLD.vok",
                                      "PIPE.vok", "RANDOM.vok", "THREE.vok", "ZERO.vok"}));
  EXPECT_EQ(test_support::readBytes(folder / "HERO.vok"), hero);
}

TEST(PrintCharacter, AnInterruptedSaveIsShownUndoneWithALineAndNothingIsWritten) {
  // A save of `edited` over HERO.vok stopped after its first 2000 bytes,
  // its rollback copy beside it: --print shows the file as the next edit's
  // recovery will leave it, and writes nothing.
  test_support::TempFolder folder;
  const std::string file = folder / "HERO.vok";
  const Bytes hero = fixture::build(busy()).bytes;
  Character edited = busy();
  edited.name = "Somebody else entirely";
  const Bytes layout = fixture::build(edited).bytes;
  test_support::writeBytes(file, hero);
  FileStatus status;
  // The stamp is taken after the old content is written and before the file is torn, because the
  // rollback copy has to describe the file as it was when the save began.
  ASSERT_FALSE(systemFileSystem().status(file, Links::Follow, status));
  // The new name is 15 bytes longer, so the two sizes differ. The smaller one keeps first(range)
  // inside the old bytes.
  const std::size_t range = std::min(hero.size(), layout.size());
  test_support::writeBytes(
      folder / ".HERO.vok.rollback",
      encodeRollbackCopy(makeRollbackCopy(
          status.stamp, std::span(hero).first(range), layout)));
  // The first 2000 bytes are new and the rest are old, with the length unchanged. Read as it
  // stands, the file would show the new name, so the old record in the output proves that the
  // rollback copy was used.
  Bytes torn = hero;
  std::copy(layout.begin(), layout.begin() + 2000, torn.begin());
  test_support::rewriteInPlace(file, torn);

  const Printed p = print(folder / "HERO");
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.out, recordJson(readCharacter(hero)));
  EXPECT_EQ(p.err, "demo: " + file + ": " + std::string(kWaitingRollbackNote) + "\n");
  EXPECT_EQ(test_support::readBytes(file), torn);
  EXPECT_EQ(test_support::entries(folder.path()),
            (std::vector<std::string>{".HERO.vok.rollback", "HERO.vok"}));
}

// Writing to /dev/full fails with "No space left on device". Since stdio buffers output, that
// error may come up only at a flush, not at the first write. The character file is a good one, so
// status 2 can come only from the output.
TEST(PrintCharacter, OutputThatCannotBeWrittenIsAFailure) {
  File full(std::fopen("/dev/full", "w"));
  if (!full) GTEST_SKIP() << "no /dev/full here";
  test_support::TempFolder folder;
  test_support::writeBytes(folder / "HERO.vok", fixture::build(busy()).bytes);
  const Printed p = print(folder / "HERO", full.get());
  EXPECT_EQ(p.status, 2);
  EXPECT_EQ(p.err, "demo: cannot write to standard output: No space left on device\n");
}

}  // namespace
}  // namespace sheetfix
