// Any document applied to a fixed record: either a refusal with at least
// one problem and the record untouched, or a record that saves, loads back
// as the same bytes, and prints as JSON that applies back to the same save.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "sheetfix/json/json_reader.hpp"
#include "sheetfix/json/json_writer.hpp"
#include "sheetfix/record/character_file.hpp"

namespace {

// Lists at and over their capacity, strings with zeros and glyphs, and a
// NaN with a payload.
sheetfix::CharacterRecord fixedRecord() {
  sheetfix::CharacterRecord r;
  r.version = sheetfix::kVersion;
  r.Name = std::string("Ra\0\x01\xdb", 5);
  r.list1Count = 2;
  r.list1Names = {"Axe", std::string("\0\0", 2)};
  r.list1Values = {{1, 2, 3}, {-4, 5, 6}};
  r.list4Count = 11;
  r.list4Names.assign(11, "x");
  r.list4Values.resize(11);
  r.list5Count = -3;
  r.fixedTexts[0] = {'a', 0, 'b', 0xFF, 1, 2};
  r.gridA[999] = -1;
  r.Str = 12;
  r.Experience = -123456;
  r.Time = 1234.5678f;
  r.scalar12 = {0xDE, 0xAD, 0xBE, 0xEF};
  r.trailerText = "end";
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const sheetfix::CharacterRecord original = fixedRecord();
  static const std::vector<std::uint8_t> originalBytes = sheetfix::writeCharacter(original);
  const std::string_view document(reinterpret_cast<const char*>(data), size);
  sheetfix::CharacterRecord record = original;
  const std::vector<std::string> problems = sheetfix::applyRecordJson(document, record);
  const std::vector<std::uint8_t> written = sheetfix::writeCharacter(record);
  if (!problems.empty()) {
    for (const std::string& problem : problems) {
      if (problem.empty()) std::abort();
    }
    if (written != originalBytes) std::abort();
    return 0;
  }
  const sheetfix::CharacterRecord loaded = sheetfix::readCharacter(written);
  if (sheetfix::writeCharacter(loaded) != written) std::abort();
  sheetfix::CharacterRecord again = original;
  if (!sheetfix::applyRecordJson(sheetfix::recordJson(loaded), again).empty()) std::abort();
  if (sheetfix::writeCharacter(again) != written) std::abort();
  return 0;
}
