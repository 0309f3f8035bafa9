/*
 * Turns a character record into one JSON object and works out, at compile time, an upper bound on
 * the length of such a text. Both jobs walk the same field table through fields::forEachField:
 * FieldWriter has an overload for each kind of field that appends its member through an
 * ObjectWriter, and LongestMember has a matching overload that adds up the most that member can
 * take. The two must stay in step, so a new kind of field, or a wider way of writing a value,
 * needs a change in both. All the writing goes by reference into the single string that recordJson
 * owns.
 */
#include "sheetfix/record_json.hpp"

#include <bit>
#include <cmath>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "console/core/hex.hpp"
#include "console/text/cp437.hpp"
#include "console/text/json_text.hpp"
#include "sheetfix/record_fields.hpp"
#include "sheetfix/single_text.hpp"

namespace sheetfix {
namespace {

void appendNumber(std::string& out, long long value) { out += std::to_string(value); }

// The shortest text that reads back as the same single. JSON has no
// infinities, no NaN and no negative zero that every reader keeps, so those
// are the single's bits: {"float32": "7fc00001"}.
void appendSingle(std::string& out, float value) {
  // The test for zero has to stand beside signbit, since signbit alone would send every negative
  // number to the bit form. So -1.5 is written as a plain number, while -0 becomes {"float32":
  // "80000000"}.
  if (!std::isfinite(value) || (value == 0 && std::signbit(value))) {
    out += "{\"float32\": \"";
    console::appendHex(out, std::bit_cast<std::uint32_t>(value), 8);
    out += "\"}";
  } else {
    out += shortestSingleText(value);
  }
}

// Appends the bytes as one quoted JSON string. The length comes from the view, so a zero byte in
// the middle does not end the text.
void appendText(std::string& out, std::string_view bytes) {
  out += '"';
  for (const char byte : bytes) {
    // The screen shows 0 as a blank, like a space; JSON keeps them apart.
    if (byte == 0) {
      out += "\\u0000";
      continue;
    }
    // The cast matters where char is signed: a byte from 0x80 up would otherwise be a negative
    // value instead of its code, 128 to 255.
    console::appendJsonEscaped(out, console::cp437Utf8(static_cast<std::uint8_t>(byte)));
  }
  out += '"';
}

template <std::size_t N>
void appendBytes(std::string& out, const std::array<std::uint8_t, N>& bytes) {
  // The view is given the length N outright, so all N bytes are written, zeros and whatever
  // follows them included, and a fixed field keeps its full width.
  appendText(out, std::string_view(reinterpret_cast<const char*>(bytes.data()), N));
}

void appendHex(std::string& out, const Raw4& bytes) {
  out += '"';
  // Two digits for each byte keep leading zeros, so the bytes 0a 00 ff 01 give "0a00ff01" and four
  // bytes always fill eight digits.
  for (const std::uint8_t byte : bytes) console::appendHex(out, byte, 2);
  out += '"';
}

void appendWords(std::string& out, std::span<const std::int16_t> words) {
  out += '[';
  for (std::size_t k = 0; k < words.size(); ++k) {
    if (k > 0) out += ", ";
    appendNumber(out, words[k]);
  }
  out += ']';
}

// A JSON array of `count` items, `perLine` of them a line, indented by
// four; `item(out, k)` appends item k. An empty one is "[]".
template <class AppendItem>
void appendWrapped(std::string& out, std::size_t count, std::size_t perLine, AppendItem item) {
  // This also keeps an empty list on one line, without the line break that the closing bracket
  // below brings.
  if (count == 0) {
    out += "[]";
    return;
  }
  out += '[';
  for (std::size_t k = 0; k < count; ++k) {
    // Every item whose index is a multiple of perLine opens a new line, and the first of them has
    // no comma before it. With 5 items at 2 a line the lines hold items 0 and 1, 2 and 3, then 4.
    // perLine must not be 0, as it is the divisor.
    out += k % perLine == 0 ? (k == 0 ? "\n    " : ",\n    ") : ", ";
    item(out, k);
  }
  out += "\n  ]";
}

// Writes the members of one JSON object, one a line, indented by two.
class ObjectWriter {
 public:
  // The constructor opens the object and the destructor closes it, so the text is complete only
  // once the writer is gone. The string must outlive the writer, which holds just a reference to
  // it.
  explicit ObjectWriter(std::string& out) : out_(out) { out_ += "{\n"; }
  ~ObjectWriter() { out_ += "\n}\n"; }
  // A copy would close the same object a second time from its own destructor.
  ObjectWriter(const ObjectWriter&) = delete;
  ObjectWriter& operator=(const ObjectWriter&) = delete;

