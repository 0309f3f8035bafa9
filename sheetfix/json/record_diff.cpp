/*
 * Finds what differs between two records by parsing their JSON documents and walking both trees
 * side by side. recordDifferences writes each record with recordJson and passes the texts to
 * documentDifferences, which first evens out the "scalars" entries that named members repeat. One
 * Differ then compares the members in the first document's order, extending the path as it
 * recurses and appending a line where it can go no deeper.
 */
#include "sheetfix/json/record_diff.hpp"

#include <algorithm>
#include <stdexcept>

#include "sheetfix/json/json_value.hpp"
#include "sheetfix/json/json_writer.hpp"
#include "sheetfix/record/field_table.hpp"

namespace sheetfix {
namespace {

constexpr std::string_view kNone = "(none)";

// The text is recordJson's own output, so a parse failure is an error of the program, not of its
// user: hence logic_error.
JsonValue parsed(std::string_view text) {
  std::string error;
  std::optional<JsonValue> value = parseJsonValue(text, error);
  if (!value) throw std::logic_error("a record's document is not JSON: " + error);
  return std::move(*value);
}

// {"float32": "..."} is one value, not a member to compare on its own.
bool isLeafObject(const JsonValue& value) {
  return value.kind == JsonValue::Kind::Object && value.keys.size() == 1 &&
         value.keys.front() == "float32";
}

class Differ {
 public:
  explicit Differ(std::vector<std::string>& lines) : lines_(lines) {}

  void compare(const std::string& path, const JsonValue& before, const JsonValue& after) {
    if (before == after) return;
    if (before.kind == JsonValue::Kind::Array && after.kind == JsonValue::Kind::Array) {
      // Entries are paired by index, not by content. At most one of the two tail loops runs: 3
      // entries against 5 give [3] and [4] as "(none) -> value".
      const std::size_t common = std::min(before.items.size(), after.items.size());
      for (std::size_t k = 0; k < common; ++k)
        compare(at(path, k), before.items[k], after.items[k]);
      for (std::size_t k = common; k < before.items.size(); ++k) {
        line(at(path, k), compactJson(before.items[k]), kNone);
      }
      for (std::size_t k = common; k < after.items.size(); ++k) {
        line(at(path, k), kNone, compactJson(after.items[k]));
      }
      return;
    }
    // Equal key lists, order included, let one index serve both sides. Other objects are shown
    // whole by the last line.
    if (before.kind == JsonValue::Kind::Object && after.kind == JsonValue::Kind::Object &&
        before.keys == after.keys && !isLeafObject(before)) {
      for (std::size_t k = 0; k < before.items.size(); ++k) {
        compare(path + "." + before.keys[k], before.items[k], after.items[k]);
      }
      return;
    }
    // Also reached when the kinds differ, as for a single that goes from a number to {"float32":
    // ...}.
    line(path, compactJson(before), compactJson(after));
  }

 private:
  static std::string at(const std::string& path, std::size_t index) {
    return path + "[" + std::to_string(index) + "]";
  }
  void line(const std::string& path, std::string_view before, std::string_view after) {
    lines_.push_back(path + ": " + std::string(before) + " -> " + std::string(after));
  }

  std::vector<std::string>& lines_;
};

}  // namespace

const std::vector<std::pair<std::size_t, std::string>>& namedScalarPositions() {
  static const std::vector<std::pair<std::size_t, std::string>> positions = [] {
    std::vector<std::pair<std::size_t, std::string>> found;
    fields::forEachScalar([&found]<class Scalar>(const Scalar& scalar, std::size_t position) {
      if constexpr (requires { scalar.name; }) {
        // Positions arrive counted from 1, so the first value of the block gets index 0.
        if (!scalar.name.empty()) found.emplace_back(position - 1, std::string(scalar.name));
      }
    });
    return found;
  }();
  return positions;
}

std::vector<std::string> documentDifferences(std::string_view beforeText,
                                             std::string_view afterText) {
  const JsonValue before = parsed(beforeText);
  JsonValue after = parsed(afterText);
  // A named scalar's entry in "scalars" says what its name's line says.
  if (JsonValue* scalars = after.member("scalars"); scalars && before.member("scalars")) {
    const JsonValue& old = *before.member("scalars");
    for (const auto& [position, name] : namedScalarPositions()) {
      if (position < scalars->items.size() && position < old.items.size()) {
        scalars->items[position] = old.items[position];
      }
    }
  }
  std::vector<std::string> lines;
  Differ differ(lines);
  for (std::size_t k = 0; k < before.keys.size(); ++k) {
    // A key in only one document would give no line, but recordJson writes the same keys for every
    // record.
    if (const JsonValue* value = after.member(before.keys[k])) {
      differ.compare(before.keys[k], before.items[k], *value);
    }
  }
  return lines;
}

std::vector<std::string> recordDifferences(const CharacterRecord& before,
                                           const CharacterRecord& after) {
  return documentDifferences(recordJson(before), recordJson(after));
}

}  // namespace sheetfix
