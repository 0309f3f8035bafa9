// A parsed JSON value that keeps each number's text as written, and an
// object's members in the order written: what --dry-run, --set and --edit
// compare and rewrite, so that a value goes out again exactly as --print
// wrote it.
//
// Built only with the JSON library (SPT_HAVE_JSON).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sheetfix {

struct JsonValue {
  enum class Kind : std::uint8_t { Null, Boolean, Number, String, Array, Object };
  Kind kind = Kind::Null;
  // Number: its text; String: its UTF-8; Boolean: "true" or "false".
  std::string text;
  std::vector<JsonValue> items;   // an array's elements, an object's values
  std::vector<std::string> keys;  // an object's keys, one for each of items

  // The member `key` of an object, or nullptr.
  const JsonValue* member(std::string_view key) const;
  JsonValue* member(std::string_view key);
  friend bool operator==(const JsonValue&, const JsonValue&) = default;
};

// The value of `text`, or nullopt with `error` set to the parser's words
// (with the position it stopped at).
std::optional<JsonValue> parseJsonValue(std::string_view text, std::string& error);

// The value as --print writes a value within a line: "[1, 2]",
// {"first": 1, "second": 2}, strings escaped as --print escapes them.
std::string compactJson(const JsonValue& value);

// An object as --print lays a document out: a member a line, and an array
// of arrays or objects an element a line; ended by a line end.
std::string documentJson(const JsonValue& object);

}  // namespace sheetfix
