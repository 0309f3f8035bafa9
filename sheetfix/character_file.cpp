/*
 * Converts a character file's bytes to a CharacterRecord and back. A single template, transfer,
 * passes the fields in file order to an Io object, and Reader, Sizer and Writer offer the same set
 * of methods, so loading, measuring and saving cannot disagree on the order. Writing runs transfer
 * twice: Sizer finds the length, then Writer fills a buffer of exactly that length. Reading relies
 * on order too, since the list counts must be in the record before the lists they measure.
 */
#include "sheetfix/character_file.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "console/core/errors.hpp"

namespace sheetfix {
namespace {

// Takes fields from the file's bytes in order. Past the end every byte
// reads as zero, which is how a file cut short loads.
class Reader {
 public:
  // Only the view is kept, and in the other constructor only a pointer to the source, so either
  // must outlive the Reader.
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  // Bytes asked of `more` as the fields need them.
  explicit Reader(const ByteSource& more) : more_(&more) {}

  void version(std::int32_t& value) { long32(value); }

  void word(std::int16_t& value) {
    std::uint8_t b[2];
    raw(b, 2);
    value = decodeWord(b);
  }

  void long32(std::int32_t& value) {
    std::uint8_t b[4];
    raw(b, 4);
    // Each byte is widened to unsigned before its shift: a top byte of 128 or more shifted by 24
    // would not fit a signed int.
    value = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
        (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24));
  }

  void single(float& value) {
    std::int32_t bits = 0;
    long32(bits);
    value = std::bit_cast<float>(bits);
  }

  template <std::size_t N>
  void bytes(std::array<std::uint8_t, N>& value) {
    raw(value.data(), N);
  }

  // The run's bytes first, then each word from them: one bounds check for
  // the run instead of one per word.
  template <std::size_t N>
  void words(Words<N>& values) {
    std::array<std::uint8_t, 2 * N> b;
    raw(b.data(), b.size());
    for (std::size_t k = 0; k < N; ++k) values[k] = decodeWord(&b[2 * k]);
  }

  void string(std::string& text) {
    std::int16_t length = 0;
    word(length);
    // The length word is signed, so a damaged file can hold a negative one; that stops the load
    // here, before it is converted to a huge size.
    if (length < 0) console::raiseFatal(console::kIllegalFunctionCall);
    const auto count = static_cast<std::size_t>(length);
    const std::span<const std::uint8_t> present = take(count);
    text.assign(reinterpret_cast<const char*>(present.data()), present.size());
    // Restores the stated length when the file ends inside the text: length 5 with two bytes left
    // gives those two and three NULs.
    text.resize(count);
  }

  template <std::size_t N>
  void rows(std::int16_t count, std::vector<Words<N>>& list) {
    // A negative count loads as an empty list, while the count field itself keeps the value read.
    list.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    for (auto& row : list) words(row);
  }

  void names(std::int16_t count, std::vector<std::string>& list) {
    list.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    for (auto& name : list) string(name);
  }

  void fixedTexts(std::array<Text6, kFixedTexts>& texts) {
    for (auto& text : texts) bytes(text);
  }

  // Zeroes column 3 of the ten rows just read, unless keepAsStored was called before the transfer.
  void table10x3BLoaded(Words<30>& table) {
    if (asStored_) return;
    for (int i = 1; i <= 10; ++i) table[table10x3BIndex(i, 3)] = 0;
  }

  // Leaves what a load clears as the file has it.
  void keepAsStored() { asStored_ = true; }

  // Moves on without asking the source for anything; the next take asks for the skipped bytes
  // along with its own.
  void skippedWords() { position_ += 2 * kSkippedWords; }

 private:
  static std::int16_t decodeWord(const std::uint8_t* b) {
    // Low byte first: FE FF makes 0xFFFE, which is -2 as a signed word.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(b[0] | (b[1] << 8)));
  }

  // The next `count` bytes of the file, fewer where it ends early.
  std::span<const std::uint8_t> take(std::size_t count) {
    // With 10 bytes owned and the position at 10, a request for 4 asks the source for 4 more. A
    // short answer marks the end, and the source is not asked again.
    if (more_ != nullptr && !ended_ && position_ + count > owned_.size()) {
      const std::size_t wanted = position_ + count;
      (*more_)(owned_, wanted - owned_.size());
      if (owned_.size() < wanted) ended_ = true;
      // Growing owned_ may have moved its storage, so the view is taken afresh.
      bytes_ = owned_;
    }
    // The position goes on counting past the end of the file, so it is clamped before it is used
    // as an offset.
    const std::size_t start = std::min(position_, bytes_.size());
    const std::size_t available = std::min(count, bytes_.size() - start);
    position_ += count;
    return bytes_.subspan(start, available);
  }

