// Writes the JSON Schema of --print's document to the file named, for the
// build (`character_schema OUTPUT`).
#include <cstdio>
#include <string>

#include "sheetfix/json/record_schema.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: character_schema OUTPUT\n");
    return 2;
  }
  const std::string schema = sheetfix::characterSchema();
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const bool written = std::fwrite(schema.data(), 1, schema.size(), out) == schema.size();
  if (std::fclose(out) != 0 || !written) {
    std::perror(argv[1]);
    return 1;
  }
  // A line on standard output: the wine wrapper of a cross build takes a
  // run that says nothing for one wine did not start.
  std::printf("%s: %zu bytes\n", argv[1], schema.size());
  return 0;
}
