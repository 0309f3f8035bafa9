/*
 * Turns JSON text into a JsonValue tree and writes such trees back out. Parsing is event driven:
 * nlohmann's SAX parser calls Builder, which hangs each value under the innermost open array or
 * object, so the library's own document type, with its sorted keys and converted floats, is never
 * built. Writing goes through appendCompact, which documentJson wraps in a line layout for the
 * outermost object. An object's keys and items are parallel vectors, and the code on both sides
 * relies on their having equal length.
 */
#include "sheetfix/json/json_value.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "console/text/json_text.hpp"

namespace sheetfix {
namespace {

// Builds the tree from the library's parse events.
class Builder {
 public:
  using json = nlohmann::json;

  bool null() { return add(JsonValue::Kind::Null, ""); }
  bool boolean(bool value) { return add(JsonValue::Kind::Boolean, value ? "true" : "false"); }
  bool number_integer(json::number_integer_t value) {
    return add(JsonValue::Kind::Number, std::to_string(value));
  }
  bool number_unsigned(json::number_unsigned_t value) {
    return add(JsonValue::Kind::Number, std::to_string(value));
  }
  // The parsed double is ignored and the source text kept, so 1.10 stays "1.10". Integers too
  // large for 64 bits also arrive here and keep their digits.
  bool number_float(json::number_float_t, const json::string_t& text) {
    std::string written = text;
    // The library writes the locale's decimal point into the text.
    for (char& c : written) {
      if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == 'e' || c == 'E')) c = '.';
    }
    return add(JsonValue::Kind::Number, std::move(written));
  }
  bool string(json::string_t& value) { return add(JsonValue::Kind::String, std::move(value)); }
  bool binary(json::binary_t&) { return false; }  // not in JSON text
  bool start_object(std::size_t) { return open(JsonValue::Kind::Object); }
  bool key(json::string_t& name) {
    key_ = std::move(name);
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(JsonValue::Kind::Array); }
  bool end_array() { return close(); }
  // The message is copied, since the exception belongs to the parser; returning false ends the
  // parse.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    // "[json.exception.parse_error.101] parse error at line 1, column 2: ..."
    const std::string_view what = error.what();
    const std::size_t start = what.find("] ");
    error_ = std::string(start == std::string_view::npos ? what : what.substr(start + 2));
    return false;
  }

  JsonValue& root() { return root_; }
  const std::string& error() const { return error_; }

 private:
  // Makes the slot for the next value: the root when nothing is open, otherwise a new last item of
  // the innermost container. For an object the pending key is pushed along with it, which keeps
  // keys and items in step.
  JsonValue* place() {
    if (open_.empty()) return &root_;
    JsonValue& parent = *open_.back();
    if (parent.kind == JsonValue::Kind::Object) parent.keys.push_back(std::move(key_));
    return &parent.items.emplace_back();
  }
  bool add(JsonValue::Kind kind, std::string text) {
    JsonValue* value = place();
    value->kind = kind;
    value->text = std::move(text);
    return true;
  }
  bool open(JsonValue::Kind kind) {
    // A character's document nests three deep; a bound keeps a hostile
    // one off a deep recursion.
    if (open_.size() >= 32) {
      error_ = "arrays and objects nested more than 32 deep";
      return false;
    }
    JsonValue* value = place();
    value->kind = kind;
    open_.push_back(value);
    return true;
  }
  bool close() {
    open_.pop_back();
    return true;
  }

  JsonValue root_;
  // Path from the root to the innermost open container. The pointers stay valid because only the
  // last one's items grow, and a reallocation there moves children that are already closed.
  std::vector<JsonValue*> open_;
  std::string key_;
  std::string error_;
};

void appendCompact(std::string& out, const JsonValue& value) {
  switch (value.kind) {
    case JsonValue::Kind::Null: out += "null"; return;
    case JsonValue::Kind::Boolean:
    case JsonValue::Kind::Number: out += value.text; return;
    case JsonValue::Kind::String:
      out += '"';
      console::appendJsonEscaped(out, value.text);
      out += '"';
      return;
    case JsonValue::Kind::Array:
      out += '[';
      for (std::size_t k = 0; k < value.items.size(); ++k) {
        if (k > 0) out += ", ";
        appendCompact(out, value.items[k]);
      }
      out += ']';
      return;
    case JsonValue::Kind::Object:
      out += '{';
      for (std::size_t k = 0; k < value.items.size(); ++k) {
        if (k > 0) out += ", ";
        out += '"';
        console::appendJsonEscaped(out, value.keys[k]);
        out += "\": ";
        appendCompact(out, value.items[k]);
      }
      out += '}';
      return;
  }
}

}  // namespace

const JsonValue* JsonValue::member(std::string_view key) const {
  // A linear search, so with a duplicate key the first one wins. Values other than objects have no
  // keys and give nullptr.
  const auto found = std::find(keys.begin(), keys.end(), key);
  if (found == keys.end()) return nullptr;
  return &items[static_cast<std::size_t>(found - keys.begin())];
}

JsonValue* JsonValue::member(std::string_view key) {
  // as_const picks the const overload; without it this would call itself forever.
  return const_cast<JsonValue*>(std::as_const(*this).member(key));
}

std::optional<JsonValue> parseJsonValue(std::string_view text, std::string& error) {
  Builder builder;
  if (!nlohmann::json::sax_parse(text.data(), text.data() + text.size(), &builder)) {
    // The error is empty when a handler stopped the parse without giving a reason.
    error = builder.error().empty() ? "not JSON" : builder.error();
    return std::nullopt;
  }
  return std::move(builder.root());
}

std::string documentJson(const JsonValue& object) {
  std::string out = "{\n";
  for (std::size_t k = 0; k < object.items.size(); ++k) {
    const JsonValue& value = object.items[k];
    out += "  \"";
    console::appendJsonEscaped(out, object.keys[k]);
    out += "\": ";
    // all_of is true for an empty array, hence the separate test: [] stays on one line, as does a
    // mixed [1, [2]], while [[1, 2], [3]] gets a line for each element.
    const bool nested =
        value.kind == JsonValue::Kind::Array && !value.items.empty() &&
        std::all_of(value.items.begin(), value.items.end(), [](const JsonValue& item) {
          return item.kind == JsonValue::Kind::Array || item.kind == JsonValue::Kind::Object;
        });
    if (nested) {
      out += '[';
      for (std::size_t n = 0; n < value.items.size(); ++n) {
        out += n == 0 ? "\n    " : ",\n    ";
        appendCompact(out, value.items[n]);
      }
      out += "\n  ]";
    } else {
      appendCompact(out, value);
    }
    out += k + 1 < object.items.size() ? ",\n" : "\n";
  }
  return out + "}\n";
}

std::string compactJson(const JsonValue& value) {
  std::string out;
  appendCompact(out, value);
  return out;
}

}  // namespace sheetfix
