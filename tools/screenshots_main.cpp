// Writes the documentation's screen pictures, or checks that they are current.
//
//   screenshots DIR           write DIR/sheetfix.svg and DIR/pathtime.svg
//   screenshots --check DIR   exit 1 if either differs from what it would write
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "tools/screenshots.hpp"

namespace {

std::string readFile(const std::filesystem::path& path) {
  // A file that cannot be opened yields an empty string rather than an error, so in check mode a
  // missing picture compares as different from any non-empty one. Binary mode keeps the comparison
  // byte for byte.
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
  const bool check = argc == 3 && std::string_view(argv[1]) == "--check";
  if (argc != 2 && !check) {
    std::fprintf(stderr, "usage: screenshots [--check] DIR\n");
    return 2;
  }
  // DIR is the last argument in both forms: argv[1] when writing, argv[2] after --check.
  const std::filesystem::path folder(argv[argc - 1]);
  try {
    int stale = 0;
    for (const tools::Picture& picture : tools::documentationPictures()) {
      const std::filesystem::path path = folder / picture.fileName;
      if (check) {
        if (readFile(path) != picture.svg) {
          std::fprintf(stderr, "%s is not what the program shows now\n", path.c_str());
          // Counts instead of returning, so one run names every stale picture before exiting with
          // 1.
          ++stale;
        }
        continue;
      }
      std::ofstream file(path, std::ios::binary | std::ios::trunc);
      file << picture.svg;
      // Flushing pushes buffered bytes out now, so a failed write is seen before success is
      // printed. A failed open also ends here, because the stream stays in its failed state.
      if (!file.flush()) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
      }
      std::printf("wrote %s\n", path.c_str());
    }
    if (stale != 0) {
      std::fprintf(stderr, "regenerate with: cmake --build build --target docs-pictures\n");
      return 1;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "screenshots: %s\n", error.what());
    return 1;
  }
  return 0;
}
