// The character file (".vok") and the record it loads into.
//
// The file is a plain run of little-endian fields with no tags, no padding
// and no checksum; its length follows from the string lengths and list
// counts inside it. The reader and the writer are one walk of the field
// table (field_table.hpp), run in two directions, so their orders cannot
// drift apart. docs/character-file.md gives the byte grammar.
//
// Nothing here touches a terminal or the file system: the reader takes the
// file's bytes, the writer returns them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sheetfix {

inline constexpr std::int32_t kVersion = 91094;  // D6 63 01 00

// NAME, as typed at the prompt or given on the command line, names the file
// NAME.vok: the suffix is added to its bytes, whatever their encoding.
inline constexpr std::string_view kFileSuffix = ".vok";
std::string characterFileName(std::string_view name);
// NAME of a command line's operand: the operand with one trailing ".vok"
// dropped, so that "HERO" and "HERO.vok" name the same file.
std::string_view nameOfOperand(std::string_view operand);

// Most entries each list is meant to hold. A file may carry more: the lists
// grow, so such a file loads and saves like any other.
inline constexpr int kList1Capacity = 21;
inline constexpr int kList2Capacity = 10;
inline constexpr int kList3Capacity = 30;
inline constexpr int kList4Capacity = 10;
inline constexpr int kList5Capacity = 50;

inline constexpr int kFixedTexts = 41;         // entries 0..40
inline constexpr int kLastKeptFixedText = 35;  // a save copies it over 36..40
inline constexpr std::size_t kSkippedWords = 8;

// The smallest file: empty strings and every count 0.
inline constexpr std::size_t kMinimalFileSize = 7614;

// Four bytes the editor never interprets.
using Raw4 = std::array<std::uint8_t, 4>;
// Six bytes with no length field.
using Text6 = std::array<std::uint8_t, 6>;
template <std::size_t N>
using Words = std::array<std::int16_t, N>;

struct PairEntry {
  std::int16_t first = 0;
  std::int16_t second = 0;
  friend bool operator==(const PairEntry&, const PairEntry&) = default;
};

// Two-index tables are stored flat in file order: the first index is the
// outer loop, a row. gridA(i, j) for i 2..51, j 2..21 is
// gridA[(i - 2) * 20 + (j - 2)].
struct TableShape {
  std::size_t rows = 0;
  std::size_t columns = 0;
  constexpr std::size_t cells() const { return rows * columns; }
};
inline constexpr TableShape kGridShape{50, 20};      // gridA, gridB, gridC: i 2..51, j 2..21
inline constexpr TableShape kTable7x21Shape{7, 21};  // i 0..6, j -10..10
inline constexpr TableShape kTable20x3Shape{20, 3};  // i 1..20
inline constexpr TableShape kTable10x3Shape{10, 3};  // table10x3A and B: i 1..10, j 1..3
inline constexpr std::size_t kGridCells = kGridShape.cells();
// The column of table10x3B that every load clears.
inline constexpr std::size_t kTable10x3BClearedColumn = 3;

// Every field of a character file, in file order.
//
// Invariant (kept by readCharacter, REQUIRED by writeCharacter): each list
// holds max(count, 0) entries, and listNNames and listNValues have the same
// size; no string is longer than 32767 bytes. A count of 0 or below is an
// empty list; the count itself is kept as read and written back unchanged.
struct CharacterRecord {
  std::int32_t version = 0;  // as read; a save always writes kVersion
  std::string Name;

  std::int16_t list1Count = 0;
  std::int16_t list2Count = 0;
  std::int16_t list3Count = 0;
  std::int16_t list4Count = 0;
  std::vector<std::string> list1Names;
  std::vector<std::string> list2Names;
  std::vector<std::string> list3Names;
  std::vector<std::string> list4Names;
  std::array<Text6, kFixedTexts> fixedTexts{};
  std::vector<Words<12>> list1Values;
  std::vector<Words<12>> list2Values;
  std::vector<Words<16>> list3Values;
  std::vector<Words<12>> list4Values;
  std::int16_t list5Count = 0;
  std::vector<Words<15>> list5Values;  // list 5 has no names

