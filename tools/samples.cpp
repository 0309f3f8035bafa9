/*
 * Turns a line-based description of sample characters into filled records, in one pass. Each line
 * is trimmed, then skipped, taken as the start of a section, or split into a key and a value that
 * go into the newest record. Constant tables map most keys to record members; list lines grow
 * vectors whose sizes become the stored counts when the section ends. One parser object holds the
 * line number, the section names seen and the fields given in the current section. The first line
 * that does not fit throws, so no partial result is returned.
 */
#include "tools/samples.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <type_traits>
#include <utility>

#include "sheetfix/record/single_text.hpp"

namespace tools {
namespace {

// A text in single quotes, for messages. Built by appending: GCC 12 warns
// falsely (-Wrestrict) about a literal added to a temporary string.
std::string quoted(std::string_view text) {
  std::string out = "'";
  out.append(text);
  out += '\'';
  return out;
}

using sheetfix::CharacterRecord;

// Dropping '\r' makes lines that end in CRLF parse like plain ones. The result is a view into
// `text`, empty if there are only blanks.
std::string_view trim(std::string_view text) {
  const std::size_t begin = text.find_first_not_of(" \t\r");
  if (begin == std::string_view::npos) return {};
  const std::size_t end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

// Runs of blanks count as one separator, so no word is empty. The words are views into `text`.
std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> result;
  std::size_t at = 0;
  while (true) {
    at = text.find_first_not_of(" \t", at);
    if (at == std::string_view::npos) break;
    const std::size_t end = std::min(text.find_first_of(" \t", at), text.size());
    result.push_back(text.substr(at, end - at));
    at = end;
  }
  return result;
}

// A two-index table, or a vector when jLow > jHigh. `cell` gives the word
// at flat position k in file order.
struct TableField {
  std::string_view name;
  int iLow, iHigh, jLow, jHigh;
  // A plain function pointer, which the lambdas in kTables convert to because they capture
  // nothing. k must be below size().
  std::int16_t& (*cell)(CharacterRecord&, std::size_t);

