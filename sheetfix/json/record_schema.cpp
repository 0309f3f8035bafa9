/*
 * Builds the JSON Schema as text by walking the same field table that recordJson walks.
 * characterSchema passes each field to one SchemaWriter, which picks a schema by the field's type
 * and appends it to its members; document then wraps them in the outer object. The small functions
 * at the top return schema fragments as strings, which nest into one another without being parsed
 * again.
 */
#include "sheetfix/json/record_schema.hpp"

#include <cstdint>
#include <limits>
#include <string_view>
#include <type_traits>

#include "console/text/cp437.hpp"
#include "console/text/json_text.hpp"
#include "sheetfix/record/field_table.hpp"

namespace sheetfix {
namespace {

std::string quoted(std::string_view text) {
  std::string out = "\"";
  console::appendJsonEscaped(out, text);
  return out + '"';
}

template <class T>
std::string integer() {
  return "{\"type\": \"integer\", \"minimum\": " + std::to_string(std::numeric_limits<T>::min()) +
         ", \"maximum\": " + std::to_string(std::numeric_limits<T>::max()) + "}";
}

// A regular expression's class of every glyph a text byte shows as: U+0000
// for byte 0 (as --print writes it), the code page's glyph for the rest.
std::string glyphClass() {
  // These are the six characters of a regular expression's escape, not a zero byte. text() escapes
  // the backslash once more for JSON, so a JSON reader gets this escape back.
  std::string set = "\\u0000";
  for (int code = 1; code < 256; ++code) {
    const std::string_view glyph = console::cp437Utf8(static_cast<std::uint8_t>(code));
    // These five have a meaning of their own inside a class and need a backslash. Only one-byte
    // glyphs can be among them.
    if (glyph.size() == 1 && std::string_view("\\]^-[").find(glyph[0]) != std::string_view::npos) {
      set += '\\';
    }
    set += glyph;
  }
  return "[" + set + "]";
}

// A text of `fewest` to `most` glyphs.
std::string text(std::size_t fewest, std::size_t most) {
  std::string pattern;
  console::appendJsonEscaped(pattern, "^" + glyphClass() + "*$");
  std::string out = "{\"type\": \"string\", ";
  if (fewest > 0) out += "\"minLength\": " + std::to_string(fewest) + ", ";
  // maxLength counts characters, not UTF-8 bytes, so a glyph of three bytes still counts as the
  // one text byte it stands for.
  return out + "\"maxLength\": " + std::to_string(most) + ", \"pattern\": \"" + pattern + "\"}";
}

std::string array(const std::string& items, std::size_t fewest, std::size_t most) {
  std::string out = "{\"type\": \"array\", ";
  if (fewest > 0) out += "\"minItems\": " + std::to_string(fewest) + ", ";
  return out + "\"maxItems\": " + std::to_string(most) + ", \"items\": " + items + "}";
}

// Equal bounds fix the length: words(3) demands exactly 3 integers from -32768 to 32767.
std::string words(std::size_t length) { return array(integer<std::int16_t>(), length, length); }

// Four bytes at two digits each. This must stay above kSingle, which copies it during
// initialization: strings at namespace scope are built in the order they are defined.
const std::string kHex8 = "{\"type\": \"string\", \"pattern\": \"^[0-9a-fA-F]{8}$\"}";

// A single: what JSON carries as a number, the rest as its bits.
const std::string kSingle =
    "{\"oneOf\": [{\"type\": \"number\"}, {\"type\": \"object\", \"properties\": {\"float32\": " +
    kHex8 + "}, \"required\": [\"float32\"], \"additionalProperties\": false}]}";

template <class T>
std::string scalar() {
  if constexpr (std::is_same_v<T, float>) {
    return kSingle;
  } else if constexpr (std::is_same_v<T, Raw4>) {
    return kHex8;
  } else {
    return integer<T>();
  }
}

// The members, one a line, with the named scalars after "scalars".
class SchemaWriter {
 public:
  void member(std::string_view name, const std::string& schema) {
    if (!members_.empty()) members_ += ",\n";
    members_ += "    " + quoted(name) + ": " + schema;
  }