  // Starts the member `key`; the caller appends its value to the result.
  std::string& key(std::string_view name) {
    // The comma is written ahead of each later member rather than after each one, so none trails
    // behind the last. This relies on exactly one value being appended after every call of key.
    if (!first_) out_ += ",\n";
    first_ = false;
    out_ += "  \"";
    // The name goes in without escaping, so it must hold no quote, backslash or control character.
    out_ += name;
    out_ += "\": ";
    return out_;
  }

  void number(std::string_view name, long long value) { appendNumber(key(name), value); }
  void text(std::string_view name, std::string_view value) { appendText(key(name), value); }
  void words(std::string_view name, std::span<const std::int16_t> values) {
    appendWords(key(name), values);
  }
  // A table of `rows` rows of equal length, stored flat in file order: one
  // row a line.
  void table(std::string_view name, std::span<const std::int16_t> values, std::size_t rows) {
    // rows must not be 0 and should divide the number of values, as a remainder would be left out.
    // With 12 values in 3 rows there are 4 columns, and row 2 takes the values 8 to 11.
    const std::size_t columns = values.size() / rows;
    appendWrapped(key(name), rows, 1, [&](std::string& out, std::size_t row) {
      appendWords(out, values.subspan(row * columns, columns));
    });
  }
  template <std::size_t N>
  void rows(std::string_view name, const std::vector<Words<N>>& values) {
    appendWrapped(key(name), values.size(), 1,
                  [&](std::string& out, std::size_t row) { appendWords(out, values[row]); });
  }
  // `perLine` items a line.
  template <class AppendItem>
  void wrapped(std::string_view name, std::size_t count, std::size_t perLine, AppendItem item) {
    appendWrapped(key(name), count, perLine, item);
  }
  void names(std::string_view name, const std::vector<std::string>& values) {
    std::string& out = key(name);
    out += '[';
    for (std::size_t k = 0; k < values.size(); ++k) {
      if (k > 0) out += ", ";
      appendText(out, values[k]);
    }
    out += ']';
  }

 private:
  std::string& out_;
  bool first_ = true;
};

// One scalar value as its JSON text.
void appendScalar(std::string& out, std::int16_t value) { appendNumber(out, value); }
void appendScalar(std::string& out, std::int32_t value) { appendNumber(out, value); }
void appendScalar(std::string& out, float value) { appendSingle(out, value); }
void appendScalar(std::string& out, const Raw4& value) { appendHex(out, value); }

// The scalar block's values in order, each as its JSON text.
std::vector<std::string> scalarTexts(const CharacterRecord& r) {
  // The texts are gathered first because appendWrapped needs the number of items before it writes,
  // and one scalar entry of the table may stand for several values.
  std::vector<std::string> texts;
  texts.reserve(fields::kScalarValues);
  fields::forEachScalar([&]<class Scalar>(const Scalar& scalar, std::size_t) {
    // An entry with a length member is a run of 16-bit words and gives one text for each word. Any
    // other entry is a single value, and its type picks the appendScalar overload.
    if constexpr (requires { Scalar::length; }) {
      for (const std::int16_t value : r.*scalar.member) texts.push_back(std::to_string(value));
    } else {
      appendScalar(texts.emplace_back(), r.*scalar.member);
    }
  });
  return texts;
}

// Writes each field of the table as its member.
struct FieldWriter {
  ObjectWriter& json;
  const CharacterRecord& r;

