// Helpers for the tests of saving: contents, a save right after a load, a
// lowered file size limit, and a child process without privileges.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "sheetfix/storage/save.hpp"

namespace test_support {

using Bytes = std::vector<std::uint8_t>;

// `size` bytes that differ from neighbours, and between steps.
inline Bytes pattern(std::size_t size, int step) {
  Bytes bytes(size);
  for (std::size_t k = 0; k < size; ++k) {
    bytes[k] = static_cast<std::uint8_t>(k * static_cast<std::size_t>(step) + 1);
  }
  return bytes;
}

// `first`, then `second` from byte `from` on.
inline Bytes joined(Bytes first, const Bytes& second, std::size_t from = 0) {
  first.insert(first.end(), second.begin() + static_cast<std::ptrdiff_t>(from), second.end());
  return first;
}

// A save as the editor makes one of a file it has just loaded: the stamp
// the file has now, then the save.
inline sheetfix::SaveOutcome saveFile(const std::string& path, std::span<const std::uint8_t> layout,
                                      const sheetfix::BackupPolicy& backup = {}) {
  const auto save = [&] {
    sheetfix::FileStatus status;
    if (sheetfix::systemFileSystem().status(path, sheetfix::Links::Follow, status)) status = {};
    return sheetfix::saveLayout(path, status.stamp, layout, backup).outcome;
  };
  // A killed save's leftover that was a second name of the file changes
  // the file's status as it goes; the editor's load has removed it before
  // the stamp is taken, and so does this second try.
  const sheetfix::SaveOutcome first = save();
  return first == sheetfix::SaveOutcome::ChangedSinceLoad ? save() : first;
}

// Lowers the file size limit for its lifetime.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &saved_); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
};

// Exit status of runUnprivileged's child when it could not drop privileges.
inline constexpr int kStillPrivileged = 90;

// Runs `body` in a child process as a user without the privileges that
// would let it write in read-only folders or give files away; returns its
// exit status (128 + the signal when one ended it).
inline int runUnprivileged(const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
      ::_exit(kStillPrivileged);
    }
    int status = 91;
    try {
      status = body();
    } catch (...) {
      status = 92;
    }
    ::_exit(status);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace test_support
