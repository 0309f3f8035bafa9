#include "sheetfix/json/json_reader.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "console/core/hex.hpp"
#include "console/core/quoting.hpp"
#include "console/core/utf8.hpp"
#include "console/text/cp437.hpp"
#include "console/text/json_text.hpp"
#include "sheetfix/record/field_table.hpp"
#include "sheetfix/record/single_text.hpp"

static_assert(NLOHMANN_JSON_VERSION_MAJOR == 3, "nlohmann_json 3 expected");

namespace sheetfix {
namespace {

// The schema nests three deep; anything much deeper is no character, and a
// bound keeps the tree's destruction off a deep recursion.
constexpr std::size_t kDeepestNesting = 32;
// No array of the schema holds more than a list's 32767 entries: past one
// more than that, elements are counted but not kept, so a vast array costs
// no memory and still gets its length said.
constexpr std::size_t kMostKept = 32768;
// The largest character, every list at 32767 entries, is about 2.5 million
// values; a document of more is refused before its tree outgrows memory.
constexpr std::size_t kMostValues = 3'000'000;

// The parsed document, with each number's text as written, which a single
// needs to tell its shortest decimal from a rounding.
struct Node {
  enum class Kind : std::uint8_t { Null, Boolean, Integer, Float, String, Array, Object };
  Kind kind = Kind::Null;
  bool negative = false;          // Integer
  std::uint64_t magnitude = 0;    // Integer
  std::string text;               // String: its bytes; Integer and Float: the number as written
  std::vector<Node> items;        // an array's elements (the first kMostKept), an object's values
  std::size_t length = 0;         // an array's elements as given, kept or not
  std::vector<std::string> keys;  // an object's keys, one for each of items
};

// The parser's message for a terminal: it quotes the document's bytes, so
// controls (C0, DEL, C1) and bytes that are no UTF-8 are shown as <U+009B>
// and <0x9B>, and no terminal acts on them.
std::string terminalSafe(std::string_view text) {
  std::string out;
  for (std::size_t k = 0; k < text.size();) {
    const console::Utf8Piece piece = console::readUtf8(text.substr(k));
    const char32_t code = piece.codePoint;
    if (!piece.whole) {
      // Each byte of a piece that is no character on its own.
      out += "<0x";
      console::appendHex(out, static_cast<unsigned char>(text[k]), 2, console::HexCase::Upper);
      out += '>';
      ++k;
      continue;
    }
    if (code < 0x20 || (code >= 0x7F && code < 0xA0)) {
      out += "<U+00";
      console::appendHex(out, static_cast<std::uint32_t>(code), 2, console::HexCase::Upper);
      out += '>';
    } else {
      out.append(text, k, piece.length);
    }
    k += piece.length;
  }
  return out;
}

// Builds the tree from the library's parse events; the first syntax error
// stops it with the library's words.
class TreeBuilder {
 public:
  using json = nlohmann::json;

  bool null() {
    add();
    return error_.empty();
  }
  bool boolean(bool) {
    if (Node* node = add()) node->kind = Node::Kind::Boolean;
    return error_.empty();
  }
  bool number_integer(json::number_integer_t value) {
    Node* added = add();
    if (added == nullptr) return error_.empty();
    Node& node = *added;
    node.kind = Node::Kind::Integer;
    node.negative = value < 0;
    node.magnitude = value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(value)
                               : static_cast<std::uint64_t>(value);
    node.text = std::to_string(value);
    return true;
  }
  bool number_unsigned(json::number_unsigned_t value) {
    Node* added = add();
    if (added == nullptr) return error_.empty();
    Node& node = *added;
    node.kind = Node::Kind::Integer;
    node.magnitude = value;
    node.text = std::to_string(value);
    return true;
  }
  bool number_float(json::number_float_t, const json::string_t& text) {
    Node* added = add();
    if (added == nullptr) return error_.empty();
    Node& node = *added;
    node.kind = Node::Kind::Float;
    node.text = text;
    // The library writes the locale's decimal point into the text.
    for (char& c : node.text) {
      if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == 'e' || c == 'E')) c = '.';
    }
    return true;
  }
  bool string(json::string_t& value) {
    if (Node* node = add()) {
      node->kind = Node::Kind::String;
      node->text = std::move(value);
    }
    return error_.empty();
  }
  bool binary(json::binary_t&) { return false; }  // not in JSON text
  bool start_object(std::size_t) { return open(Node::Kind::Object); }
  bool key(json::string_t& name) {
    key_ = std::move(name);
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(Node::Kind::Array); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t position, const std::string& token,
                   const nlohmann::detail::exception& error) {
    errorAt_ = position;
    // Too large for a double (1e400) is no syntax error: said on its path.
    if (error.id == 406) {
      error_ = pathHere() + ": " + token + " is too large a number for any field";
      return false;
    }
    // "[json.exception.parse_error.101] parse error at line 1, column 2: ..."
    const std::string_view what = error.what();
    const std::size_t start = what.find("] ");
    error_ = terminalSafe(start == std::string_view::npos ? what : what.substr(start + 2));
    return false;
  }