  // The next `count` bytes, zeros where the file has ended.
  void raw(void* destination, std::size_t count) {
    const std::span<const std::uint8_t> present = take(count);
    auto* out = static_cast<std::uint8_t*>(destination);
    std::copy(present.begin(), present.end(), out);
    std::fill(out + present.size(), out + count, std::uint8_t{0});
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
  const ByteSource* more_ = nullptr;
  std::vector<std::uint8_t> owned_;  // what `more_` gave
  bool ended_ = false;
  bool asStored_ = false;
};

// Counts the bytes the writer will produce.
class Sizer {
 public:
  void version(std::int32_t) { size += 4; }
  void word(std::int16_t) { size += 2; }
  void long32(std::int32_t) { size += 4; }
  void single(float) { size += 4; }
  template <std::size_t N>
  void bytes(const std::array<std::uint8_t, N>&) {
    size += N;
  }
  template <std::size_t N>
  void words(const Words<N>&) {
    size += 2 * N;
  }
  void string(const std::string& text) { size += 2 + text.size(); }
  template <std::size_t N>
  void rows(std::int16_t, const std::vector<Words<N>>& list) {
    // The size follows the list and not the count, just as Writer does; the two must agree byte
    // for byte, or the writer would leave its buffer.
    size += 2 * N * list.size();
  }
  void names(std::int16_t, const std::vector<std::string>& list) {
    for (const auto& name : list) string(name);
  }
  void fixedTexts(const std::array<Text6, kFixedTexts>&) { size += 6 * kFixedTexts; }
  // Adds nothing: the table was already counted by words.
  void table10x3BLoaded(const Words<30>&) {}
  void skippedWords() { size += 2 * kSkippedWords; }

  std::size_t size = 0;
};

// Puts fields into a buffer already sized by Sizer, applying a save's
// fixed changes.
class Writer {
 public:
  // No write is checked against the buffer's end, so the buffer must be layoutSize of the same
  // record.
  explicit Writer(std::uint8_t* out) : out_(out) {}

  // A saved file carries kVersion, whatever version the record holds.
  void version(std::int32_t) { long32(kVersion); }

  void word(std::int16_t value) {
    encodeWord(out_, value);
    out_ += 2;
  }

  void long32(std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) *out_++ = static_cast<std::uint8_t>(bits >> shift);
  }

  void single(float value) { long32(std::bit_cast<std::int32_t>(value)); }

  template <std::size_t N>
  void bytes(const std::array<std::uint8_t, N>& value) {
    raw(value.data(), N);
  }

  template <std::size_t N>
  void words(const Words<N>& values) {
    for (std::size_t k = 0; k < N; ++k) encodeWord(out_ + 2 * k, values[k]);
    out_ += 2 * N;
  }

  void string(std::string_view text) {
    // The text must be no longer than 32767 bytes, the most the signed length word can state.
    word(static_cast<std::int16_t>(text.size()));
    raw(text.data(), text.size());
  }

  template <std::size_t N>
  void rows(std::int16_t, const std::vector<Words<N>>& list) {
    // The count is not consulted here. It is written separately as a word, so whoever edits a
    // record must keep the count equal to the list's size, or the fields after it are read from
    // the wrong place.
    for (const auto& row : list) words(row);
  }

  void names(std::int16_t, const std::vector<std::string>& list) {
    for (const auto& name : list) string(name);
  }

  // Entries 36..40 are not kept: each becomes a copy of entry 35.
  void fixedTexts(const std::array<Text6, kFixedTexts>& texts) {
    for (int k = 0; k < kFixedTexts; ++k) {
      bytes(texts[static_cast<std::size_t>(std::min(k, kLastKeptFixedText))]);
    }
  }

  // The clearing belongs to loading; a save writes the table as the record has it.
  void table10x3BLoaded(const Words<30>&) {}

  void skippedWords() {
    // The record has no field for this stretch, so whatever an old file held there is replaced by
    // zeros.
    std::memset(out_, 0, 2 * kSkippedWords);
    out_ += 2 * kSkippedWords;
  }

 private:
  static void encodeWord(std::uint8_t* out, std::int16_t value) {
    const auto bits = static_cast<std::uint16_t>(value);
    out[0] = static_cast<std::uint8_t>(bits & 0xFF);
    out[1] = static_cast<std::uint8_t>(bits >> 8);
  }

  void raw(const void* source, std::size_t count) {
    // An empty view may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (count > 0) std::memcpy(out_, source, count);
    out_ += count;
  }

