#include "sheetfix/storage/existence.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <random>
#include <utility>

#include "console/core/errors.hpp"
#include "sheetfix/storage/file_system.hpp"
#include "sheetfix/storage/posix_retry.hpp"

namespace sheetfix {
namespace {

// Every failure ends here: the errno's error number, and the file it
// concerns, named as the user knows it.
[[noreturn]] void failWith(int err, const std::string& name, const char* file = __builtin_FILE(),
                           int line = __builtin_LINE()) {
  console::raiseFileError(err, name, file, line);
}

// open() retried on EINTR; -1 with errno set on failure.
int openRetrying(const std::string& name, int flags, mode_t mode = 0666) {
  return retryInterrupted([&] { return ::open(name.c_str(), flags | O_CLOEXEC, mode); });
}

int openOrFail(const std::string& name, int flags, mode_t mode = 0666) {
  const int fd = openRetrying(name, flags, mode);
  if (fd < 0) failWith(errno, name);
  return fd;
}

// Closes on scope exit; close() errors matter only where the caller asks.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  int get() const { return fd_; }
  // Closes now; returns 0 or the errno of a failed close.
  int close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// Reads until `count` bytes or the end; returns the errno of a failure, or 0.
// Through a bounded buffer, so `bytes` grows only by what was read.
int readInto(int fd, std::vector<std::uint8_t>& bytes, std::size_t count) {
  std::uint8_t buffer[1 << 16];
  std::size_t wanted = count;
  while (wanted > 0) {
    const ssize_t got =
        retryInterrupted([&] { return ::read(fd, buffer, std::min(wanted, sizeof buffer)); });
    if (got < 0) return errno;
    if (got == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + got);
    wanted -= static_cast<std::size_t>(got);
  }
  return 0;
}

// The file the existence test created in this run, by device and inode: only
// that file may go with a symbolic link that leads to it; an empty file that
// was there before is someone else's.
struct FileIdentity {
  dev_t device;
  ino_t inode;
};
std::optional<FileIdentity> createdByTest;

}  // namespace

bool fileHasData(const std::string& name) {
  // Without O_NONBLOCK a pipe's open (or a device's read) would wait for its
  // other end, with no key read meanwhile; a regular file is not affected.
  // The first open creates nothing, so that a file made here is known as such.
  createdByTest.reset();
  // A pipe is refused before any open, with the words its open has when
  // no one is at its other end.
  if (FileStatus status; !systemFileSystem().status(name, Links::Follow, status) &&
                         refusedAsCharacterFile(status.kind)) {
    failWith(ENXIO, name);
  }
  {
    constexpr int kAppend = O_WRONLY | O_APPEND | O_NONBLOCK;
    int fd = openRetrying(name, kAppend);
    const bool creating = fd < 0 && errno == ENOENT;
    if (creating) fd = openRetrying(name, kAppend | O_CREAT);
    if (fd < 0) failWith(errno, name);
    const Descriptor created(fd);
    struct stat status {};
    if (creating && ::fstat(created.get(), &status) == 0) {
      createdByTest = FileIdentity{status.st_dev, status.st_ino};
    }
  }
  Descriptor file(openOrFail(name, O_RDONLY | O_NONBLOCK));
  std::vector<std::uint8_t> first;
  if (const int err = readInto(file.get(), first, 1); err != 0) failWith(err, name);
  return !first.empty();
}

void deleteFile(const std::string& name) {
  // Through a dangling symbolic link the existence test's append-open made
  // the empty file the link points to: it goes too, or it would stay behind.
  const std::optional<FileIdentity> created = std::exchange(createdByTest, std::nullopt);
  struct stat link {};
  struct stat file {};
  if (created && ::lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode) &&
      ::stat(name.c_str(), &file) == 0 && file.st_dev == created->device &&
      file.st_ino == created->inode && S_ISREG(file.st_mode) && file.st_size == 0) {
    if (std::string target;
        !systemFileSystem().resolve(name, target) && ::unlink(target.c_str()) != 0) {
      failWith(errno, name);
    }
  }
  if (::unlink(name.c_str()) != 0) failWith(errno, name);
}

}  // namespace sheetfix