  bool twoIndex() const { return jLow <= jHigh; }
  // Counts 16-bit words: pairTable has 41 rows of 2, so 82; a vector counts as one column wide, so
  // vector21A has 21.
  std::size_t size() const {
    const int columns = twoIndex() ? jHigh - jLow + 1 : 1;
    return static_cast<std::size_t>((iHigh - iLow + 1) * columns);
  }
};

// A last pair of 1, 0 marks a vector. Each range must match the member its lambda reaches, since
// positions are computed from these numbers alone.
const std::array<TableField, 12> kTables = {{
    {"pairTable", 0, 40, 1, 2,
     [](CharacterRecord& r, std::size_t k) -> std::int16_t& {
       // Each pair takes two positions: k = 4 is pairTable[2].first, k = 5 is pairTable[2].second.
       return k % 2 == 0 ? r.pairTable[k / 2].first : r.pairTable[k / 2].second;
     }},
    {"gridA", 2, 51, 2, 21,
     [](CharacterRecord& r, std::size_t k) -> std::int16_t& { return r.gridA[k]; }},
    {"table7x21", 0, 6, -10, 10,
     [](CharacterRecord& r, std::size_t k) -> std::int16_t& { return r.table7x21[k]; }},
    {"table20x3", 1, 20, 1, 3,
     [](CharacterRecord& r, std::size_t k) -> std::int16_t& { return r.table20x3[k]; }},
    {"table10x3A", 1, 10, 1, 3,
     [](CharacterRecord& r, std::size_t k) -> std::int16_t& { return r.table10x3A[k]; }},
    {"vector80", 1, 80, 1, 0,
     [](CharacterRecord& r, std::size_t k) -> std::int16_t& { return r.vector80[k]; }},
    {"vector40", 1, 40, 1, 0,
     [](CharacterRecord& r, std::size_t k) -> std::int16_t& { return r.vector40[k]; }},
    {"vector21A", -10, 10, 1, 0,
     [](CharacterRecord& r, std::size_t k) -> std::int16_t& { return r.vector21A[k]; }},
    {"vector21B", -10, 10, 1, 0,
     [](CharacterRecord& r, std::size_t k) -> std::int16_t& { return r.vector21B[k]; }},
    {"table10x3B", 1, 10, 1, 3,
     [](CharacterRecord& r, std::size_t k) -> std::int16_t& { return r.table10x3B[k]; }},
    {"gridB", 2, 51, 2, 21,
     [](CharacterRecord& r, std::size_t k) -> std::int16_t& { return r.gridB[k]; }},
    {"gridC", 2, 51, 2, 21,
     [](CharacterRecord& r, std::size_t k) -> std::int16_t& { return r.gridC[k]; }},
}};

// Ties a key to a member through a pointer to member, so one loop in setField serves every row of
// kWordStats.
struct WordStat {
  std::string_view name;
  std::int16_t CharacterRecord::*field;
};

const std::array<WordStat, 11> kWordStats = {{
    {"Str", &CharacterRecord::Str},
    {"Dex", &CharacterRecord::Dex},
    {"Con", &CharacterRecord::Con},
    {"RR", &CharacterRecord::RR},
    {"MR", &CharacterRecord::MR},
    {"Int", &CharacterRecord::Int},
    {"Hitmax", &CharacterRecord::Hitmax},
    {"Hits", &CharacterRecord::Hits},
    {"Pmut", &CharacterRecord::Pmut},
    {"Mmut", &CharacterRecord::Mmut},
    {"clearedOnSave", &CharacterRecord::clearedOnSave},
}};

constexpr std::size_t kMaxString = 32767;
// finishSection stores list sizes in int16_t counts, so no list may grow past this.
constexpr int kMaxCount = 32767;
constexpr std::size_t kGivenFixedTexts = 36;  // 0..35; a save copies 35 over 36..40

// Calls `visit` with every unnamed value of the scalar block in block
// order: an int16_t& for a word, a Raw4& for a 4-byte value.
template <typename Visit>
void forEachUnnamedScalar(CharacterRecord& r, Visit&& visit) {
  // The order fixes the values: 'pattern S' counts positions across these calls, so moving one
  // shifts the values of its neighbours.
  visit(r.scalar2);
  visit(r.scalar4);
  visit(r.scalar11);
  visit(r.scalar12);
  visit(r.scalar14);
  for (auto& word : r.scalars17to32) visit(word);
  visit(r.scalar33);
  for (auto& word : r.scalars34to86) visit(word);
  for (auto& word : r.scalars88to108) visit(word);
  visit(r.scalar109);
  for (auto& word : r.scalars110to119) visit(word);
  for (auto& word : r.scalars121to124) visit(word);
  visit(r.scalar125);
  for (auto& word : r.scalars126to141) visit(word);
  visit(r.scalar142);
  for (auto& word : r.scalars143to149) visit(word);
}

class Parser {
 public:
  explicit Parser(std::string_view source) : source_(source) {}

  std::vector<Sample> parse(std::string_view text) {
    std::size_t at = 0;
    // With `<=`, the text after a final newline counts as one more, empty line. For "a\nb" `at` is
    // 0, then 2, then 4, which ends the loop.
    while (at <= text.size()) {
      ++line_;
      const std::size_t end = std::min(text.find('\n', at), text.size());
      parseLine(trim(text.substr(at, end - at)));
      at = end + 1;
    }
    // The last section has no following [NAME] line to close it, so its counts are set here.
    finishSection();
    return std::move(samples_);
  }

 private:
  [[noreturn]] void fail(const std::string& message) const {
    throw SampleError(std::string(source_) + ":" + std::to_string(line_) + ": " + message);
  }

  void parseLine(std::string_view line) {
    if (line.empty() || line.front() == '#') return;
    if (line.front() == '[') {
      startSection(line);
      return;
    }
    // Only the first '=' splits the line: 'gridA = cells 2,2=5' keeps 'cells 2,2=5' whole for
    // setTable.
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos)
      fail("expected 'Field = value', '[NAME]' or a '#' comment");
    const std::string_view key = trim(line.substr(0, equals));
    const std::string_view value = trim(line.substr(equals + 1));
    if (samples_.empty()) fail(quoted(key) + " before the first [NAME] line");
    setField(key, value);
  }

