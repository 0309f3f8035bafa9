// C stdio files for tests that hand code a FILE* and read back what it
// wrote there.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#ifdef _WIN32
#include <process.h>

#include <filesystem>
#endif

namespace test_support {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A file that goes away when closed. Windows' tmpfile picks names that clash
// between test processes running at once, so there the test names its own.
inline File scratchFile() {
#ifdef _WIN32
  static int count = 0;
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() /
      ("scratch_" + std::to_string(_getpid()) + "_" + std::to_string(++count));
  return File(std::fopen(path.string().c_str(), "w+bD"));  // D: deleted when closed
#else
  return File(std::tmpfile());
#endif
}

// Everything written to `file` so far.
inline std::string contents(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  return text;
}

}  // namespace test_support