  std::array<PairEntry, kFixedTexts> pairTable{};
  Words<kGridCells> gridA{};
  Words<kTable7x21Shape.cells()> table7x21{};
  Words<kTable20x3Shape.cells()> table20x3{};
  Words<kTable10x3Shape.cells()> table10x3A{};
  Words<80> vector80{};
  Words<40> vector40{};
  Words<21> vector21A{};  // k -10..10
  Words<21> vector21B{};
  Words<kTable10x3Shape.cells()> table10x3B{};  // column 3 is cleared by every load

  // The scalar block (312 bytes), named where the sheet and the editor use a
  // value; the unnamed values are carried through as stored.
  std::int16_t Str = 0;
  std::int16_t scalar2 = 0;
  std::int16_t Dex = 0;
  std::int16_t scalar4 = 0;
  std::int16_t Con = 0;
  std::int16_t RR = 0;
  std::int16_t MR = 0;
  std::int16_t Int = 0;
  std::int16_t Hitmax = 0;
  std::int16_t Hits = 0;
  std::int16_t scalar11 = 0;
  Raw4 scalar12{};
  std::int32_t Experience = 0;
  std::int16_t scalar14 = 0;
  std::int16_t Pmut = 0;
  std::int16_t Mmut = 0;
  Words<16> scalars17to32{};
  Raw4 scalar33{};
  Words<53> scalars34to86{};
  float Time = 0.0f;
  Words<21> scalars88to108{};
  Raw4 scalar109{};
  Words<10> scalars110to119{};
  std::int16_t clearedOnSave = 0;  // every save writes it as 0
  Words<4> scalars121to124{};
  Raw4 scalar125{};
  Words<16> scalars126to141{};
  Raw4 scalar142{};
  Words<7> scalars143to149{};

  // The 8 words after the scalar block are not kept: a load skips them and
  // a save writes zeros.

  std::string trailerText;
  Words<kGridCells> gridB{};
  Words<kGridCells> gridC{};
};

// Index of table10x3B(i, j), i 1..10, j 1..3.
constexpr std::size_t table10x3BIndex(int i, int j) {
  return static_cast<std::size_t>((i - 1) * 3 + (j - 1));
}

// Reads a whole character file, the version included. A file that ends
// early reads as if zero bytes followed (a string whose bytes are missing
// keeps its length, with zero bytes); bytes past the layout are not read.
// Column 3 of table10x3B is cleared. A negative string length throws
// console::FatalError 5 ("Illegal function call").
CharacterRecord readCharacter(std::span<const std::uint8_t> bytes);

// The same, with the bytes as they stand: column 3 of table10x3B as the
// file holds it (what a save would change is then seen).
CharacterRecord readStoredCharacter(std::span<const std::uint8_t> bytes);

// Where readCharacter(ByteSource) takes the file's bytes: appends up to
// `count` more to `bytes`, fewer only where the file ends.
using ByteSource = std::function<void(std::vector<std::uint8_t>& bytes, std::size_t count)>;

// The same, asking `more` for the bytes as the walk reaches them, at least
// kLoadPiece at a time, so that no more is read than the layout holds and
// one piece past it (a file's tail, or an endless device, is never read
// whole).
inline constexpr std::size_t kLoadPiece = std::size_t{64} << 10;
CharacterRecord readCharacter(const ByteSource& more);

// The bytes of the whole layout for `record`, with every fixed change of a
// save: the version is kVersion, fixedTexts 36..40 are copies of entry 35,
// clearedOnSave is 0 and the 8 skipped words are 0. So a caller only saves.
// REQUIRES: the list invariant above.
std::vector<std::uint8_t> writeCharacter(const CharacterRecord& record);

// The same with none of a save's changes but the skipped words' zeros,
// which the record does not keep: a file as the record describes it, for
// the sample files and for tests.
std::vector<std::uint8_t> writeStoredCharacter(const CharacterRecord& record);

// The length writeCharacter(record) will have.
std::size_t layoutSize(const CharacterRecord& record);

// What a file holds after `layout` is written over `oldContent` from byte 0
// without truncating: the layout, then the old bytes past its end.
std::vector<std::uint8_t> overwrittenContent(std::span<const std::uint8_t> layout,
                                             std::span<const std::uint8_t> oldContent);

// Reads the version from the first 4 bytes; missing bytes count as zero.
std::int32_t readVersion(std::span<const std::uint8_t> bytes);

}  // namespace sheetfix