  void startSection(std::string_view line) {
    // A lone '[' fails here too, so the line has at least two characters and size() - 2 cannot
    // wrap.
    if (line.back() != ']') fail("a section line is '[NAME]'");
    const std::string_view name = trim(line.substr(1, line.size() - 2));
    if (name.empty()) fail("a section needs a name");
    for (char c : name) {
      const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                         (c >= '0' && c <= '9') || c == '_' || c == '-';
      if (!plain) fail("a section name is letters, digits, '_' and '-': it becomes a file name");
    }
    if (!names_.insert(std::string(name)).second)
      fail(std::string("[").append(name) + "] is described twice");
    // Must run before the push, because it works on samples_.back(). Clearing given_ then lets the
    // new character use every field again.
    finishSection();
    given_.clear();
    samples_.push_back({std::string(name), {}});
    samples_.back().record.version = sheetfix::kVersion;
  }

  // Sets each count to its list's size. The casts lose nothing, because the add methods stop at
  // 32767 entries.
  void finishSection() {
    if (samples_.empty()) return;
    CharacterRecord& r = samples_.back().record;
    r.list1Count = static_cast<std::int16_t>(r.list1Values.size());
    r.list2Count = static_cast<std::int16_t>(r.list2Values.size());
    r.list3Count = static_cast<std::int16_t>(r.list3Values.size());
    r.list4Count = static_cast<std::int16_t>(r.list4Values.size());
    r.list5Count = static_cast<std::int16_t>(r.list5Values.size());
  }

  // A field that holds one value may be given once per character.
  void once(std::string_view key) {
    if (!given_.insert(std::string(key)).second) fail(quoted(key) + " is given twice");
  }

  // The first matching kind of field wins. Tables and lists do not go through once(): repeated
  // table lines write to the same table, and repeated list lines append.
  void setField(std::string_view key, std::string_view value) {
    CharacterRecord& r = samples_.back().record;
    if (key == "Name" || key == "trailerText") {
      once(key);
      if (value.size() > kMaxString) fail("a text holds at most 32767 bytes");
      (key == "Name" ? r.Name : r.trailerText) = std::string(value);
      return;
    }
    for (const WordStat& stat : kWordStats) {
      if (key == stat.name) {
        once(key);
        r.*stat.field = static_cast<std::int16_t>(number(value, -32768, 32767));
        return;
      }
    }
    if (key == "Experience") {
      once(key);
      r.Experience =
          static_cast<std::int32_t>(number(value, std::numeric_limits<std::int32_t>::min(),
                                           std::numeric_limits<std::int32_t>::max()));
      return;
    }
    if (key == "Time") {
      once(key);
      r.Time = single(value);
      return;
    }
    if (key == "fixedTexts") {
      once(key);
      setFixedTexts(r, value);
      return;
    }
    if (key == "unnamedScalars") {
      once(key);
      const int seed = patternSeed(value);
      // One counter runs through the whole block. A word uses one position and a Raw4 four, one
      // for each byte.
      std::size_t k = 0;
      forEachUnnamedScalar(r, [&](auto& slot) {
        // decltype(slot) is a reference type, which would never equal Raw4, so the reference is
        // stripped first.
        if constexpr (std::is_same_v<std::remove_reference_t<decltype(slot)>, sheetfix::Raw4>) {
          for (auto& byte : slot) byte = static_cast<std::uint8_t>(patternValue(seed, k++));
        } else {
          slot = patternValue(seed, k++);
        }
      });
      return;
    }
    for (const TableField& table : kTables) {
      if (key == table.name) {
        setTable(r, table, value);
        return;
      }
    }
    if (addListEntry(r, key, value)) return;
    fail("unknown field " + quoted(key));
  }

  // The whole text must be used up: '12x', '+5' and an empty text all fail. Working in 64 bits
  // lets values too big for the field be refused instead of wrapped.
  std::int64_t number(std::string_view text, std::int64_t low, std::int64_t high) const {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || value < low || value > high) {
      fail(quoted(text) + " is not a whole number from " + std::to_string(low) + " to " +
           std::to_string(high));
    }
    return value;
  }

