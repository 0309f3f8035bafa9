// Builds character files for tests from a description with named fields.
//
// This writer knows the layout on its own (it never calls the production
// writer), so a test that compares the two catches a fault in either. It
// records where each field starts, so tests can name offsets instead of
// counting bytes.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fixture {

using Bytes = std::vector<std::uint8_t>;

// Offsets inside the 312-byte scalar block.
inline constexpr int kStrAt = 0;
inline constexpr int kDexAt = 4;
inline constexpr int kConAt = 8;
inline constexpr int kRRAt = 10;
inline constexpr int kMRAt = 12;
inline constexpr int kIntAt = 14;
inline constexpr int kHitmaxAt = 16;
inline constexpr int kHitsAt = 18;
inline constexpr int kExperienceAt = 26;
inline constexpr int kPmutAt = 32;
inline constexpr int kMmutAt = 34;
inline constexpr int kTimeAt = 178;
inline constexpr int kClearedOnSaveAt = 248;
inline constexpr int kScalarBlockBytes = 312;

inline Bytes le16(int value) {
  const auto bits = static_cast<std::uint16_t>(value);
  return {static_cast<std::uint8_t>(bits & 0xFF), static_cast<std::uint8_t>(bits >> 8)};
}

inline Bytes le32(std::int64_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
          static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
}

inline Bytes leSingle(float value) { return le32(std::bit_cast<std::uint32_t>(value)); }

struct Character {
  std::int32_t version = 91094;
  std::string name;
  // Names of lists 1 to 4; each list's count is its size.
  std::array<std::vector<std::string>, 4> listNames;
  int list5Entries = 0;
  // Written in place of a list's count (lists 1..5); no entries are written
  // for a count of 0 or below.
  std::array<std::optional<std::int16_t>, 5> countField;
  // Entries 0..40, each cut or zero-padded to 6 bytes.
  std::array<std::string, 41> fixedTexts;
  // 0: every list value, table, grid and scalar is 0. Otherwise each word of
  // them gets its own value from this seed.
  std::uint16_t seed = 0;
  // With a seed, column 3 of table10x3B is still 0, as a save leaves it.
  bool table10x3BColumn3Zero = false;
  std::array<std::int16_t, 8> skippedWords{};
  // Bytes placed in the scalar block over the seeded values, by offset.
  std::map<int, Bytes> scalarBytes;
  std::string trailerText;

  // The description of what one save writes for this file: the version
  // constant, fixedTexts 36..40 copied from 35, table10x3B column 3,
  // clearedOnSave and the skipped words cleared.
  Character saved() const {
    Character copy = *this;
    copy.version = 91094;
    for (int k = 36; k <= 40; ++k) copy.fixedTexts[static_cast<std::size_t>(k)] = fixedTexts[35];
    copy.table10x3BColumn3Zero = true;
    copy.skippedWords = {};
    copy.scalarBytes[kClearedOnSaveAt] = le16(0);
    return copy;
  }
};

struct Built {
  Bytes bytes;
  std::map<std::string, std::size_t> at;  // field name -> offset of its first byte
};

class Builder {
 public:
  explicit Builder(const Character& c) : c_(c) {}

  Built build() {
    mark("version");
    put(le32(c_.version));
    mark("Name");
    string(c_.name);
    for (int list = 0; list < 4; ++list) {
      mark("list" + std::to_string(list + 1) + "Count");
      put(le16(countOf(list)));
    }
    for (int list = 0; list < 4; ++list) {
      mark("list" + std::to_string(list + 1) + "Names");
      if (countOf(list) > 0) {
        for (const auto& name : c_.listNames[static_cast<std::size_t>(list)]) string(name);
      }
    }
    mark("fixedTexts");
    for (const auto& text : c_.fixedTexts) {
      std::string six = text;
      six.resize(6, '\0');
      put(Bytes(six.begin(), six.end()));
    }
    const int valuesPerEntry[4] = {12, 12, 16, 12};
    for (int list = 0; list < 4; ++list) {
      mark("list" + std::to_string(list + 1) + "Values");
      seededWords(std::max(0, countOf(list)) * valuesPerEntry[list]);
    }
    mark("list5Count");
    put(le16(countOf(4)));
    mark("list5Values");
    seededWords(std::max(0, countOf(4)) * 15);
    region("pairTable", 41 * 2);
    region("gridA", 1000);
    region("table7x21", 147);
    region("table20x3", 60);
    region("table10x3A", 30);
    region("vector80", 80);
    region("vector40", 40);
    region("vector21A", 21);
    region("vector21B", 21);
    mark("table10x3B");
    for (int i = 1; i <= 10; ++i) {
      for (int j = 1; j <= 3; ++j) {
        const int value = nextSeeded();
        put(le16(j == 3 && c_.table10x3BColumn3Zero ? 0 : value));
      }
    }
    mark("scalars");
    const std::size_t block = built_.bytes.size();
    seededWords(kScalarBlockBytes / 2);
    for (const auto& [offset, bytes] : c_.scalarBytes) {
      std::memcpy(built_.bytes.data() + block + static_cast<std::size_t>(offset), bytes.data(),
                  bytes.size());
    }
    mark("skippedWords");
    for (auto word : c_.skippedWords) put(le16(word));
    mark("trailerText");
    string(c_.trailerText);
    region("gridB", 1000);
    region("gridC", 1000);
    mark("end");
    return built_;
  }

 private:
  int countOf(int list) const {
    if (c_.countField[static_cast<std::size_t>(list)])
      return *c_.countField[static_cast<std::size_t>(list)];
    if (list == 4) return c_.list5Entries;
    return static_cast<int>(c_.listNames[static_cast<std::size_t>(list)].size());
  }

  void mark(const std::string& field) { built_.at[field] = built_.bytes.size(); }
  void put(const Bytes& bytes) {
    built_.bytes.insert(built_.bytes.end(), bytes.begin(), bytes.end());
  }
  void string(const std::string& text) {
    put(le16(static_cast<int>(text.size())));
    put(Bytes(text.begin(), text.end()));
  }
  int nextSeeded() {
    if (c_.seed == 0) return 0;
    // A multiplicative step spreads neighbouring words far apart, so a
    // field read from a wrong offset shows.
    counter_ = counter_ * 40503u + c_.seed;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(counter_ >> 8));
  }
  void seededWords(int count) {
    for (int k = 0; k < count; ++k) put(le16(nextSeeded()));
  }
  void region(const std::string& field, int words) {
    mark(field);
    seededWords(words);
  }

  const Character& c_;
  Built built_;
  std::uint32_t counter_ = 1;
};

inline Built build(const Character& c) { return Builder(c).build(); }

}  // namespace fixture
