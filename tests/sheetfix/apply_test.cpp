#include "sheetfix/apply.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace sheetfix {
namespace {

// A document is read to its end or its first NUL, and no further than its
// limit allows: each case stops where it should, having read no more than
// one piece past that.
TEST(ApplyDocument, ReadStopsAtTheEndAtANulOrPastTheLimit) {
  const std::string big(200000, ' ');
  struct Case {
    const char* what;
    std::string content;
    std::uint64_t limit;
    DocumentRead outcome;
    std::string text;  // what is kept
  };
  const Case cases[] = {
      {"whole", "{\"Dex\": 1}", 10, DocumentRead::Whole, "{\"Dex\": 1}"},
      {"at the limit", big, big.size(), DocumentRead::Whole, big},
      {"one past it", big + "x", big.size(), DocumentRead::Longer, ""},
      {"a NUL ends it", std::string("{}\0", 3) + big, 100, DocumentRead::Whole,
       std::string("{}\0", 3)},
      {"a NUL past the limit", big + '\0', 1000, DocumentRead::Longer, ""},
      {"empty", "", 0, DocumentRead::Whole, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::FILE* in = std::tmpfile();
    ASSERT_NE(in, nullptr);
    ASSERT_EQ(std::fwrite(c.content.data(), 1, c.content.size(), in), c.content.size());
    std::rewind(in);
    std::string text;
    EXPECT_EQ(readDocumentStream(in, c.limit, text), c.outcome);
    if (c.outcome == DocumentRead::Whole) {
      EXPECT_EQ(text, c.text);
    }
    EXPECT_LE(text.size(), c.limit);
    EXPECT_LE(static_cast<std::uint64_t>(std::ftell(in)), c.limit + 65536 + 1);
    std::fclose(in);
  }
  // An endless device of zeros ends at its first byte.
  if (std::FILE* zeros = std::fopen("/dev/zero", "rb")) {
    std::string text;
    EXPECT_EQ(readDocumentStream(zeros, std::uint64_t{1} << 40, text), DocumentRead::Whole);
    EXPECT_EQ(text, std::string(1, '\0'));
    std::fclose(zeros);
  }
  // A read that fails says so: a directory opens, but does not read.
  if (std::FILE* folder = std::fopen(".", "rb")) {
    std::string text;
    EXPECT_EQ(readDocumentStream(folder, 100, text), DocumentRead::Failed);
    std::fclose(folder);
  }
}

}  // namespace
}  // namespace sheetfix
