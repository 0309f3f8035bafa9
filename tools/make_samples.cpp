// Writes the sample character files from their readable description, or
// checks that the files on disk are what it would write.
//
//   make_samples DESCRIPTION DIR           write DIR/<NAME>.vok for each [NAME]
//   make_samples --check DESCRIPTION DIR   exit 1 if any file differs
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sheetfix/record/character_file.hpp"
#include "tools/samples.hpp"

namespace {

// Turns a readable description into binary character files, or compares the files on disk with
// what it would write. The description is read and parsed in full first, then each sample is
// encoded in memory and either compared or written. The exit status is 2 for wrong usage, 1 for a
// difference or failure, and 0 otherwise.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
  const bool check = argc == 4 && std::string_view(argv[1]) == "--check";
  if (argc != 3 && !check) {
    std::fprintf(stderr, "usage: make_samples [--check] DESCRIPTION DIR\n");
    return 2;
  }
  // Counting from the end finds both paths with or without --check: argv[1] and argv[2], or
  // argv[2] and argv[3].
  const std::filesystem::path description(argv[argc - 2]);
  const std::filesystem::path folder(argv[argc - 1]);
  try {
    const std::vector<tools::Sample> samples =
        tools::parseSamples(readFile(description), description.filename().string());
    int stale = 0;
    for (const tools::Sample& sample : samples) {
      const std::vector<std::uint8_t> bytes = sheetfix::writeStoredCharacter(sample.record);
      const std::string content(bytes.begin(), bytes.end());
      const std::filesystem::path path = folder / (sample.name + ".vok");
      if (check) {
        std::error_code missing;
        // A missing file counts as a difference; testing existence first keeps readFile from
        // throwing and ending the check early.
        if (!std::filesystem::exists(path, missing) || readFile(path) != content) {
          std::fprintf(stderr, "%s is not what %s describes\n", path.c_str(), description.c_str());
          ++stale;
        }
        // Checking goes on after a mismatch, so one run names all the differing files.
        continue;
      }
      std::ofstream file(path, std::ios::binary | std::ios::trunc);
      file << content;
      // Flushing here brings out a failed write while it can still be reported, before the
      // destructor closes the file.
      if (!file.flush()) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
      }
      std::printf("wrote %s (%zu bytes)\n", path.c_str(), bytes.size());
    }
    if (stale != 0) {
      std::fprintf(stderr, "regenerate with: cmake --build build --target samples\n");
      return 1;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_samples: %s\n", error.what());
    return 1;
  }
  return 0;
}
