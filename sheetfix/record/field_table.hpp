// The record's one description: every field of a character file, in file
// order, with its JSON key, its shape, its place in the scalar block and its
// editor keyword. The binary reader, sizer and writer (character_file.cpp),
// the JSON writer and reader (json/json_writer.cpp, json/json_reader.cpp)
// and the editor's keyword table (editor/stat_commands.cpp) all walk this
// table, so a field is added or renamed here and nowhere else.
//
// To walk it:
//
//   fields::forEachField([](const auto& field) { ... });   // file order
//   fields::forEachScalar([](const auto& scalar, std::size_t position) {
//     ...                                                    // position from 1
//   });
//
// `field` is one of the descriptor types below; tell them apart with
// `if constexpr (std::is_same_v<std::remove_cvref_t<decltype(field)>, ...>)`
// or by overloading. Everything a JSON Schema needs is in the types: an
// integer's range is its C++ type's (numericLimits<T>), a list's and a
// row's length are template arguments or shapes, strings are code page 437
// glyphs of at most kLongestText bytes (FixedTextsField: exactly Text6's
// size), a single is a number or {"float32": "8 hex digits"}, and a Raw4 is
// 8 hex digits. Every descriptor is constexpr.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "sheetfix/record/character_file.hpp"

namespace sheetfix::fields {

// A string's length, and a list's count, are words.
inline constexpr std::size_t kLongestText = std::numeric_limits<std::int16_t>::max();
inline constexpr std::size_t kLongestList = std::numeric_limits<std::int16_t>::max();

// A field the stat editor sets: its keyword, and its place (from 1) in the
// editor's keyword list, which is the order the help text shows.
struct Keyword {
  std::string_view word;
  int order = 0;  // 0: no keyword
};

// The version: read as stored, written as `saved` by every save; a
// document may only give `saved`.
struct VersionField {
  std::string_view name;
  std::int32_t CharacterRecord::*member;
  std::int32_t saved;
};

// A string of code page 437 bytes with a word length before it.
struct TextField {
  std::string_view name;
  std::string CharacterRecord::*member;
  Keyword keyword{};
};

// A list's count: a word, stored before the lists it counts. A count of 0
// or below is an empty list.
struct CountField {
  std::string_view name;
  std::int16_t CharacterRecord::*member;
};

// One string per entry of the list `count` counts.
struct NamesField {
  std::string_view name;
  std::vector<std::string> CharacterRecord::*member;
  const CountField* count;
};

// N words per entry of the list `count` counts; one entry a JSON line.
template <std::size_t N>
struct RowsField {
  static constexpr std::size_t columns = N;
  std::string_view name;
  std::vector<Words<N>> CharacterRecord::*member;
  const CountField* count;
};

// N texts of six bytes. A save writes every entry after `lastKept` as a
// copy of entry `lastKept`.
template <std::size_t N>
struct FixedTextsField {
  static constexpr std::size_t entries = N;
  std::string_view name;
  std::array<Text6, N> CharacterRecord::*member;
  std::size_t lastKept;
  std::size_t perLine;  // JSON items a line
};

// N pairs of words, each a JSON object with the keys `first` and `second`.
template <std::size_t N>
struct PairsField {
  static constexpr std::size_t entries = N;
  std::string_view name;
  std::array<PairEntry, N> CharacterRecord::*member;
  std::string_view first;
  std::string_view second;
  std::size_t perLine;
};

// shape.rows x shape.columns words stored flat, row by row; one row a JSON
// line. A load sets column `clearedColumn` (from 1; 0: none) to 0.
template <std::size_t N>
struct TableField {
  std::string_view name;
  Words<N> CharacterRecord::*member;
  TableShape shape;
  std::size_t clearedColumn = 0;
};

// N words, one JSON line.
template <std::size_t N>
struct VectorField {
  static constexpr std::size_t length = N;
  std::string_view name;
  Words<N> CharacterRecord::*member;
};

// The scalar block: in JSON an array of its values (forEachScalar), then
// each named scalar again under its own name.
struct ScalarsField {
  std::string_view name;
  std::size_t perLine;
};

// Words a load skips and a save writes as 0; not in the record or in JSON.
struct SkippedField {
  std::size_t words;
};

// One value of the scalar block: a word (std::int16_t), a long
// (std::int32_t), a single (float) or four raw bytes (Raw4). An empty name
// is a value known only by its place. A save writes `saved`, if there is
// one, whatever the record holds.
template <class T>
struct ScalarField {
  using Value = T;
  std::string_view name;
  T CharacterRecord::*member;
  Keyword keyword{};
  std::optional<T> saved{};
};

// N unnamed words of the scalar block, one after another.
template <std::size_t N>
struct ScalarRun {
  static constexpr std::size_t length = N;
  Words<N> CharacterRecord::*member;
};

// The range of an integer field's values.
template <class T>
using numericLimits = std::numeric_limits<T>;

namespace detail {

template <class T>
constexpr ScalarField<T> scalar(std::string_view name, T CharacterRecord::*member,
                                Keyword keyword = {},
                                std::optional<std::type_identity_t<T>> saved = {}) {
  return {name, member, keyword, saved};
}
constexpr ScalarField<std::int16_t> unnamed(std::int16_t CharacterRecord::*member) {
  return {{}, member};
}
constexpr ScalarField<Raw4> unnamed(Raw4 CharacterRecord::*member) { return {{}, member}; }
template <std::size_t N>
constexpr ScalarRun<N> run(Words<N> CharacterRecord::*member) {
  return {member};
}
template <std::size_t N>
constexpr TableField<N> table(std::string_view name, Words<N> CharacterRecord::*member,
                              TableShape shape, std::size_t clearedColumn = 0) {
  return {name, member, shape, clearedColumn};
}
template <std::size_t N>
constexpr VectorField<N> vector(std::string_view name, Words<N> CharacterRecord::*member) {
  return {name, member};
}
template <std::size_t N>
constexpr RowsField<N> rows(std::string_view name, std::vector<Words<N>> CharacterRecord::*member,
                            const CountField& count) {
  return {name, member, &count};
}
template <std::size_t N>
constexpr FixedTextsField<N> fixedTexts(std::string_view name,
                                        std::array<Text6, N> CharacterRecord::*member,
                                        std::size_t lastKept, std::size_t perLine) {
  return {name, member, lastKept, perLine};
}
template <std::size_t N>
constexpr PairsField<N> pairs(std::string_view name,
                              std::array<PairEntry, N> CharacterRecord::*member,
                              std::string_view first, std::string_view second,
                              std::size_t perLine) {
  return {name, member, first, second, perLine};
}

using R = CharacterRecord;
using std::int16_t;

inline constexpr CountField kList1Count{"list1Count", &R::list1Count};
inline constexpr CountField kList2Count{"list2Count", &R::list2Count};
inline constexpr CountField kList3Count{"list3Count", &R::list3Count};
inline constexpr CountField kList4Count{"list4Count", &R::list4Count};
inline constexpr CountField kList5Count{"list5Count", &R::list5Count};

// The scalar block (312 bytes), position 1 first.
inline constexpr auto kScalars = std::tuple{
    scalar("Str", &R::Str, {"STR", 2}),
    unnamed(&R::scalar2),
    scalar("Dex", &R::Dex, {"DEX", 3}),
    unnamed(&R::scalar4),
    scalar("Con", &R::Con, {"CON", 4}),
    scalar("RR", &R::RR, {"RR", 5}),
    scalar("MR", &R::MR, {"MR", 6}),
    scalar("Int", &R::Int, {"INT", 7}),
    scalar("Hitmax", &R::Hitmax, {"HITM", 9}),
    scalar("Hits", &R::Hits, {"HITS", 8}),
    unnamed(&R::scalar11),
    unnamed(&R::scalar12),
    scalar("Experience", &R::Experience, {"EXPE", 10}),
    unnamed(&R::scalar14),
    scalar("Pmut", &R::Pmut, {"PMUT", 11}),
    scalar("Mmut", &R::Mmut, {"MMUT", 12}),
    run(&R::scalars17to32),
    unnamed(&R::scalar33),
    run(&R::scalars34to86),
    scalar("Time", &R::Time, {"TIME", 13}),
    run(&R::scalars88to108),
    unnamed(&R::scalar109),
    run(&R::scalars110to119),
    scalar("clearedOnSave", &R::clearedOnSave, {}, int16_t{0}),
    run(&R::scalars121to124),
    unnamed(&R::scalar125),
    run(&R::scalars126to141),
    unnamed(&R::scalar142),
    run(&R::scalars143to149),
};

// Every field, in file order.
inline constexpr auto kFields = std::tuple{
    VersionField{"version", &R::version, kVersion},
    TextField{"Name", &R::Name, {"NAME", 1}},
    kList1Count,
    kList2Count,
    kList3Count,
    kList4Count,
    NamesField{"list1Names", &R::list1Names, &kList1Count},
    NamesField{"list2Names", &R::list2Names, &kList2Count},
    NamesField{"list3Names", &R::list3Names, &kList3Count},
    NamesField{"list4Names", &R::list4Names, &kList4Count},
    fixedTexts("fixedTexts", &R::fixedTexts, kLastKeptFixedText, 8),
    rows("list1Values", &R::list1Values, kList1Count),
    rows("list2Values", &R::list2Values, kList2Count),
    rows("list3Values", &R::list3Values, kList3Count),
    rows("list4Values", &R::list4Values, kList4Count),
    kList5Count,
    rows("list5Values", &R::list5Values, kList5Count),
    pairs("pairTable", &R::pairTable, "first", "second", 4),
    table("gridA", &R::gridA, kGridShape),
    table("table7x21", &R::table7x21, kTable7x21Shape),
    table("table20x3", &R::table20x3, kTable20x3Shape),
    table("table10x3A", &R::table10x3A, kTable10x3Shape),
    vector("vector80", &R::vector80),
    vector("vector40", &R::vector40),
    vector("vector21A", &R::vector21A),
    vector("vector21B", &R::vector21B),
    table("table10x3B", &R::table10x3B, kTable10x3Shape, kTable10x3BClearedColumn),
    ScalarsField{"scalars", 10},
    SkippedField{kSkippedWords},
    TextField{"trailerText", &R::trailerText},
    table("gridB", &R::gridB, kGridShape),
    table("gridC", &R::gridC, kGridShape),
};

template <class T>
struct Width : std::integral_constant<std::size_t, 1> {};
template <std::size_t N>
struct Width<ScalarRun<N>> : std::integral_constant<std::size_t, N> {};

// Each table's shape covers its words exactly.
template <class T>
constexpr bool fits(const T&) {
  return true;
}
template <std::size_t N>
constexpr bool fits(const TableField<N>& table) {
  return table.shape.cells() == N && table.clearedColumn <= table.shape.columns;
}
static_assert(std::apply([](const auto&... field) { return (fits(field) && ...); }, kFields));

}  // namespace detail

// Calls visit(field) for every field in file order.
template <class Visit>
constexpr void forEachField(Visit&& visit) {
  std::apply([&visit](const auto&... field) { (visit(field), ...); }, detail::kFields);
}

// Calls visit(scalar, position) for each entry of the scalar block, in
// order; `position` (from 1) is the entry's first value's place in the
// block, as the JSON "scalars" array counts.
template <class Visit>
constexpr void forEachScalar(Visit&& visit) {
  std::apply(
      [&visit](const auto&... scalar) {
        std::size_t position = 1;
        ((visit(scalar, position),
          position += detail::Width<std::remove_cvref_t<decltype(scalar)>>::value),
         ...);
      },
      detail::kScalars);
}

// The number of fields the stat editor sets.
inline constexpr std::size_t kKeywords = [] {
  std::size_t count = 0;
  const auto add = [&count](const Keyword& keyword) { count += keyword.order > 0 ? 1 : 0; };
  forEachField([&add]<class Field>(const Field& field) {
    if constexpr (requires { field.keyword; }) add(field.keyword);
  });
  forEachScalar([&add]<class Scalar>(const Scalar& scalar, std::size_t) {
    if constexpr (requires { scalar.keyword; }) add(scalar.keyword);
  });
  return count;
}();

// The number of values in the scalar block.
inline constexpr std::size_t kScalarValues = [] {
  std::size_t count = 0;
  forEachScalar([&count](const auto& scalar, std::size_t) {
    count += detail::Width<std::remove_cvref_t<decltype(scalar)>>::value;
  });
  return count;
}();

namespace detail {

// The walk reads each count before the lists it counts, and no two fields
// or named scalars share a JSON key.
constexpr bool countsComeFirst() {
  bool ok = true;
  std::array<const CountField*, 8> read{};
  std::size_t counts = 0;
  forEachField([&]<class Field>(const Field& field) {
    if constexpr (std::is_same_v<Field, CountField>) {
      read.at(counts++) = &field;
    } else if constexpr (requires { field.count; }) {
      bool seen = false;
      for (std::size_t k = 0; k < counts; ++k)
        seen = seen || read[k]->member == field.count->member;
      ok = ok && seen;
    }
  });
  return ok;
}
static_assert(countsComeFirst());

constexpr bool keysDiffer() {
  std::array<std::string_view, 64> keys{};
  std::size_t count = 0;
  forEachField([&]<class Field>(const Field& field) {
    if constexpr (requires { field.name; }) keys.at(count++) = field.name;
  });
  forEachScalar([&](const auto& scalar, std::size_t) {
    if constexpr (requires { scalar.name; }) {
      if (!scalar.name.empty()) keys.at(count++) = scalar.name;
    }
  });
  for (std::size_t a = 0; a < count; ++a) {
    for (std::size_t b = a + 1; b < count; ++b) {
      if (keys[a] == keys[b]) return false;
    }
  }
  return true;
}
static_assert(keysDiffer());

// The scalar block is 312 bytes.
constexpr std::size_t scalarBytes() {
  std::size_t bytes = 0;
  forEachScalar([&bytes]<class Scalar>(const Scalar&, std::size_t) {
    if constexpr (requires { Scalar::length; }) {
      bytes += 2 * Scalar::length;
    } else {
      bytes += sizeof(typename Scalar::Value);
    }
  });
  return bytes;
}
static_assert(scalarBytes() == 312);

}  // namespace detail

}  // namespace sheetfix::fields
