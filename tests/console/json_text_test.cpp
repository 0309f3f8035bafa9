#include "console/text/json_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace console {
namespace {

TEST(JsonTextTest, EscapesQuotesBackslashesAndEveryControlCharacter) {
  struct Case {
    std::string text;
    std::string json;
  };
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"", "\"\""},
      {"say \"hi\"\\", "\"say \\\"hi\\\"\\\\\""},
      {std::string("\0\x01\x1f", 3), "\"\\u0000\\u0001\\u001f\""},
      {"\x1b[31mX", "\"\\u001b[31mX\""},
      {"a\nb\tc", "\"a\\u000ab\\u0009c\""},
      {"\x7f", "\"\\u007f\""},
      // C1 controls are characters of two bytes: U+0080, U+0085, U+009B,
      // U+009F.
      {"\xc2\x80\xc2\x85\xc2\x9b\xc2\x9f", "\"\\u0080\\u0085\\u009b\\u009f\""},
      // Printable characters beyond ASCII stay, the first past C1 too.
      {"\xc2\xa0\xc3\xa9\xe2\x95\x90\xf0\x9f\x98\x80",
       "\"\xc2\xa0\xc3\xa9\xe2\x95\x90\xf0\x9f\x98\x80\""},
      // A byte that is no UTF-8 is no control: it stays, and the quote
      // after it is still escaped.
      {"\xc2\"", "\"\xc2\\\"\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(jsonString(c.text), c.json) << c.json;
    std::string appended = "[";
    appendJsonEscaped(appended, c.text);
    EXPECT_EQ(appended, "[" + c.json.substr(1, c.json.size() - 2));
  }
}

}  // namespace
}  // namespace console