  Node& root() { return root_; }
  const std::string& error() const { return error_; }
  // Where the parser stopped with error(), from 1: one past the text's
  // last byte for a text that ends too soon.
  std::size_t errorAt() const { return errorAt_; }

 private:
  // The node for the next value, or nullptr for one that is not kept (past
  // an array's kMostKept elements, or within such an element) or where the
  // document has too many values, which sets error_.
  Node* add() {
    if (skipped_ > 0) return nullptr;
    if (open_.empty()) return &root_;
    Node& parent = *open_.back();
    if (parent.kind == Node::Kind::Array && ++parent.length > kMostKept) return nullptr;
    if (++values_ > kMostValues) {
      error_ =
          "more than " + std::to_string(kMostValues) + " values, more than any character holds";
      return nullptr;
    }
    if (parent.kind == Node::Kind::Object) parent.keys.push_back(std::move(key_));
    return &parent.items.emplace_back();
  }
  bool open(Node::Kind kind) {
    if (open_.size() + skipped_ >= kDeepestNesting) {
      error_ = "arrays and objects nested more than " + std::to_string(kDeepestNesting) + " deep";
      return false;
    }
    Node* node = add();
    if (node == nullptr) {
      if (!error_.empty()) return false;
      ++skipped_;
      return true;
    }
    node->kind = kind;
    open_.push_back(node);
    return true;
  }
  bool close() {
    if (skipped_ > 0) {
      --skipped_;
    } else {
      open_.pop_back();
    }
    return true;
  }
  // The JSON path of the value being read, as the applier names paths.
  std::string pathHere() const {
    std::string path;
    for (std::size_t level = 0; level < open_.size(); ++level) {
      const Node& node = *open_[level];
      const bool innermost = level + 1 == open_.size();
      if (node.kind == Node::Kind::Object) {
        if (level > 0) path += '.';
        path += innermost ? key_ : node.keys.back();
      } else {
        // The innermost array's value is not added yet; an outer one's is.
        path += "[" + std::to_string(innermost ? node.length : node.length - 1) + "]";
      }
    }
    return path.empty() ? "the document" : path;
  }

  Node root_;
  std::vector<Node*> open_;  // the arrays and objects not yet closed, outermost first
  std::size_t skipped_ = 0;  // the arrays and objects open within a value not kept
  std::size_t values_ = 0;
  std::string key_;
  std::string error_;
  std::size_t errorAt_ = 0;
};

// The parser's words for a NUL at `at`, with its line and column as the
// parser counts them.
std::string nulError(std::string_view document, std::size_t at) {
  const std::string_view before = document.substr(0, at);
  const std::size_t line =
      1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t lineStart =
      before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
  return "parse error at line " + std::to_string(line) + ", column " +
         std::to_string(at - lineStart + 1) +
         ": syntax error - a NUL byte (U+0000), which no JSON text holds";
}