  std::uint8_t* out_;
};

// The layout, once: every field in file order. Io is Reader (Record is
// CharacterRecord) or Sizer/Writer (Record is const CharacterRecord).
// One function of 70 lines on purpose: it reads as the file's field table.
template <class Io, class Record>
void transfer(Io& io, Record& r) {
  io.version(r.version);
  io.string(r.Name);

  // All four counts stand together ahead of the names, and each serves twice: for its names here
  // and for its rows of values after the fixed texts.
  io.word(r.list1Count);
  io.word(r.list2Count);
  io.word(r.list3Count);
  io.word(r.list4Count);
  io.names(r.list1Count, r.list1Names);
  io.names(r.list2Count, r.list2Names);
  io.names(r.list3Count, r.list3Names);
  io.names(r.list4Count, r.list4Names);

  io.fixedTexts(r.fixedTexts);

  io.rows(r.list1Count, r.list1Values);
  io.rows(r.list2Count, r.list2Values);
  io.rows(r.list3Count, r.list3Values);
  io.rows(r.list4Count, r.list4Values);
  // The fifth list has no names, so its count comes directly before its rows.
  io.word(r.list5Count);
  io.rows(r.list5Count, r.list5Values);

  for (auto& entry : r.pairTable) {
    io.word(entry.first);
    io.word(entry.second);
  }
  io.words(r.gridA);
  io.words(r.table7x21);
  io.words(r.table20x3);
  io.words(r.table10x3A);
  io.words(r.vector80);
  io.words(r.vector40);
  io.words(r.vector21A);
  io.words(r.vector21B);
  io.words(r.table10x3B);
  // Must follow the table's own words: cleared any earlier, column 3 would be filled again from
  // the file.
  io.table10x3BLoaded(r.table10x3B);

  io.word(r.Str);
  io.word(r.scalar2);
  io.word(r.Dex);
  io.word(r.scalar4);
  io.word(r.Con);
  io.word(r.RR);
  io.word(r.MR);
  io.word(r.Int);
  io.word(r.Hitmax);
  io.word(r.Hits);
  io.word(r.scalar11);
  io.bytes(r.scalar12);
  io.long32(r.Experience);
  io.word(r.scalar14);
  io.word(r.Pmut);
  io.word(r.Mmut);
  io.words(r.scalars17to32);
  io.bytes(r.scalar33);
  io.words(r.scalars34to86);
  io.single(r.Time);
  io.words(r.scalars88to108);
  io.bytes(r.scalar109);
  io.words(r.scalars110to119);
  io.word(r.clearedOnSave);
  io.words(r.scalars121to124);
  io.bytes(r.scalar125);
  io.words(r.scalars126to141);
  io.bytes(r.scalar142);
  io.words(r.scalars143to149);

  io.skippedWords();
  io.string(r.trailerText);
  io.words(r.gridB);
  io.words(r.gridC);
}

}  // namespace

std::string characterFileName(std::string_view name) {
  return std::string(name) + std::string(kFileSuffix);
}

// Removes one suffix at most, so that characterFileName can add it back: "Conan.vok" and "Conan"
// both give "Conan", and "a.vok.vok" gives "a.vok".
std::string_view nameOfOperand(std::string_view operand) {
  if (operand.ends_with(kFileSuffix)) operand.remove_suffix(kFileSuffix.size());
  return operand;
}

CharacterRecord readCharacter(std::span<const std::uint8_t> bytes) {
  CharacterRecord record;
  Reader reader(bytes);
  transfer(reader, record);
  return record;
}

// Differs from readCharacter in one point: column 3 of table10x3B keeps the file's values.
CharacterRecord readStoredCharacter(std::span<const std::uint8_t> bytes) {
  CharacterRecord record;
  Reader reader(bytes);
  reader.keepAsStored();
  transfer(reader, record);
  return record;
}

// Asks the source only for what the fields need, so a long or endless input is not read past the
// layout's last field.
CharacterRecord readCharacter(const ByteSource& more) {
  CharacterRecord record;
  Reader reader(more);
  transfer(reader, record);
  return record;
}

std::size_t layoutSize(const CharacterRecord& record) {
  Sizer sizer;
  transfer(sizer, record);
  return sizer.size;
}

std::vector<std::uint8_t> writeCharacter(const CharacterRecord& record) {
  std::vector<std::uint8_t> out(layoutSize(record));
  Writer writer(out.data());
  transfer(writer, record);
  return out;
}

std::vector<std::uint8_t> overwrittenContent(std::span<const std::uint8_t> layout,
                                             std::span<const std::uint8_t> oldContent) {
  std::vector<std::uint8_t> content(layout.begin(), layout.end());
  // A new layout shorter than the old file leaves the old tail in place, as writing over the file
  // from its start would: a layout of 100 bytes over 130 old ones gives 130, the last 30
  // unchanged.
  if (oldContent.size() > layout.size()) {
    content.insert(content.end(), oldContent.begin() + static_cast<std::ptrdiff_t>(layout.size()),
                   oldContent.end());
  }
  return content;
}

// Gives the version without loading the rest. Missing bytes count as zero, as in Reader, so an
// empty file has version 0.
std::int32_t readVersion(std::span<const std::uint8_t> bytes) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4 && i < bytes.size(); ++i) {
    value |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace sheetfix
