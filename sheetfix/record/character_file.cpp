/*
 * Turns a character file's bytes into a CharacterRecord and back, with the layout taken from the
 * field table alone. transfer walks that table in file order and passes its fields to an Io:
 * Reader fills the record, Sizer adds up the bytes, and Writer fills a buffer of that size. The
 * three need the same operations and the same width for each field, or Writer would leave its
 * buffer. On reading, a list's count must come before the list, since the count just read into the
 * record sizes it.
 */
#include "sheetfix/record/character_file.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "console/core/errors.hpp"
#include "sheetfix/record/field_table.hpp"

namespace sheetfix {
namespace {

// Takes fields from the file's bytes in order. Past the end every byte
// reads as zero, which is how a file cut short loads.
class Reader {
 public:
  // Keeps a view, not a copy: the bytes must outlive the reader.
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  // Bytes asked of `more` as the fields need them.
  explicit Reader(const ByteSource& more) : more_(&more) {}

  void word(std::int16_t& value) {
    std::uint8_t b[2];
    raw(b, 2);
    value = decodeWord(b);
  }

  void long32(std::int32_t& value) {
    std::uint8_t b[4];
    raw(b, 4);
    // Low byte first: 10 27 00 00 (hex) is 10000. The bytes are widened to unsigned before the
    // shift, so a high b[3] does not overflow a signed int.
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

  void value(std::int16_t& v) { word(v); }
  void value(std::int32_t& v) { long32(v); }
  void value(float& v) { single(v); }
  void value(Raw4& v) { bytes(v); }

  template <class T>
  void saved(T& v, const T&) {
    // The value a save would put here is ignored: the record gets what the file holds.
    value(v);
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
    // The length is a signed word, so FF FF is -1; it must be refused before the cast, which would
    // make it a huge size.
    if (length < 0) console::raiseFatal(console::kIllegalFunctionCall);
    const auto count = static_cast<std::size_t>(length);
    const std::span<const std::uint8_t> present = take(count);
    // Copied at once, because `present` may point into owned_, which the next take can move.
    text.assign(reinterpret_cast<const char*>(present.data()), present.size());
    // A text cut short keeps its stated length: length 5 with 3 bytes left gives those 3 and two
    // zero bytes.
    text.resize(count);
  }

  template <std::size_t N>
  void rows(std::int16_t count, std::vector<Words<N>>& list) {
    // A count of zero or less gives an empty list, while the count field itself stays as read.
    list.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    for (auto& row : list) words(row);
  }

  void names(std::int16_t count, std::vector<std::string>& list) {
    list.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    for (auto& name : list) string(name);
  }

  template <std::size_t N>
  void fixedTexts(std::array<Text6, N>& texts, std::size_t) {
    for (auto& text : texts) bytes(text);
  }

  template <std::size_t N>
  void clearColumn(Words<N>& table, TableShape shape, std::size_t column) {
    // The table's words have been read by now; only the zeroing is left out, so the position in
    // the file is the same either way.
    if (asStored_) return;
    // The table is stored row by row and `column` counts from 1: with 6 columns, column 2 is
    // entries 1, 7, 13 and so on.
    for (std::size_t row = 0; row < shape.rows; ++row) table[row * shape.columns + column - 1] = 0;
  }

  // Leaves what a load clears as the file has it.
  void keepAsStored() { asStored_ = true; }

  // May pass the end of the bytes; take limits the start, so later fields read as zero.
  void skipped(std::size_t words) { position_ += 2 * words; }

 private:
  static std::int16_t decodeWord(const std::uint8_t* b) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(b[0] | (b[1] << 8)));
  }

