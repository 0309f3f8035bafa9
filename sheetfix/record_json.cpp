#include "sheetfix/record_json.hpp"

#include <bit>
#include <cmath>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "console/text/cp437.hpp"
#include "console/text/json_text.hpp"
#include "sheetfix/single_text.hpp"

namespace sheetfix {
namespace {

void appendNumber(std::string& out, long long value) { out += std::to_string(value); }

// The shortest text that reads back as the same single. JSON has no
// infinities, no NaN and no negative zero that every reader keeps, so those
// are the single's bits: {"float32": "7fc00001"}.
void appendSingle(std::string& out, float value) {
  if (!std::isfinite(value) || (value == 0 && std::signbit(value))) {
    static constexpr char kHex[] = "0123456789abcdef";
    const auto bits = std::bit_cast<std::uint32_t>(value);
    out += "{\"float32\": \"";
    for (int shift = 28; shift >= 0; shift -= 4) out += kHex[(bits >> shift) & 15];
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
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const std::uint8_t byte : bytes) {
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
  }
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

// The 149 values of the scalar block in order, each as its JSON text.
std::vector<std::string> scalarTexts(const CharacterRecord& r) {
  std::vector<std::string> texts;
  const auto word = [&texts](std::int16_t value) { texts.push_back(std::to_string(value)); };
  const auto words = [&word](std::span<const std::int16_t> values) {
    for (const std::int16_t value : values) word(value);
  };
  const auto raw = [&texts](const Raw4& bytes) {
    std::string text;
    appendHex(text, bytes);
    texts.push_back(std::move(text));
  };
  word(r.Str);  // position 1
  word(r.scalar2);
  word(r.Dex);
  word(r.scalar4);
  word(r.Con);
  word(r.RR);
  word(r.MR);
  word(r.Int);
  word(r.Hitmax);
  word(r.Hits);
  word(r.scalar11);
  raw(r.scalar12);
  texts.push_back(std::to_string(r.Experience));  // 13
  word(r.scalar14);
  word(r.Pmut);
  word(r.Mmut);
  words(r.scalars17to32);
  raw(r.scalar33);
  words(r.scalars34to86);
  std::string time;
  appendSingle(time, r.Time);
  texts.push_back(std::move(time));  // 87
  words(r.scalars88to108);
  raw(r.scalar109);
  words(r.scalars110to119);
  word(r.clearedOnSave);  // 120
  words(r.scalars121to124);
  raw(r.scalar125);
  words(r.scalars126to141);
  raw(r.scalar142);
  words(r.scalars143to149);
  return texts;
}

// The members in the order of the file's layout: the name and the lists.
void writeLists(ObjectWriter& json, const CharacterRecord& r) {
  json.number("version", r.version);
  json.text("Name", r.Name);
  json.number("list1Count", r.list1Count);
  json.number("list2Count", r.list2Count);
  json.number("list3Count", r.list3Count);
  json.number("list4Count", r.list4Count);
  json.names("list1Names", r.list1Names);
  json.names("list2Names", r.list2Names);
  json.names("list3Names", r.list3Names);
  json.names("list4Names", r.list4Names);
  json.wrapped("fixedTexts", r.fixedTexts.size(), 8,
               [&](std::string& out, std::size_t k) { appendBytes(out, r.fixedTexts[k]); });
  json.rows("list1Values", r.list1Values);
  json.rows("list2Values", r.list2Values);
  json.rows("list3Values", r.list3Values);
  json.rows("list4Values", r.list4Values);
  json.number("list5Count", r.list5Count);
  json.rows("list5Values", r.list5Values);
}

// Then the tables and vectors.
void writeTables(ObjectWriter& json, const CharacterRecord& r) {
  json.wrapped("pairTable", r.pairTable.size(), 4, [&](std::string& out, std::size_t k) {
    out += "{\"first\": " + std::to_string(r.pairTable[k].first) +
           ", \"second\": " + std::to_string(r.pairTable[k].second) + "}";
  });
  json.table("gridA", r.gridA, 50);
  json.table("table7x21", r.table7x21, 7);
  json.table("table20x3", r.table20x3, 20);
  json.table("table10x3A", r.table10x3A, 10);
  json.words("vector80", r.vector80);
  json.words("vector40", r.vector40);
  json.words("vector21A", r.vector21A);
  json.words("vector21B", r.vector21B);
  json.table("table10x3B", r.table10x3B, 10);
}

// Then the scalar block, its named stats again by name, and the rest.
void writeScalars(ObjectWriter& json, const CharacterRecord& r) {
  const std::vector<std::string> texts = scalarTexts(r);
  json.wrapped("scalars", texts.size(), 10,
               [&](std::string& out, std::size_t k) { out += texts[k]; });
  json.number("Str", r.Str);
  json.number("Dex", r.Dex);
  json.number("Con", r.Con);
  json.number("RR", r.RR);
  json.number("MR", r.MR);
  json.number("Int", r.Int);
  json.number("Hitmax", r.Hitmax);
  json.number("Hits", r.Hits);
  json.number("Experience", r.Experience);
  json.number("Pmut", r.Pmut);
  json.number("Mmut", r.Mmut);
  appendSingle(json.key("Time"), r.Time);
  json.number("clearedOnSave", r.clearedOnSave);
  json.text("trailerText", r.trailerText);
  json.table("gridB", r.gridB, 50);
  json.table("gridC", r.gridC, 50);
}

}  // namespace

std::string recordJson(const CharacterRecord& r) {
  std::string out;
  {
    ObjectWriter json(out);
    writeLists(json, r);
    writeTables(json, r);
    writeScalars(json, r);
  }
  return out;
}

}  // namespace sheetfix