  float single(std::string_view text) const {
    float value = 0.0f;
    const char* end = text.data() + text.size();
    const auto [stop, error] = sheetfix::singleFromChars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value)) {
      fail(quoted(text) + " is not a number");
    }
    return value;
  }

  int patternSeed(std::string_view value) const {
    const std::vector<std::string_view> parts = words(value);
    if (parts.size() != 2 || parts[0] != "pattern") fail("expected 'pattern S'");
    return static_cast<int>(number(parts[1], 0, 10000));
  }

  void setFixedTexts(CharacterRecord& r, std::string_view value) {
    const std::vector<std::string_view> texts = words(value);
    if (texts.size() > kGivenFixedTexts) {
      fail("at most 36 fixed texts (entries 0 to 35); a save writes 36 to 40 as copies of 35");
    }
    for (std::size_t k = 0; k < texts.size(); ++k) {
      if (texts[k].size() > 6) fail(quoted(texts[k]) + " is longer than 6 bytes");
      sheetfix::Text6& entry = r.fixedTexts[k];
      entry.fill(static_cast<std::uint8_t>(' '));
      for (std::size_t b = 0; b < texts[k].size(); ++b)
        entry[b] = static_cast<std::uint8_t>(texts[k][b]);
    }
    // Written as a save would write them, so the file is what a save leaves.
    for (std::size_t k = kGivenFixedTexts; k < r.fixedTexts.size(); ++k)
      r.fixedTexts[k] = r.fixedTexts[35];
  }

  // "pattern S", or "cells i,j=v ..." (a vector: "cells i=v ...").
  void setTable(CharacterRecord& r, const TableField& table, std::string_view value) {
    const std::vector<std::string_view> parts = words(value);
    if (parts.size() == 2 && parts[0] == "pattern") {
      const int seed = patternSeed(value);
      // Fills the whole table, while 'cells' changes just the positions it names. Cells meant to
      // adjust a pattern must therefore come after it.
      for (std::size_t k = 0; k < table.size(); ++k) table.cell(r, k) = patternValue(seed, k);
      return;
    }
    if (parts.size() < 2 || parts[0] != "cells") {
      fail(std::string(table.name) + " takes 'pattern S' or 'cells " +
           (table.twoIndex() ? "i,j=v" : "i=v") + " ...'");
    }
    for (std::size_t p = 1; p < parts.size(); ++p) {
      const std::string_view cell = parts[p];
      const std::size_t equals = cell.find('=');
      if (equals == std::string_view::npos) fail(quoted(cell) + " is not 'index=value'");
      const std::string_view index = cell.substr(0, equals);
      const auto v = static_cast<std::int16_t>(number(cell.substr(equals + 1), -32768, 32767));
      std::size_t k = 0;
      if (table.twoIndex()) {
        const std::size_t comma = index.find(',');
        if (comma == std::string_view::npos) fail(std::string(table.name) + " cells are 'i,j=v'");
        const auto i = number(index.substr(0, comma), table.iLow, table.iHigh);
        const auto j = number(index.substr(comma + 1), table.jLow, table.jHigh);
        // Row by row, with the j range as row length: in table7x21 the index '2,-9' is (2 - 0) *
        // 21 + (-9 + 10) = 43. number() has already refused indices out of range, so k stays below
        // size().
        k = static_cast<std::size_t>((i - table.iLow) * (table.jHigh - table.jLow + 1) +
                                     (j - table.jLow));
      } else {
        k = static_cast<std::size_t>(number(index, table.iLow, table.iHigh) - table.iLow);
      }
      table.cell(r, k) = v;
    }
  }

  // Adds a name and a row of values together, so both vectors grow alike; finishSection counts
  // only the values.
  template <typename Names, std::size_t N>
  void addNamed(Names& names, std::vector<sheetfix::Words<N>>& values, std::string_view key,
                bool series, std::string_view value) {
    if (series) {
      const std::size_t space = std::min(value.find(' '), value.size());
      const std::string_view prefix = trim(value.substr(space));
      // The upper bound is the room left in the list. For a full list it is 0, below the lower
      // bound of 1, so every count is refused.
      const auto count =
          number(value.substr(0, space), 1, kMaxCount - static_cast<int>(values.size()));
      if (prefix.empty()) fail(std::string(key) + " series needs a name after the count");
      for (std::int64_t n = 0; n < count; ++n) {
        // Numbering goes on from the entries already there: '2 Item' in a list of 3 adds 'Item 4'
        // and 'Item 5', with rows that start at 401 and 501.
        const std::size_t entry = values.size() + 1;
        names.push_back(std::string(prefix) + " " + std::to_string(entry));
        values.push_back(seriesValues<N>(entry));
      }
      return;
    }
    if (values.size() >= static_cast<std::size_t>(kMaxCount))
      fail("a list holds at most 32767 entries");
    // The last colon splits, so a name may hold others: 'a:b: 1 2' is 'a:b' with 1 and 2. Without
    // a colon the whole text is the name and the row stays 0.
    const std::size_t colon = value.rfind(':');
    const std::string_view name = trim(value.substr(0, colon));
    if (name.size() > kMaxString) fail("a text holds at most 32767 bytes");
    sheetfix::Words<N> row{};
    if (colon != std::string_view::npos) row = valueRow<N>(value.substr(colon + 1));
    names.push_back(std::string(name));
    values.push_back(row);
  }

  template <std::size_t N>
  void addUnnamed(std::vector<sheetfix::Words<N>>& values, bool series, std::string_view value) {
    if (series) {
      const auto count = number(value, 1, kMaxCount - static_cast<int>(values.size()));
      for (std::int64_t n = 0; n < count; ++n) values.push_back(seriesValues<N>(values.size() + 1));
      return;
    }
    if (values.size() >= static_cast<std::size_t>(kMaxCount))
      fail("a list holds at most 32767 entries");
    values.push_back(valueRow<N>(value));
  }

  // Returns false for a key that is no list, so setField can report it. 'list2 series' becomes
  // 'list2' with `series` set.
  bool addListEntry(CharacterRecord& r, std::string_view key, std::string_view value) {
    constexpr std::string_view kSeries = " series";
    const bool series =
        key.size() > kSeries.size() && key.substr(key.size() - kSeries.size()) == kSeries;
    const std::string_view list = series ? trim(key.substr(0, key.size() - kSeries.size())) : key;
    if (list == "list1")
      addNamed(r.list1Names, r.list1Values, list, series, value);
    else if (list == "list2")
      addNamed(r.list2Names, r.list2Values, list, series, value);
    else if (list == "list3")
      addNamed(r.list3Names, r.list3Values, list, series, value);
    else if (list == "list4")
      addNamed(r.list4Names, r.list4Values, list, series, value);
    else if (list == "list5")
      addUnnamed(r.list5Values, series, value);
    else
      return false;
    return true;
  }

  // Up to N words; the rest of the row is 0.
  template <std::size_t N>
  sheetfix::Words<N> valueRow(std::string_view text) const {
    const std::vector<std::string_view> parts = words(text);
    if (parts.size() > N) fail("at most " + std::to_string(N) + " values in an entry of this list");
    sheetfix::Words<N> row{};
    for (std::size_t j = 0; j < parts.size(); ++j)
      row[j] = static_cast<std::int16_t>(number(parts[j], -32768, 32767));
    return row;
  }

  // Value j (from 1) of entry n is 100 n + j, wrapped below 32768.
  template <std::size_t N>
  static sheetfix::Words<N> seriesValues(std::size_t n) {
    // j starts at 0 here, hence the + 1: entry 3 begins 301, 302. The remainder keeps the cast in
    // range: entry 328 begins at 32801 % 32768 = 33.
    sheetfix::Words<N> row{};
    for (std::size_t j = 0; j < N; ++j)
      row[j] = static_cast<std::int16_t>((100 * n + j + 1) % 32768);
    return row;
  }

  std::string_view source_;
  int line_ = 0;
  std::vector<Sample> samples_;
  std::set<std::string> names_;
  std::set<std::string> given_;
};

}  // namespace

std::int16_t patternValue(int seed, std::size_t k) {
  // Seed 3 and k = 5 give 111 + 55 = 166, which leaves 65. A seed must not be negative, as it
  // becomes a std::size_t first.
  return static_cast<std::int16_t>((37 * static_cast<std::size_t>(seed) + 11 * k) % 101);
}

std::vector<Sample> parseSamples(std::string_view text, std::string_view source) {
  return Parser(source).parse(text);
}

}  // namespace tools