  // The next `count` bytes of the file, fewer where it ends early.
  std::span<const std::uint8_t> take(std::size_t count) {
    // The shortfall is measured from position_, which skipped may have moved beyond owned_, so the
    // request covers the skipped bytes too.
    if (more_ != nullptr && !ended_ && position_ + count > owned_.size()) {
      // A whole piece at a time, not a field: one call, not thousands, for
      // a large record.
      const std::size_t asked = std::max(position_ + count - owned_.size(), kLoadPiece);
      const std::size_t before = owned_.size();
      (*more_)(owned_, asked);
      // Fewer bytes than asked means the source has ended, and it is not called again.
      if (owned_.size() < before + asked) ended_ = true;
      // Appending may have moved the vector's storage, so the view is taken anew.
      bytes_ = owned_;
    }
    // Past the end this gives an empty span: at position 10 of 8 bytes, start is 8 and available
    // is 0.
    const std::size_t start = std::min(position_, bytes_.size());
    const std::size_t available = std::min(count, bytes_.size() - start);
    // Moves by the full count even when fewer bytes were there, so the fields after a cut keep
    // their places and read as zero.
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
  template <class T>
  void value(const T&) {
    // Holds only while the type's size in memory is its width in the file, as Writer::value puts
    // it out.
    size += sizeof(T);
  }
  template <class T>
  void saved(const T&, const T&) {
    size += sizeof(T);
  }
  void string(const std::string& text) { size += 2 + text.size(); }
  template <std::size_t N>
  void rows(std::int16_t, const std::vector<Words<N>>& list) {
    // Goes by the list's length, not its count, as Writer::rows does, so size and output agree.
    // The two must be equal in the record for the file to read back the same.
    size += 2 * N * list.size();
  }
  void names(std::int16_t, const std::vector<std::string>& list) {
    for (const auto& name : list) string(name);
  }
  template <std::size_t N>
  void fixedTexts(const std::array<Text6, N>&, std::size_t) {
    size += sizeof(Text6) * N;
  }
  template <std::size_t N>
  void clearColumn(const Words<N>&, TableShape, std::size_t) {}
  void skipped(std::size_t words) { size += 2 * words; }

  std::size_t size = 0;
};

// What a writer does with the fields a save sets.
enum class Written : std::uint8_t {
  BySave,   // what every save writes there
  AsStored  // what the record holds
};

// Puts fields into a buffer already sized by Sizer, applying a save's
// fixed changes unless told to write the record as it stands.
template <Written How>
class Writer {
 public:
  // Nothing here checks bounds: `out` must have room for layoutSize of the same record.
  explicit Writer(std::uint8_t* out) : out_(out) {}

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

  void value(std::int16_t v) { word(v); }
  void value(std::int32_t v) { long32(v); }
  void value(float v) { single(v); }
  void value(const Raw4& v) { bytes(v); }

  // What every save writes there, whatever the record holds.
  template <class T>
  void saved(const T& held, const T& fixed) {
    value(stored_ ? held : fixed);
  }

  void string(std::string_view text) {
    // The length is a signed word: a text must be at most 32767 bytes to be read back.
    word(static_cast<std::int16_t>(text.size()));
    raw(text.data(), text.size());
  }

  template <std::size_t N>
  void rows(std::int16_t, const std::vector<Words<N>>& list) {
    for (const auto& row : list) words(row);
  }

  void names(std::int16_t, const std::vector<std::string>& list) {
    for (const auto& name : list) string(name);
  }

  // The entries after `lastKept` are not kept: each becomes its copy.
  template <std::size_t N>
  void fixedTexts(const std::array<Text6, N>& texts, std::size_t lastKept) {
    // With lastKept 3, entries 0 to 3 go out as they are, and entry 4 and later as entry 3.
    for (std::size_t k = 0; k < N; ++k) bytes(texts[stored_ ? k : std::min(k, lastKept)]);
  }

  // Clearing belongs to the load; a save writes the column as the record holds it.
  template <std::size_t N>
  void clearColumn(const Words<N>&, TableShape, std::size_t) {}

  void skipped(std::size_t words) {
    // The record has no place for these words, so what the old file had there is not carried over.
    std::memset(out_, 0, 2 * words);
    out_ += 2 * words;
  }

 private:
  static void encodeWord(std::uint8_t* out, std::int16_t value) {
    const auto bits = static_cast<std::uint16_t>(value);
    out[0] = static_cast<std::uint8_t>(bits & 0xFF);
    out[1] = static_cast<std::uint8_t>(bits >> 8);
  }

  void raw(const void* source, std::size_t count) {
    // An empty view may have a null pointer, which memcpy must not get even for zero bytes.
    if (count > 0) std::memcpy(out_, source, count);
    out_ += count;
  }

  static constexpr bool stored_ = How == Written::AsStored;
  std::uint8_t* out_;
};

// Moves one field of the table between the record and the bytes.
template <class Io, class Record>
struct Transfer {
  Io& io;
  Record& r;

