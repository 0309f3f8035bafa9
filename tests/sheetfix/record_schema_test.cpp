/*
 * Checks that the character schema agrees with the code that prints records as JSON and the code
 * that applies edited JSON to them. Records come from the example files or from a fixture filled
 * with random data, and both kinds pass through readCharacter before anything is printed. The
 * first test compares the schema with a printed record, and the second compares the file on disk
 * with characterSchema(). The last hands that file, with folders of good and bad documents, to a
 * Python validator, so it judges the schema last written there.
 */
#include "sheetfix/json/record_schema.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sheetfix/json/json_reader.hpp"
#include "sheetfix/json/json_writer.hpp"
#include "tests/sheetfix/character_fixture.hpp"
#include "tests/sheetfix/temp_folder.hpp"

namespace sheetfix {
namespace {

using nlohmann::json;

CharacterRecord sample(const std::string& name) {
  return readCharacter(
      test_support::readBytes(std::string(SPT_SOURCE_DIR) + "/examples/" + name + ".vok"));
}

// Random bytes in every string, lists of every size around their
// capacities, negative counts, every scalar and Time any bit pattern.
CharacterRecord randomRecord(std::mt19937& random) {
  // The length runs from 0 to `longest` inclusive, so empty strings come up too. The bytes may be
  // zero or invalid UTF-8, which the printed JSON has to cope with.
  const auto text = [&random](std::size_t longest) {
    std::string bytes(random() % (longest + 1), '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
  };
  fixture::Character c;
  c.name = text(40);
  for (std::size_t list = 0; list < 4; ++list) {
    const std::size_t size = random() % 35;
    for (std::size_t k = 0; k < size; ++k) c.listNames[list].push_back(text(12));
    // About one list in six gets a count from -1 to -99, whatever number of names it was just
    // given: a draw of 98 gives -99.
    if (random() % 6 == 0)
      c.countField[list] = static_cast<std::int16_t>(-1 - static_cast<int>(random() % 99));
  }
  c.list5Entries = static_cast<int>(random() % 60);
  for (std::string& fixed : c.fixedTexts) fixed = text(6);
  c.seed = static_cast<std::uint16_t>(1 + random() % 65535);
  c.scalarBytes[fixture::kTimeAt] = fixture::le32(static_cast<std::uint32_t>(random()));
  c.scalarBytes[22] = fixture::le32(static_cast<std::uint32_t>(random()));  // position 12, raw
  c.trailerText = text(100);
  // Building bytes and reading them back yields a record the reader can really produce, not one
  // put together by hand.
  return readCharacter(fixture::build(c).bytes);
}

TEST(CharacterSchema, NamesEveryMemberOfThePrintedDocumentAndNoOther) {
  const json schema = json::parse(characterSchema());
  EXPECT_EQ(schema["$schema"], "https://json-schema.org/draft/2020-12/schema");
  EXPECT_EQ(schema["additionalProperties"], false);
  std::vector<std::string> keys;
  const json printed = json::parse(recordJson(sample("VETERAN")));
  for (const auto& [key, value] : printed.items()) keys.push_back(key);
  // The schema allows this key although the printed record does not carry it.
  keys.push_back("$schema");
  std::vector<std::string> properties;
  for (const auto& [key, value] : schema["properties"].items()) properties.push_back(key);
  // The appended key needs sorting into place; `properties` needs none, since nlohmann::json walks
  // an object in key order.
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(properties, keys);
  EXPECT_EQ(schema["properties"]["scalars"]["prefixItems"].size(), 149u);
  EXPECT_EQ(schema["properties"]["gridA"]["minItems"], 50);
  EXPECT_EQ(schema["properties"]["gridA"]["items"]["maxItems"], 20);
  EXPECT_EQ(schema["properties"]["list3Values"]["items"]["minItems"], 16);
  EXPECT_EQ(schema["properties"]["Experience"]["maximum"], 2147483647);
}

TEST(CharacterSchema, TheBuildWritesItWhereTheProgramLooks) {
  std::ifstream in(std::string(SPT_BIN_DIR) + "/../share/sheetfix-pathtime/character.schema.json",
                   std::ios::binary);
  ASSERT_TRUE(in) << "the build writes the schema";
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, characterSchema());
}

// Every printed record validates; every document --apply refuses for what
// a schema can say (a type, a range, a length, a key) does not.
TEST(CharacterSchema, ARealValidatorTakesEveryPrintedRecordAndRefusesWhatApplyRefuses) {
  const std::string python = SPT_SCHEMA_PYTHON;
  if (python.empty()) GTEST_SKIP() << "no jsonschema for /usr/bin/python3 (python3-jsonschema)";
  test_support::TempFolder folder;
  ASSERT_EQ(::mkdir((folder / "valid").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((folder / "invalid").c_str(), 0700), 0);
  const auto write = [&folder](const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of the statement, so each file is complete before the
    // validator starts.
    std::ofstream(folder / name, std::ios::binary) << text;
  };
  for (const char* name : {"HERO", "VETERAN", "BIGLISTS"}) {
    write(std::string("valid/") + name + ".json", recordJson(sample(name)));
  }
  // The fixed seed gives the same 100 records on every run; one more draw in randomRecord changes
  // those that follow.
  std::mt19937 random(30);
  for (int k = 0; k < 100; ++k) {
    write("valid/random" + std::to_string(k) + ".json", recordJson(randomRecord(random)));
  }

  // The name is also the file name under invalid/, so it must be unique or a later case overwrites
  // an earlier one.
  struct Case {
    std::string name;
    std::function<void(json&)> change;
  };
  // Each change breaks one rule, often by the smallest step: erase(0) leaves gridA 49 of its 50
  // rows. operator[] adds a missing key, which is how "Foo" gets in, so a misspelt member would
  // test the unknown-key rule instead of its own.
  const Case cases[] = {
      {"word-range", [](json& d) { d["Dex"] = 70000; }},
      {"word-type", [](json& d) { d["Dex"] = "8"; }},
      {"word-fraction", [](json& d) { d["scalars"][0] = 1.5; }},
      {"long-range", [](json& d) { d["Experience"] = 3000000000LL; }},
      {"count-range", [](json& d) { d["list1Count"] = 40000; }},
      {"version", [](json& d) { d["version"] = 1; }},
      {"text-type", [](json& d) { d["Name"] = 5; }},
      {"text-glyph", [](json& d) { d["Name"] = "\xe2\x82\xac"; }},
      {"text-length", [](json& d) { d["trailerText"] = std::string(32768, 'a'); }},
      {"fixed-text-length", [](json& d) { d["fixedTexts"][3] = "ABC"; }},
      {"fixed-texts-count", [](json& d) { d["fixedTexts"].erase(0); }},
      {"table-rows", [](json& d) { d["gridA"].erase(0); }},
      {"table-row-length", [](json& d) { d["gridA"][0].erase(0); }},
      {"list-row-length", [](json& d) { d["list1Values"][0].push_back(1); }},
      {"vector-length", [](json& d) { d["vector80"].erase(0); }},
      {"unknown-key", [](json& d) { d["Foo"] = 1; }},
      {"pair-key", [](json& d) { d["pairTable"][0]["third"] = 1; }},
      {"pair-range", [](json& d) { d["pairTable"][0]["first"] = 40000; }},
      {"scalars-count", [](json& d) { d["scalars"].erase(0); }},
      {"raw-hex", [](json& d) { d["scalars"][11] = "zz"; }},
      {"single-bits",
       [](json& d) {
         d["Time"] = json{{"float32", "xyz"}};
       }},
      {"single-type", [](json& d) { d["Time"] = "1.5"; }},
  };
  const CharacterRecord veteran = sample("VETERAN");
  for (const Case& c : cases) {
    // Parsed afresh for each case, so that changes do not add up.
    json document = json::parse(recordJson(veteran));
    c.change(document);
    CharacterRecord record = veteran;
    // A non-empty result is the refusal. The same text then goes to the validator, so both judge
    // one document.
    EXPECT_FALSE(applyRecordJson(document.dump(), record).empty()) << c.name << ": --apply refuses";
    write("invalid/" + c.name + ".json", document.dump());
  }

  // Joining stderr to stdout brings a Python traceback into `output`, where it fails the test and
  // is shown.
  const std::string command =
      python + " " + SPT_SOURCE_DIR + "/tests/sheetfix/validate_schema.py " + SPT_BIN_DIR +
      "/../share/sheetfix-pathtime/character.schema.json " + folder.path() + " 2>&1";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  // Reading to the end before pclose lets the script finish writing, however much it prints.
  char buffer[4096];
  while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, got);
  const int status = ::pclose(pipe);
  EXPECT_EQ(output, "");
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace sheetfix
