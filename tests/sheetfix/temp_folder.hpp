// A fresh folder for one test, removed with everything in it afterwards,
// and small file helpers.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/bytes.hpp"

namespace test_support {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = "/tmp/sheetfix-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    // Folders made read-only by a test must be writable again to be emptied.
    const std::string command = "chmod -R u+rwx '" + path_ + "' && rm -rf '" + path_ + "'";
    if (std::system(command.c_str()) != 0) {
      // Left behind in /tmp; nothing else depends on it.
    }
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

// Overwrites the file's bytes without truncating or replacing it, as a
// program that edits in place does.
inline void rewriteInPlace(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot rewrite " + path);
}

inline bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// The names in a folder, sorted, without "." and "..".
inline std::vector<std::string> entries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Every entry of a folder with its size, mode, bytes and modification time
// (and change time when asked), and the folder's own modification time,
// which any creation or deletion changes: equal snapshots mean nothing was
// created, deleted or written.
enum class ChangeTimes { Ignored, Compared };
inline std::map<std::string, std::string> snapshot(const std::string& folder,
                                                   ChangeTimes changeTimes) {
  const auto stamp = [](const timespec& at) {
    return std::to_string(at.tv_sec) + "." + std::to_string(at.tv_nsec);
  };
  std::map<std::string, std::string> all;
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) all["."] = stamp(st.st_mtim);
  for (const std::string& name : entries(folder)) {
    const std::string path = folder + "/" + name;
    ::stat(path.c_str(), &st);
    std::string entry =
        std::to_string(st.st_size) + " " + std::to_string(st.st_mode) + " " + stamp(st.st_mtim);
    if (changeTimes == ChangeTimes::Compared) entry += " " + stamp(st.st_ctim);
    if (S_ISREG(st.st_mode)) {
      const auto bytes = readBytes(path);
      entry += " " + std::string(bytes.begin(), bytes.end());
    }
    all[name] = entry;
  }
  return all;
}

}  // namespace test_support
