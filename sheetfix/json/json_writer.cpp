#include "sheetfix/json/json_writer.hpp"

#include <bit>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <type_traits>
#include <span>
#include <string_view>
#include <vector>

#include "console/core/hex.hpp"
#include "console/text/cp437.hpp"
#include "console/text/json_text.hpp"
#include "sheetfix/record/field_table.hpp"
#include "sheetfix/record/single_text.hpp"

namespace sheetfix {
namespace {

void appendNumber(std::string& out, long long value) { out += std::to_string(value); }

// The shortest text that reads back as the same single. JSON has no
// infinities, no NaN and no negative zero that every reader keeps, so those
// are the single's bits: {"float32": "7fc00001"}.
void appendSingle(std::string& out, float value) {
  if (!std::isfinite(value) || (value == 0 && std::signbit(value))) {
    out += "{\"float32\": \"";
    console::appendHex(out, std::bit_cast<std::uint32_t>(value), 8);
    out += "\"}";
  } else {
    out += shortestSingleText(value);
  }
}

void appendText(std::string& out, std::string_view bytes) {
  out += '"';
  for (const char byte : bytes) {
    // The screen shows 0 as a blank, like a space; JSON keeps them apart.
    if (byte == 0) {
      out += "\\u0000";
      continue;
    }
    console::appendJsonEscaped(out, console::cp437Utf8(static_cast<std::uint8_t>(byte)));
  }
  out += '"';
}

template <std::size_t N>
void appendBytes(std::string& out, const std::array<std::uint8_t, N>& bytes) {
  appendText(out, std::string_view(reinterpret_cast<const char*>(bytes.data()), N));
}

void appendHex(std::string& out, const Raw4& bytes) {
  out += '"';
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
  if (count == 0) {
    out += "[]";
    return;
  }
  out += '[';
  for (std::size_t k = 0; k < count; ++k) {
    out += k % perLine == 0 ? (k == 0 ? "\n    " : ",\n    ") : ", ";
    item(out, k);
  }
  out += "\n  ]";
}

// Writes the members of one JSON object, one a line, indented by two.
class ObjectWriter {
 public:
  explicit ObjectWriter(std::string& out) : out_(out) { out_ += "{\n"; }
  ~ObjectWriter() { out_ += "\n}\n"; }
  ObjectWriter(const ObjectWriter&) = delete;
  ObjectWriter& operator=(const ObjectWriter&) = delete;

  // Starts the member `key`; the caller appends its value to the result.
  std::string& key(std::string_view name) {
    if (!first_) out_ += ",\n";
    first_ = false;
    out_ += "  \"";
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
  std::vector<std::string> texts;
  texts.reserve(fields::kScalarValues);
  fields::forEachScalar([&]<class Scalar>(const Scalar& scalar, std::size_t) {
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
        if (!scalar.name.empty()) appendScalar(json.key(scalar.name), r.*scalar.member);
      }
    });
  }
  // Not kept by a load.
  void operator()(const fields::SkippedField&) const {}
};

// Fills each field of the longest character with values --print writes
// at their longest.
struct Longest {
  CharacterRecord& r;
  std::int16_t entries;
  const std::string& text;

  void operator()(const fields::VersionField& f) const { r.*f.member = f.saved; }
  void operator()(const fields::TextField& f) const { r.*f.member = text; }
  void operator()(const fields::CountField& f) const { r.*f.member = entries; }
  void operator()(const fields::NamesField& f) const {
    (r.*f.member).assign(static_cast<std::size_t>(entries), text);
  }
  template <std::size_t N>
  void operator()(const fields::RowsField<N>& f) const {
    Words<N> row;
    row.fill(INT16_MIN);
    (r.*f.member).assign(static_cast<std::size_t>(entries), row);
  }
  template <std::size_t N>
  void operator()(const fields::FixedTextsField<N>& f) const {
    for (Text6& entry : r.*f.member) entry.fill(0);
  }
  template <std::size_t N>
  void operator()(const fields::PairsField<N>& f) const {
    (r.*f.member).fill(PairEntry{INT16_MIN, INT16_MIN});
  }
  template <std::size_t N>
  void operator()(const fields::TableField<N>& f) const {
    (r.*f.member).fill(INT16_MIN);
  }
  template <std::size_t N>
  void operator()(const fields::VectorField<N>& f) const {
    (r.*f.member).fill(INT16_MIN);
  }
  void operator()(const fields::ScalarsField&) const {
    fields::forEachScalar([this]<class Scalar>(const Scalar& scalar, std::size_t) {
      if constexpr (requires { Scalar::length; }) {
        (r.*scalar.member).fill(INT16_MIN);
      } else if constexpr (std::is_same_v<typename Scalar::Value, float>) {
        r.*scalar.member = std::numeric_limits<float>::quiet_NaN();  // written as its bits
      } else if constexpr (std::is_integral_v<typename Scalar::Value>) {
        r.*scalar.member = std::numeric_limits<typename Scalar::Value>::min();
      }
    });
  }
  void operator()(const fields::SkippedField&) const {}
};

}  // namespace

CharacterRecord longestCharacter(std::int16_t entries, std::size_t bytes) {
  CharacterRecord r;
  const std::string text(bytes, '\0');
  fields::forEachField(Longest{r, entries, text});
  return r;
}

std::uint64_t longestRecordJson(std::uint64_t entries, std::uint64_t bytes) {
  const auto measured = [](std::int16_t n, std::size_t b) {
    const std::string text = recordJson(longestCharacter(n, b));
    // The strings are all \u0000: each of these is a bracket, a colon or
    // a comma of the document's structure.
    const auto marks = std::count_if(text.begin(), text.end(), [](char c) {
      return c == ',' || c == ':' || c == '[' || c == ']' || c == '{' || c == '}';
    });
    return text.size() + kRoomForBlanks * static_cast<std::uint64_t>(marks);
  };
  // Every part of the document grows with the entries, with the bytes, or
  // with both (the names): four records give each rate.
  const std::uint64_t d11 = measured(1, 1);
  const std::uint64_t d21 = measured(2, 1);
  const std::uint64_t d12 = measured(1, 2);
  const std::uint64_t d22 = measured(2, 2);
  const std::uint64_t n = entries - 1;
  const std::uint64_t b = bytes - 1;
  return d11 + (d21 - d11) * n + (d12 - d11) * b + (d22 - d21 - d12 + d11) * n * b;
}

std::string recordJson(const CharacterRecord& r) {
  std::string out;
  {
    ObjectWriter json(out);
    fields::forEachField(FieldWriter{json, r});
  }
  return out;
}

}  // namespace sheetfix
