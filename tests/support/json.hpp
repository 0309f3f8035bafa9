// A strict little JSON reader for tests: the whole grammar of RFC 8259
// (objects, arrays, strings with every escape, numbers, true, false,
// null), nothing more. parseJson throws std::runtime_error naming the
// offset of the first byte it cannot accept, so "the output is JSON" is a
// real check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace test_support {

// Parses JSON text into a tree of values that tests can walk. parseJson runs a Reader over the
// text by recursive descent: document() asks element() for one value, and objects and arrays call
// element() again for what they hold. The methods share one position, pos_, which only moves
// forward, so each leaves it just past what it took. Asking a value for the wrong kind, a missing
// key or an index out of range throws, so a test fails there instead of reading a default.
struct Json {
  using Object = std::map<std::string, Json, std::less<>>;
  using Array = std::vector<Json>;
  // null, boolean, number (its text as written), string, array, object.
  struct Number {
    std::string text;
  };
  std::variant<std::nullptr_t, bool, Number, std::string, Array, Object> value;
  // The map sorts its entries by key, so the written order would be lost without this list.
  std::vector<std::string> keys;  // an object's keys in the order written

  bool isNumber() const { return std::holds_alternative<Number>(value); }
  bool isString() const { return std::holds_alternative<std::string>(value); }
  const std::string& number() const { return std::get<Number>(value).text; }
  long long integer() const {
    std::size_t used = 0;
    // stoll stops at the first character it can't use, so comparing the used length with the whole
    // text refuses fractions and exponents: 12 uses 2 of 2 characters, 1.0 and 1e3 only 1 of 3. A
    // number beyond long long throws std::out_of_range from stoll itself.
    const long long n = std::stoll(number(), &used);
    if (used != number().size()) throw std::runtime_error("not an integer: " + number());
    return n;
  }
  const std::string& string() const { return std::get<std::string>(value); }
  const Array& array() const { return std::get<Array>(value); }
  const Object& object() const { return std::get<Object>(value); }
  const Json& operator[](std::string_view key) const {
    const auto found = object().find(key);
    if (found == object().end()) throw std::runtime_error("no key " + std::string(key));
    return found->second;
  }
  const Json& operator[](std::size_t k) const { return array().at(k); }
};

namespace json_detail {

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  Json document() {
    Json value = element();
    if (pos_ != text_.size()) fail("text after the value");
    return value;
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    throw std::runtime_error("JSON: " + what + " at offset " + std::to_string(pos_));
  }
  void space() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                   text_[pos_] == '\n' || text_[pos_] == '\r')) {
      ++pos_;
    }
  }
  bool take(char c) {
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  void expect(char c) {
    if (!take(c)) fail(std::string("expected '") + c + "'");
  }
  bool word(std::string_view w) {
    // Near the end substr gives a shorter view, which can't equal w, so no bounds check is needed.
    // pos_ stays put on a mismatch, which lets bare() try the next word.
    if (text_.substr(pos_, w.size()) != w) return false;
    pos_ += w.size();
    return true;
  }

  Json element() {
    space();
    Json value = bare();
    space();
    return value;
  }

  Json bare() {
    Json json;
    if (pos_ >= text_.size()) fail("end of text");
    const char c = text_[pos_];
    if (c == '{') {
      ++pos_;
      Json::Object object;
      space();
      if (!take('}')) {
        do {
          space();
          std::string key = string();
          space();
          expect(':');
          // emplace would silently keep the first of two equal keys, so a repeat has to be caught
          // here.
          if (object.count(key) != 0) fail("duplicate key " + key);
          json.keys.push_back(key);
          object.emplace(std::move(key), element());
        } while (take(','));
        expect('}');
      }
      json.value = std::move(object);
    } else if (c == '[') {
      ++pos_;
      Json::Array array;
      space();
      if (!take(']')) {
        // element() takes the white space on both sides, so a comma or bracket comes next. After a
        // trailing comma, as in [1,], it finds no value and fails.
        do array.push_back(element());
        while (take(','));
        expect(']');
      }
      json.value = std::move(array);
    } else if (c == '"') {
      json.value = string();
    } else if (word("true")) {
      json.value = true;
    } else if (word("false")) {
      json.value = false;
    } else if (word("null")) {
      json.value = nullptr;
    } else {
      // Whatever starts no other kind lands here, and number() rejects it when it has no digit.
      json.value = Json::Number{number()};
    }
    return json;
  }

  std::string number() {
    const std::size_t start = pos_;
    const auto digits = [this] {
      const std::size_t from = pos_;
      while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
      return pos_ - from;
    };
    take('-');
    // A leading zero stands alone: in 01 the number ends after the 0, and the caller then fails on
    // the 1.
    if (take('0')) {
    } else if (digits() == 0) {
      fail("not a value");
    }
    if (take('.') && digits() == 0) fail("no digits after the point");
    if (take('e') || take('E')) {
      if (!take('+')) take('-');
      if (digits() == 0) fail("no digits in the exponent");
    }
    return std::string(text_.substr(start, pos_ - start));
  }

  unsigned hex4() {
    unsigned value = 0;
    for (int k = 0; k < 4; ++k) {
      if (pos_ >= text_.size()) fail("short \\u escape");
      const char h = text_[pos_++];
      value <<= 4;
      if (h >= '0' && h <= '9')
        value |= static_cast<unsigned>(h - '0');
      else if (h >= 'a' && h <= 'f')
        value |= static_cast<unsigned>(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F')
        value |= static_cast<unsigned>(h - 'A' + 10);
      else
        fail("bad \\u escape");
    }
    return value;
  }

  // Picks the length by range and puts six bits in each following byte: 0xE9 becomes C3 A9, 0x20AC
  // becomes E2 82 AC. string() pairs or refuses surrogates first, so none gets here.
  static void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }

  std::string string() {
    expect('"');
    std::string out;
    for (;;) {
      if (pos_ >= text_.size()) fail("unterminated string");
      // Unsigned, since where char is signed a byte from 0x80 up would be negative and fail the
      // control character test below. Raw UTF-8 passes through as written.
      const auto c = static_cast<unsigned char>(text_[pos_++]);
      if (c == '"') return out;
      if (c < 0x20) fail("raw control character in a string");
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      if (pos_ >= text_.size()) fail("unterminated escape");
      const char e = text_[pos_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          char32_t code = hex4();
          if (code >= 0xD800 && code < 0xDC00) {
            if (!word("\\u")) fail("lone high surrogate");
            const unsigned low = hex4();
            if (low < 0xDC00 || low >= 0xE000) fail("bad low surrogate");
            // Each half carries ten bits above its base: D83D DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          } else if (code >= 0xDC00 && code < 0xE000) {
            fail("lone low surrogate");
          }
          appendUtf8(out, code);
          break;
        }
        default: fail("unknown escape");
      }
    }
  }

  // A view only: the text must outlive the Reader, while the values built from it own their
  // strings.
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace json_detail

inline Json parseJson(std::string_view text) { return json_detail::Reader(text).document(); }

}  // namespace test_support