  void operator()(const fields::VersionField& f) const { json.number(f.name, r.*f.member); }
  void operator()(const fields::TextField& f) const { json.text(f.name, r.*f.member); }
  void operator()(const fields::CountField& f) const { json.number(f.name, r.*f.member); }
  void operator()(const fields::NamesField& f) const { json.names(f.name, r.*f.member); }
  template <std::size_t N>
  void operator()(const fields::RowsField<N>& f) const {
    json.rows(f.name, r.*f.member);
  }
  template <std::size_t N>
  void operator()(const fields::FixedTextsField<N>& f) const {
    const auto& texts = r.*f.member;
    json.wrapped(f.name, N, f.perLine,
                 [&](std::string& out, std::size_t k) { appendBytes(out, texts[k]); });
  }
  template <std::size_t N>
  void operator()(const fields::PairsField<N>& f) const {
    const auto& pairs = r.*f.member;
    json.wrapped(f.name, N, f.perLine, [&](std::string& out, std::size_t k) {
      out += "{\"";
      out += f.first;
      out += "\": " + std::to_string(pairs[k].first) + ", \"";
      out += f.second;
      out += "\": " + std::to_string(pairs[k].second) + "}";
    });
  }
  template <std::size_t N>
  void operator()(const fields::TableField<N>& f) const {
    json.table(f.name, r.*f.member, f.shape.rows);
  }
  template <std::size_t N>
  void operator()(const fields::VectorField<N>& f) const {
    json.words(f.name, r.*f.member);
  }
  // The block's values, then its named ones again by name.
  void operator()(const fields::ScalarsField& f) const {
    const std::vector<std::string> texts = scalarTexts(r);
    json.wrapped(f.name, texts.size(), f.perLine,
                 [&](std::string& out, std::size_t k) { out += texts[k]; });
    fields::forEachScalar([this]<class Scalar>(const Scalar& scalar, std::size_t) {
      if constexpr (!requires { Scalar::length; }) {
        // Scalars without a name stand only in the array above. The runs of words are passed over
        // here as well, so they too appear just once.
        if (!scalar.name.empty()) appendScalar(json.key(scalar.name), r.*scalar.member);
      }
    });
  }
  // Not kept by a load.
  void operator()(const fields::SkippedField&) const {}
};

// The longest text of each kind of value, with its separator and room for
// blanks and a line end.
constexpr std::uint64_t kRoom = 16;
// Six characters hold the sign and five digits of the lowest 16-bit value; with the separator and
// the room a word is allowed 24 bytes. These figures must not fall below what the append functions
// above write, or the bound stops being one.
constexpr std::uint64_t kWordLongest = 6 + 2 + kRoom;          // -32768,
constexpr std::uint64_t kLongLongest = 11 + 2 + kRoom;         // -2147483648,
constexpr std::uint64_t kSingleLongest = 23 + 2 + kRoom;       // {"float32": "ffffffff"},
constexpr std::uint64_t kRawLongest = 10 + 2 + kRoom;          // "ffffffff",
// Counts the room twice, once for each bracket, since blanks and a line end may stand at either.
constexpr std::uint64_t kBracketsLongest = 2 + 2 + 2 * kRoom;  // [...], or {...},
constexpr std::uint64_t textLongest(std::uint64_t bytes) {     // "\u0000...",
  return 2 + 6 * bytes + 2 + kRoom;
}
// The 4 covers the two quotes, the colon and the blank after it.
constexpr std::uint64_t keyLongest(std::string_view name) { return name.size() + 4 + kRoom; }

// Overloads that go by type alone; the argument's value is never looked at. They mirror the
// appendScalar overloads, one for each type.
constexpr std::uint64_t scalarLongest(std::int16_t) { return kWordLongest; }
constexpr std::uint64_t scalarLongest(std::int32_t) { return kLongLongest; }
constexpr std::uint64_t scalarLongest(float) { return kSingleLongest; }
constexpr std::uint64_t scalarLongest(const Raw4&) { return kRawLongest; }

// Each field's longest member.
struct LongestMember {
  constexpr std::uint64_t operator()(const fields::VersionField& f) const {
    return keyLongest(f.name) + kLongLongest;
  }
  constexpr std::uint64_t operator()(const fields::TextField& f) const {
    return keyLongest(f.name) + textLongest(fields::kLongestText);
  }
  constexpr std::uint64_t operator()(const fields::CountField& f) const {
    return keyLongest(f.name) + kWordLongest;
  }
  constexpr std::uint64_t operator()(const fields::NamesField& f) const {
    return keyLongest(f.name) + kBracketsLongest +
           fields::kLongestList * textLongest(fields::kLongestText);
  }
  template <std::size_t N>
  constexpr std::uint64_t operator()(const fields::RowsField<N>& f) const {
    // Takes the list at its greatest length, with brackets for the whole and for each row of N
    // words.
    return keyLongest(f.name) + kBracketsLongest +
           fields::kLongestList * (kBracketsLongest + N * kWordLongest);
  }
  template <std::size_t N>
  constexpr std::uint64_t operator()(const fields::FixedTextsField<N>& f) const {
    return keyLongest(f.name) + kBracketsLongest + N * textLongest(sizeof(Text6));
  }
  template <std::size_t N>
  constexpr std::uint64_t operator()(const fields::PairsField<N>& f) const {
    // Each pair is a small object, so its braces and both of its keys are paid for N times, along
    // with two words.
    return keyLongest(f.name) + kBracketsLongest +
           N * (kBracketsLongest + keyLongest(f.first) + keyLongest(f.second) + 2 * kWordLongest);
  }
  template <std::size_t N>
  constexpr std::uint64_t operator()(const fields::TableField<N>& f) const {
    // Here N counts the words of the whole table, not of one row; the number of rows adds only
    // their brackets.
    return keyLongest(f.name) + kBracketsLongest + f.shape.rows * kBracketsLongest +
           N * kWordLongest;
  }
  template <std::size_t N>
  constexpr std::uint64_t operator()(const fields::VectorField<N>& f) const {
    return keyLongest(f.name) + kBracketsLongest + N * kWordLongest;
  }
  // The block's values, then the named ones again.
  constexpr std::uint64_t operator()(const fields::ScalarsField& f) const {
    std::uint64_t longest = keyLongest(f.name) + kBracketsLongest;
    fields::forEachScalar([&longest]<class Scalar>(const Scalar& scalar, std::size_t) {
      if constexpr (requires { Scalar::length; }) {
        longest += Scalar::length * kWordLongest;
      } else {
        const std::uint64_t value = scalarLongest(typename Scalar::Value{});
        // A named value is counted twice, in the array and as a member of its own. For a float
        // with a name of 5 letters that is 41 + (5 + 4 + 16) + 41 = 107 bytes.
        longest += value + (scalar.name.empty() ? 0 : keyLongest(scalar.name) + value);
      }
    });
    return longest;
  }
  constexpr std::uint64_t operator()(const fields::SkippedField&) const { return 0; }
};

// Starts from the braces of the object itself and adds each field in turn. The sum needs 64 bits,
// as the lists of long strings carry it far past 4 GB.
constexpr std::uint64_t kLongestRecordJson = [] {
  std::uint64_t longest = kBracketsLongest;
  fields::forEachField([&longest](const auto& field) { longest += LongestMember{}(field); });
  return longest;
}();

}  // namespace

std::uint64_t longestRecordJson() { return kLongestRecordJson; }

std::string recordJson(const CharacterRecord& r) {
  std::string out;
  {
    // The inner block ends the writer's life before the return, so the closing brace and line end
    // are in the string by the time it is handed back.
    ObjectWriter json(out);
    fields::forEachField(FieldWriter{json, r});
  }
  return out;
}

}  // namespace sheetfix