  template <class Field>
  void field(const Field& f) {
    // The field types that are templates are told apart by the members they have, since their
    // parameter varies. The first branch that fits wins, so a new field type with one of these
    // members would land there; a type that fits none adds nothing.
    if constexpr (std::is_same_v<Field, fields::VersionField>) {
      member(f.name, "{\"const\": " + std::to_string(f.saved) + "}");
    } else if constexpr (std::is_same_v<Field, fields::TextField>) {
      member(f.name, text(0, fields::kLongestText));
    } else if constexpr (std::is_same_v<Field, fields::CountField>) {
      member(f.name, integer<std::int16_t>());
    } else if constexpr (std::is_same_v<Field, fields::NamesField>) {
      member(f.name, array(text(0, fields::kLongestText), 0, fields::kLongestList));
    } else if constexpr (requires { Field::columns; }) {  // RowsField
      member(f.name, array(words(Field::columns), 0, fields::kLongestList));
    } else if constexpr (requires { f.lastKept; }) {  // FixedTextsField
      // appendBytes writes every byte of an entry, zeros included, so the length is exact and not
      // just a maximum.
      member(f.name, array(text(sizeof(Text6), sizeof(Text6)), Field::entries, Field::entries));
    } else if constexpr (requires { f.first; }) {  // PairsField
      const std::string pair = "{\"type\": \"object\", \"properties\": {" + quoted(f.first) + ": " +
                               integer<std::int16_t>() + ", " + quoted(f.second) + ": " +
                               integer<std::int16_t>() + "}, \"additionalProperties\": false}";
      member(f.name, array(pair, Field::entries, Field::entries));
    } else if constexpr (requires { f.shape; }) {  // TableField
      member(f.name, array(words(f.shape.columns), f.shape.rows, f.shape.rows));
    } else if constexpr (requires { Field::length; }) {  // VectorField
      member(f.name, words(Field::length));
    } else if constexpr (std::is_same_v<Field, fields::ScalarsField>) {
      scalars(f.name);
    }
  }

  std::string document() const {
    // No key is required, so a document with only some members, such as setDocument makes, is
    // valid too. The comma after "$schema" relies on members_ not being empty.
    return "{\n"
           "  \"$schema\": \"https://json-schema.org/draft/2020-12/schema\",\n"
           "  \"title\": \"A sheetfix character record, as sheetfix --print writes it\",\n"
           "  \"type\": \"object\",\n"
           "  \"properties\": {\n"
           "    \"$schema\": {\"type\": \"string\"},\n" +
           members_ +
           "\n  },\n"
           "  \"additionalProperties\": false\n"
           "}\n";
  }

 private:
  // The block as an array of its values, each of its own type, then each
  // named value under its name.
  void scalars(std::string_view name) {
    std::string items;
    std::string named;
    // An array in the block is spread into one schema for each element, as scalarTexts spreads its
    // values, so the positions match the printed ones.
    fields::forEachScalar([&]<class Scalar>(const Scalar& s, std::size_t) {
      if constexpr (requires { Scalar::length; }) {
        for (std::size_t k = 0; k < Scalar::length; ++k) {
          items += (items.empty() ? "" : ",\n      ") + integer<std::int16_t>();
        }
      } else {
        const std::string schema = scalar<typename Scalar::Value>();
        items += (items.empty() ? "" : ",\n      ") + schema;
        if (!s.name.empty()) named += ",\n    " + quoted(s.name) + ": " + schema;
      }
    });
    const std::string count = std::to_string(fields::kScalarValues);
    // prefixItems gives each position its own type, and "items": false forbids more. The number of
    // schemas gathered above must equal kScalarValues.
    member(name, "{\"type\": \"array\", \"minItems\": " + count + ", \"maxItems\": " + count +
                     ", \"items\": false, \"prefixItems\": [\n      " + items + "\n    ]}");
    // Each named piece starts with its own comma, so this has to follow the member() call for the
    // block.
    members_ += named;
  }

  std::string members_;
};

}  // namespace

std::string characterSchema() {
  SchemaWriter writer;
  fields::forEachField([&writer](const auto& field) { writer.field(field); });
  return writer.document();
}

}  // namespace sheetfix