  void operator()(const fields::VersionField& f) const { io.saved(r.*f.member, f.saved); }
  void operator()(const fields::TextField& f) const { io.string(r.*f.member); }
  void operator()(const fields::CountField& f) const { io.word(r.*f.member); }
  // The count is reached through the table's own count field, which the walk has already read into
  // this record.
  void operator()(const fields::NamesField& f) const { io.names(r.*f.count->member, r.*f.member); }
  template <std::size_t N>
  void operator()(const fields::RowsField<N>& f) const {
    io.rows(r.*f.count->member, r.*f.member);
  }
  template <std::size_t N>
  void operator()(const fields::FixedTextsField<N>& f) const {
    io.fixedTexts(r.*f.member, f.lastKept);
  }
  template <std::size_t N>
  void operator()(const fields::PairsField<N>& f) const {
    for (auto& entry : r.*f.member) {
      io.word(entry.first);
      io.word(entry.second);
    }
  }
  template <std::size_t N>
  void operator()(const fields::TableField<N>& f) const {
    io.words(r.*f.member);
    // Comes after words, which would otherwise fill the column again. 0 means no column is
    // cleared, which is why columns count from 1.
    if (f.clearedColumn != 0) io.clearColumn(r.*f.member, f.shape, f.clearedColumn);
  }
  template <std::size_t N>
  void operator()(const fields::VectorField<N>& f) const {
    io.words(r.*f.member);
  }
  void operator()(const fields::ScalarsField&) const {
    fields::forEachScalar([this](const auto& scalar, std::size_t) { (*this).scalar(scalar); });
  }
  void operator()(const fields::SkippedField& f) const { io.skipped(f.words); }

  template <class T>
  void scalar(const fields::ScalarField<T>& f) const {
    // Only scalars with a fixed value go through saved, where Writer chooses between that value
    // and the record's.
    if (f.saved) {
      io.saved(r.*f.member, *f.saved);
    } else {
      io.value(r.*f.member);
    }
  }
  template <std::size_t N>
  void scalar(const fields::ScalarRun<N>& f) const {
    io.words(r.*f.member);
  }
};

// The layout, once: the field table walked in file order. Io is Reader
// (Record is CharacterRecord) or Sizer/Writer (Record is const
// CharacterRecord).
template <class Io, class Record>
void transfer(Io& io, Record& r) {
  fields::forEachField(Transfer<Io, Record>{io, r});
}

}  // namespace

// Adds the suffix without looking for one: "HERO.vok" becomes "HERO.vok.vok", so an operand that
// may carry it goes through nameOfOperand first.
std::string characterFileName(std::string_view name) {
  return std::string(name) + std::string(kFileSuffix);
}

std::string_view nameOfOperand(std::string_view operand) {
  // Takes off one suffix, matched exactly: "HERO.vok" gives "HERO", and "HERO" stays. The result
  // points into the caller's text.
  if (operand.ends_with(kFileSuffix)) operand.remove_suffix(kFileSuffix.size());
  return operand;
}

CharacterRecord readCharacter(std::span<const std::uint8_t> bytes) {
  CharacterRecord record;
  Reader reader(bytes);
  transfer(reader, record);
  return record;
}

CharacterRecord readStoredCharacter(std::span<const std::uint8_t> bytes) {
  CharacterRecord record;
  Reader reader(bytes);
  // Must come before transfer, which does the clearing during its walk.
  reader.keepAsStored();
  transfer(reader, record);
  return record;
}

// `more` is called during the walk, not afterwards, so it need only last until this returns.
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

namespace {

template <Written How>
std::vector<std::uint8_t> written(const CharacterRecord& record) {
  // Sized by the same walk that then fills it, so the record must not change in between.
  std::vector<std::uint8_t> out(layoutSize(record));
  Writer<How> writer(out.data());
  transfer(writer, record);
  return out;
}

}  // namespace

// The bytes of a normal save: fixed values replace what the record holds, and fixed texts after
// the last kept one are replaced.
std::vector<std::uint8_t> writeCharacter(const CharacterRecord& record) {
  return written<Written::BySave>(record);
}

// Writes the record's own values throughout, except skipped words, which are zero here too.
std::vector<std::uint8_t> writeStoredCharacter(const CharacterRecord& record) {
  return written<Written::AsStored>(record);
}

std::vector<std::uint8_t> overwrittenContent(std::span<const std::uint8_t> layout,
                                             std::span<const std::uint8_t> oldContent) {
  std::vector<std::uint8_t> content(layout.begin(), layout.end());
  // Writing from byte 0 does not shorten a file: a layout of 100 bytes over an old file of 120
  // leaves the last 20 old bytes in place.
  if (oldContent.size() > layout.size()) {
    content.insert(content.end(), oldContent.begin() + static_cast<std::ptrdiff_t>(layout.size()),
                   oldContent.end());
  }
  return content;
}

std::int32_t readVersion(std::span<const std::uint8_t> bytes) {
  std::uint32_t value = 0;
  // Bytes beyond the end count as zero, as in Reader: a file of the single byte 05 gives version
  // 5, and an empty one gives 0.
  for (std::size_t i = 0; i < 4 && i < bytes.size(); ++i) {
    value |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace sheetfix