std::string kindName(const Node& node) {
  switch (node.kind) {
    case Node::Kind::Null: return "null";
    case Node::Kind::Boolean: return "a boolean";
    case Node::Kind::Integer:
    case Node::Kind::Float: return "a number";
    case Node::Kind::String: return "a string";
    case Node::Kind::Array: return "an array";
    case Node::Kind::Object: return "an object";
  }
  return "a value";
}

// "1 entry", "2 entries".
std::string counted(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// A value in a message: a number as written, a short string quoted.
std::string shown(const Node& node) {
  if (node.kind == Node::Kind::Integer || node.kind == Node::Kind::Float) return node.text;
  if (node.kind == Node::Kind::String && node.text.size() <= 40)
    return console::jsonString(node.text);
  return kindName(node);
}

// A decimal number as digits and a power of ten: value = digits * 10^exponent,
// the digits without leading or trailing zeros (none for zero), so two texts
// of the same value compare equal.
struct Decimal {
  bool negative = false;
  std::string digits;
  long exponent = 0;
  friend bool operator==(const Decimal&, const Decimal&) = default;
};

Decimal normalised(bool negative, std::string digits, long exponent) {
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return {negative, "", 0};
  digits.erase(0, first);
  const std::size_t last = digits.find_last_not_of('0');
  exponent += static_cast<long>(digits.size() - 1 - last);
  digits.erase(last + 1);
  return {negative, std::move(digits), exponent};
}

// A JSON number's text, which the parser has already checked.
Decimal decimalOf(std::string_view text) {
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  std::string digits;
  long exponent = 0;
  std::size_t k = 0;
  bool fraction = false;
  for (; k < text.size() && text[k] != 'e' && text[k] != 'E'; ++k) {
    if (text[k] == '.') {
      fraction = true;
    } else {
      digits += text[k];
      if (fraction) --exponent;
    }
  }
  if (k < text.size()) {
    ++k;
    bool below = false;
    if (k < text.size() && (text[k] == '+' || text[k] == '-')) below = text[k++] == '-';
    long power = 0;
    // Saturates: such a power is far outside any single once the number has
    // passed the range test.
    for (; k < text.size(); ++k) power = std::min(power * 10 + (text[k] - '0'), 1'000'000L);
    exponent += below ? -power : power;
  }
  return normalised(negative, std::move(digits), exponent);
}

// The exact value of a finite single in decimal: its significand times a
// power of two, worked out in base 10^9.
Decimal exactDecimal(float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  const std::uint32_t biased = (bits >> 23) & 0xFF;
  std::uint64_t significand = bits & 0x7FFFFF;
  int power = -149;
  if (biased != 0) {
    significand |= 0x800000;
    power = static_cast<int>(biased) - 150;
  }
  constexpr std::uint64_t kBase = 1'000'000'000;
  std::vector<std::uint64_t> limbs = {significand % kBase, significand / kBase};
  const auto multiply = [&limbs](std::uint64_t factor) {
    std::uint64_t carry = 0;
    for (std::uint64_t& limb : limbs) {
      const std::uint64_t product = limb * factor + carry;
      limb = product % kBase;
      carry = product / kBase;
    }
    if (carry != 0) limbs.push_back(carry);
  };
  // m * 2^p is m * 2^p for p >= 0, and m * 5^-p * 10^p below.
  for (int k = 0; k < std::abs(power); ++k) multiply(power >= 0 ? 2 : 5);
  std::string digits;
  for (auto limb = limbs.rbegin(); limb != limbs.rend(); ++limb) {
    const std::string part = std::to_string(*limb);
    digits += std::string(9 - part.size(), '0') + part;
  }
  return normalised(std::signbit(value), std::move(digits), power >= 0 ? 0 : power);
}

// One value of the scalar block.
using ScalarSlot = std::variant<std::int16_t*, std::int32_t*, float*, Raw4*>;

std::vector<ScalarSlot> scalarSlots(CharacterRecord& r) {
  std::vector<ScalarSlot> slots;
  slots.reserve(fields::kScalarValues);
  fields::forEachScalar([&]<class Scalar>(const Scalar& scalar, std::size_t) {
    if constexpr (requires { Scalar::length; }) {
      for (std::int16_t& value : r.*scalar.member) slots.emplace_back(&value);
    } else {
      slots.emplace_back(&(r.*scalar.member));
    }
  });
  return slots;
}

// A scalar read from the document: its bits as stored (little-endian for
// the raw bytes), and where it was given.
struct GivenScalar {
  std::uint32_t bits = 0;
  const Node* node = nullptr;
  std::string path;
};

// Reads the document's values from its nodes into fields, one problem a
// line naming its path for each value that does not fit.
class ValueReader {
 public:
  explicit ValueReader(std::vector<std::string>& problems) : problems_(problems) {}

  void problem(std::string_view path, std::string_view what) {
    problems_.push_back(std::string(path) + ": " + std::string(what));
  }
  bool expect(const Node& node, Node::Kind kind, std::string_view path, std::string_view what) {
    if (node.kind == kind) return true;
    problem(path, "expected " + std::string(what) + ", got " + kindName(node));
    return false;
  }

  // An integer in min..max, else a problem and nullopt.
  std::optional<std::int64_t> integer(const Node& node, std::string_view path, std::int64_t min,
                                      std::int64_t max) {
    const std::string range = " is outside " + std::to_string(min) + ".." + std::to_string(max);
    if (node.kind == Node::Kind::Float) {
      // Only an integer too long for 64 bits reaches here without a point
      // or an exponent.
      if (node.text.find_first_of(".eE") == std::string::npos) {
        problem(path, node.text + range);
      } else {
        problem(path, node.text + " is not an integer");
      }
      return std::nullopt;
    }
    if (!expect(node, Node::Kind::Integer, path, "an integer")) return std::nullopt;
    const auto limit =
        static_cast<std::uint64_t>(node.negative ? -(min + 1) : max) + (node.negative ? 1u : 0u);
    if (node.magnitude > limit) {
      problem(path, node.text + range);
      return std::nullopt;
    }
    return node.negative ? -static_cast<std::int64_t>(node.magnitude - 1) - 1
                         : static_cast<std::int64_t>(node.magnitude);
  }

  std::optional<std::int16_t> word(const Node& node, std::string_view path) {
    const auto value = integer(node, path, INT16_MIN, INT16_MAX);
    if (!value) return std::nullopt;
    return static_cast<std::int16_t>(*value);
  }

  // The bytes of a string through code page 437: U+0000 is byte 0.
  std::optional<std::string> bytes(const Node& node, std::string_view path) {
    if (!expect(node, Node::Kind::String, path, "a string")) return std::nullopt;
    std::string out;
    bool ok = true;
    const std::string& text = node.text;  // valid UTF-8: the parser checks it
    for (std::size_t k = 0; k < text.size();) {
      const console::Utf8Piece piece = console::readUtf8(std::string_view(text).substr(k));
      const char32_t code = piece.codePoint;
      const std::size_t length = piece.length;
      k += length;
      if (code == 0) {
        out += '\0';
      } else if (const auto screen = console::unicodeToCp437(code)) {
        out += static_cast<char>(*screen);
      } else {
        // U+ and at least four digits, as the Unicode standard names a
        // character.
        std::string what = "U+";
        const int digits = code > 0xFFFFF ? 6 : code > 0xFFFF ? 5 : 4;
        console::appendHex(what, static_cast<std::uint32_t>(code), digits, console::HexCase::Upper);
        const bool printable = code >= 0xA0 || (code >= 0x20 && code < 0x7F);
        // Appended, not " " + text: GCC 12 at -O3 reports a false -Wrestrict
        // there.
        if (printable) what.append(1, ' ').append(text, k - length, length);
        problem(path, what + " has no code page 437 code");
        ok = false;
      }
    }
    if (!ok) return std::nullopt;
    return out;
  }

  void text(const Node& node, std::string_view path, std::string& field) {
    std::optional<std::string> value = bytes(node, path);
    if (!value) return;
    if (value->size() > fields::kLongestText) {
      problem(path, std::to_string(value->size()) + " characters, more than the " +
                        std::to_string(fields::kLongestText) + " a string holds");
      return;
    }
    field = std::move(*value);
  }

  // An array of exactly `count` elements, else a problem.
  bool sized(const Node& node, std::string_view path, std::size_t count, std::string_view one,
             std::string_view many) {
    if (!expect(node, Node::Kind::Array, path, "an array")) return false;
    if (node.length == count) return true;
    problem(path, counted(node.length, one, many) + ", expected " + std::to_string(count));
    return false;
  }

  static std::string at(std::string_view path, std::size_t index) {
    return std::string(path) + "[" + std::to_string(index) + "]";
  }

  void words(const Node& node, std::string_view path, std::span<std::int16_t> field) {
    if (!sized(node, path, field.size(), "number", "numbers")) return;
    for (std::size_t k = 0; k < field.size(); ++k) {
      if (const auto value = word(node.items[k], at(path, k))) field[k] = *value;
    }
  }

  void table(const Node& node, std::string_view path, std::span<std::int16_t> field,
             std::size_t rowCount) {
    if (!sized(node, path, rowCount, "row", "rows")) return;
    const std::size_t columns = field.size() / rowCount;
    for (std::size_t row = 0; row < rowCount; ++row) {
      words(node.items[row], at(path, row), field.subspan(row * columns, columns));
    }
  }

  template <std::size_t N>
  void rows(const Node& node, std::string_view path, std::vector<Words<N>>& field) {
    if (!expect(node, Node::Kind::Array, path, "an array")) return;
    std::vector<Words<N>> values(
        std::min<std::size_t>(node.items.size(), fields::kLongestList + 1));
    for (std::size_t row = 0; row < values.size(); ++row) {
      words(node.items[row], at(path, row), values[row]);
    }
    if (tooLong(node, path)) return;
    field = std::move(values);
  }

  void nameList(const Node& node, std::string_view path, std::vector<std::string>& field) {
    if (!expect(node, Node::Kind::Array, path, "an array")) return;
    std::vector<std::string> values(
        std::min<std::size_t>(node.items.size(), fields::kLongestList + 1));
    for (std::size_t k = 0; k < values.size(); ++k) text(node.items[k], at(path, k), values[k]);
    if (tooLong(node, path)) return;
    field = std::move(values);
  }

  // A list's count is a word, so it holds at most 32767 entries.
  bool tooLong(const Node& node, std::string_view path) {
    if (node.length <= fields::kLongestList) return false;
    problem(path, std::to_string(node.length) + " entries, more than the " +
                      std::to_string(fields::kLongestList) + " a count can say");
    return true;
  }

  template <std::size_t N>
  void fixedTexts(const Node& node, std::string_view path, std::array<Text6, N>& field) {
    if (!sized(node, path, N, "text", "texts")) return;
    for (std::size_t k = 0; k < N; ++k) {
      const std::string where = at(path, k);
      const std::optional<std::string> value = bytes(node.items[k], where);
      if (!value) continue;
      Text6& entry = field[k];
      if (value->size() != entry.size()) {
        problem(where, counted(value->size(), "character", "characters") + ", expected " +
                           std::to_string(entry.size()));
        continue;
      }
      std::copy(value->begin(), value->end(), entry.begin());
    }
  }

  template <std::size_t N>
  void pairTable(const Node& node, std::string_view path, const fields::PairsField<N>& f,
                 std::array<PairEntry, N>& pairs) {
    if (!sized(node, path, N, "entry", "entries")) return;
    for (std::size_t k = 0; k < N; ++k) {
      const Node& entry = node.items[k];
      const std::string where = at(path, k);
      if (!expect(entry, Node::Kind::Object, where, "an object")) continue;
      std::set<std::string, std::less<>> seen;
      for (std::size_t n = 0; n < entry.items.size(); ++n) {
        const std::string& key = entry.keys[n];
        const Node& value = entry.items[n];
        const std::string inner = where + "." + key;
        if (!seen.insert(key).second) {
          problem(where + "." + console::quoteKey(key), "given more than once");
        } else if (key == f.first || key == f.second) {
          if (const auto number = word(value, inner)) {
            (key == f.first ? pairs[k].first : pairs[k].second) = *number;
          }
        } else {
          problem(where + "." + console::quoteKey(key), "no such key");
        }
      }
    }
  }

  // A single: a number that is exactly one, or the shortest decimal of one;
  // else {"float32": "8 hex digits"}, its bits, for what JSON cannot carry.
  std::optional<float> single(const Node& node, std::string_view path) {
    if (node.kind == Node::Kind::Object) {
      const std::string where = std::string(path) + ".float32";
      if (node.keys.size() != 1 || node.keys.front() != "float32") {
        problem(path, "expected a number or {\"float32\": \"8 hex digits\"}");
        return std::nullopt;
      }
      const std::optional<std::uint32_t> bits = hex(node.items.front(), where);
      if (!bits) return std::nullopt;
      return std::bit_cast<float>(*bits);
    }
    if (node.kind != Node::Kind::Integer && node.kind != Node::Kind::Float) {
      problem(path, "expected a number or {\"float32\": \"8 hex digits\"}, got " + kindName(node));
      return std::nullopt;
    }
    float value = 0;
    const char* first = node.text.data();
    const char* last = first + node.text.size();
    const std::from_chars_result read = singleFromChars(first, last, value);
    if (read.ec != std::errc{} || read.ptr != last) {
      problem(path, node.text + " is outside the range of a single");
      return std::nullopt;
    }
    const Decimal given = decimalOf(node.text);
    // A whole number is written in full, every digit exact; its shortest
    // digits (1.2345679e11 for 123456790528) are taken too.
    if (given != exactDecimal(value) && given != decimalOf(shortestSingleText(value)) &&
        given != decimalOf(shortestSingleScientific(value))) {
      problem(path, node.text + " is not a single-precision value (the nearest is " +
                        shortestSingleText(value) + ")");
      return std::nullopt;
    }
    return value;
  }

  // 8 hex digits: a 32-bit value, the most significant digit first.
  std::optional<std::uint32_t> hex(const Node& node, std::string_view path) {
    if (!expect(node, Node::Kind::String, path, "a string of 8 hex digits")) return std::nullopt;
    std::uint32_t value = 0;
    const std::string& text = node.text;
    bool ok = text.size() == 8;
    for (std::size_t k = 0; ok && k < text.size(); ++k) {
      const char c = text[k];
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      ok = digit >= 0;
      value = (value << 4) | static_cast<std::uint32_t>(digit & 15);
    }
    if (!ok) {
      problem(path, shown(node) + " is not 8 hex digits");
      return std::nullopt;
    }
    return value;
  }

 private:
  std::vector<std::string>& problems_;
};

// The scalar block: each value given in the "scalars" array or under its
// own name, stored into the record once the two agree.
class ScalarBlock {
 public:
  ScalarBlock(CharacterRecord& record, ValueReader& values)
      : slots_(scalarSlots(record)), values_(values) {}

  void named(std::size_t position, const std::string& key, const Node& value) {
    if (auto given = scalar(slots_[position - 1], value, key)) {
      byName_.emplace(position, std::move(*given));
    }
  }

  void array(const Node& node, std::string_view path) {
    if (!values_.sized(node, path, slots_.size(), "value", "values")) return;
    for (std::size_t k = 0; k < slots_.size(); ++k) {
      if (auto given = scalar(slots_[k], node.items[k], ValueReader::at(path, k))) {
        inArray_.emplace(k + 1, std::move(*given));
      }
    }
  }

  // A named scalar given both ways must say the same; then every value
  // given is stored.
  void finish() {
    for (const auto& [position, given] : byName_) {
      const auto other = inArray_.find(position);
      if (other != inArray_.end() && other->second.bits != given.bits) {
        values_.problem(given.path, shown(*given.node) + " disagrees with " + other->second.path +
                                        ": " + shown(*other->second.node));
      }
    }
    for (const auto& [position, given] : inArray_) store(slots_[position - 1], given.bits);
    for (const auto& [position, given] : byName_) store(slots_[position - 1], given.bits);
  }

 private:
  std::optional<GivenScalar> scalar(ScalarSlot slot, const Node& node, std::string path) {
    std::optional<std::uint32_t> bits;
    if (std::holds_alternative<std::int16_t*>(slot)) {
      if (const auto value = values_.word(node, path)) bits = static_cast<std::uint16_t>(*value);
    } else if (std::holds_alternative<std::int32_t*>(slot)) {
      if (const auto value = values_.integer(node, path, INT32_MIN, INT32_MAX)) {
        bits = static_cast<std::uint32_t>(*value);
      }
    } else if (std::holds_alternative<float*>(slot)) {
      if (const auto value = values_.single(node, path))
        bits = std::bit_cast<std::uint32_t>(*value);
    } else if (const auto value = values_.hex(node, path)) {
      // The raw bytes are written in file order, so the first digit pair is
      // the first byte.
      bits =
          (*value >> 24) | ((*value >> 8) & 0xFF00u) | ((*value << 8) & 0xFF0000u) | (*value << 24);
    }
    if (!bits) return std::nullopt;
    return GivenScalar{*bits, &node, std::move(path)};
  }

  static void store(ScalarSlot slot, std::uint32_t bits) {
    if (auto* word = std::get_if<std::int16_t*>(&slot)) {
      **word = static_cast<std::int16_t>(static_cast<std::uint16_t>(bits));
    } else if (auto* number = std::get_if<std::int32_t*>(&slot)) {
      **number = static_cast<std::int32_t>(bits);
    } else if (auto* value = std::get_if<float*>(&slot)) {
      **value = std::bit_cast<float>(bits);
    } else {
      Raw4& raw = *std::get<Raw4*>(slot);
      for (std::size_t k = 0; k < raw.size(); ++k) {
        raw[k] = static_cast<std::uint8_t>(bits >> (8 * k));
      }
    }
  }

  std::vector<ScalarSlot> slots_;  // into the record
  ValueReader& values_;
  std::map<std::size_t, GivenScalar> inArray_;
  std::map<std::size_t, GivenScalar> byName_;
};

// Reads the document into a copy of the record, collecting problems: each
// key to the field it names, through the value reader and the scalar block.
class Applier {
 public:
  explicit Applier(const CharacterRecord& record)
      : record_(record), values_(problems_), scalars_(record_, values_) {}

  void document(const Node& root) {
    if (root.kind != Node::Kind::Object) {
      values_.problem("the document", "expected an object, got " + kindName(root));
      return;
    }
    std::set<std::string, std::less<>> seen;
    for (std::size_t k = 0; k < root.items.size(); ++k) {
      const std::string& key = root.keys[k];
      const Node& value = root.items[k];
      // Names the schema an editor checks the document against; no field.
      if (key == "$schema") continue;
      if (!seen.insert(key).second) {
        values_.problem(console::quoteKey(key), "given more than once");
        continue;
      }
      member(key, value);
    }
    scalars_.finish();
    checkLists();
  }

  std::vector<std::string>& problems() { return problems_; }
  const CharacterRecord& record() const { return record_; }

 private:
  // What each key of the document sets: built once from the field table.
  using Setter = std::function<void(Applier&, const std::string& key, const Node& value)>;
  static const std::map<std::string, Setter, std::less<>>& setters() {
    static const auto map = [] {
      std::map<std::string, Setter, std::less<>> keys;
      fields::forEachField([&keys]<class Field>(const Field& field) {
        if constexpr (!std::is_same_v<Field, fields::SkippedField>) {
          keys.emplace(field.name, [&field](Applier& applier, const std::string& key,
                                            const Node& value) { applier.set(field, key, value); });
        }
      });
      fields::forEachScalar([&keys]<class Scalar>(const Scalar& scalar, std::size_t position) {
        if constexpr (!requires { Scalar::length; }) {
          if (scalar.name.empty()) return;
          keys.emplace(scalar.name,
                       [position](Applier& applier, const std::string& key, const Node& value) {
                         applier.scalars_.named(position, key, value);
                       });
        }
      });
      return keys;
    }();
    return map;
  }

  void member(const std::string& key, const Node& value) {
    const auto& keys = setters();
    if (const auto found = keys.find(key); found != keys.end()) {
      found->second(*this, key, value);
    } else {
      values_.problem(console::quoteKey(key), "no such key");
    }
  }

  void set(const fields::VersionField& f, const std::string& key, const Node& value) {
    if (const auto version = values_.integer(value, key, INT32_MIN, INT32_MAX);
        version && *version != f.saved) {
      values_.problem(key, value.text + " is not " + std::to_string(f.saved) +
                               ", the version every save writes");
    }
  }
  void set(const fields::TextField& f, const std::string& key, const Node& value) {
    values_.text(value, key, record_.*f.member);
  }
  void set(const fields::CountField& f, const std::string& key, const Node& value) {
    if (const auto count = values_.integer(value, key, INT16_MIN, INT16_MAX)) {
      record_.*f.member = static_cast<std::int16_t>(*count);
    }
  }
  void set(const fields::NamesField& f, const std::string& key, const Node& value) {
    values_.nameList(value, key, record_.*f.member);
  }
  template <std::size_t N>
  void set(const fields::RowsField<N>& f, const std::string& key, const Node& value) {
    values_.rows(value, key, record_.*f.member);
  }
  template <std::size_t N>
  void set(const fields::FixedTextsField<N>& f, const std::string& key, const Node& value) {
    values_.fixedTexts(value, key, record_.*f.member);
  }
  template <std::size_t N>
  void set(const fields::PairsField<N>& f, const std::string& key, const Node& value) {
    values_.pairTable(value, key, f, record_.*f.member);
  }
  template <std::size_t N>
  void set(const fields::TableField<N>& f, const std::string& key, const Node& value) {
    values_.table(value, key, record_.*f.member, f.shape.rows);
  }
  template <std::size_t N>
  void set(const fields::VectorField<N>& f, const std::string& key, const Node& value) {
    values_.words(value, key, record_.*f.member);
  }
  void set(const fields::ScalarsField&, const std::string& key, const Node& value) {
    scalars_.array(value, key);
  }

  // Each list's names and values hold as many entries as its count says.
  void checkLists() {
    fields::forEachField([this]<class Count>(const Count& count) {
      if constexpr (std::is_same_v<Count, fields::CountField>) {
        const std::int16_t given = record_.*count.member;
        const auto entries = static_cast<std::size_t>(std::max<int>(given, 0));
        const std::string countText = std::string(count.name) + " is " + std::to_string(given);
        fields::forEachField([&]<class List>(const List& list) {
          if constexpr (requires { list.count; }) {
            const std::size_t size = (record_.*list.member).size();
            if (list.count->member == count.member && size != entries) {
              values_.problem(list.name, counted(size, "entry", "entries") + ", but " + countText);
            }
          }
        });
      }
    });
  }

  CharacterRecord record_;
  std::vector<std::string> problems_;
  ValueReader values_;
  ScalarBlock scalars_;
};

}  // namespace

std::vector<std::string> applyRecordJson(std::string_view document, CharacterRecord& record) {
  // Windows PowerShell's '>' writes text so; the parser would see only a
  // stray byte.
  if (document.starts_with("\xFF\xFE") || document.starts_with("\xFE\xFF")) {
    return {
        "the document is UTF-16 (it begins with a UTF-16 byte-order mark); "
        "it must be UTF-8"};
  }
  // No JSON text holds a NUL, and the parser would take one for the text's
  // end: the text before it is parsed, and unless it is wrong before its
  // end, the NUL is what is wrong.
  const std::size_t nul = document.find('\0');
  const std::string_view text = document.substr(0, nul);
  TreeBuilder builder;
  const bool parsed = nlohmann::json::sax_parse(text.data(), text.data() + text.size(), &builder);
  if (nul != std::string_view::npos && (parsed || builder.errorAt() > text.size())) {
    return {nulError(document, nul)};
  }
  if (!parsed) return {builder.error().empty() ? "the document is not JSON" : builder.error()};
  Applier applier(record);
  applier.document(builder.root());
  if (applier.problems().empty()) record = applier.record();
  return std::move(applier.problems());
}

}  // namespace sheetfix
