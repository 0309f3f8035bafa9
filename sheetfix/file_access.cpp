#include "sheetfix/file_access.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>

#include "console/errors.hpp"
#include "sheetfix/character_file.hpp"

namespace sheetfix {
namespace {

[[noreturn]] void failWith(int err, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
  console::raiseFatal(console::errorNumberFromErrno(err), file, line);
}

int openOrFail(const std::string& name, int flags, mode_t mode = 0666) {
  for (;;) {
    const int fd = ::open(name.c_str(), flags | O_CLOEXEC, mode);
    if (fd >= 0) return fd;
    if (errno != EINTR) failWith(errno);
  }
}

// Closes on scope exit; close() errors matter only where the caller asks.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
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
int readInto(int fd, std::vector<std::uint8_t>& bytes, std::size_t count) {
  std::size_t wanted = count;
  while (wanted > 0) {
    const std::size_t chunk = std::min<std::size_t>(wanted, 1 << 16);
    const std::size_t start = bytes.size();
    bytes.resize(start + chunk);
    const ssize_t got = ::read(fd, bytes.data() + start, chunk);
    if (got < 0) {
      bytes.resize(start);
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.resize(start + static_cast<std::size_t>(got));
    if (got == 0) break;
    wanted -= static_cast<std::size_t>(got);
  }
  return 0;
}

// Writes all of `bytes` at `offset`; returns the errno of a failure, or 0.
int writeAt(int fd, std::span<const std::uint8_t> bytes, off_t offset) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                                 offset + static_cast<off_t>(done));
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (put == 0) return EIO;
    done += static_cast<std::size_t>(put);
  }
  return 0;
}

int syncFile(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// SIGXFSZ would kill the process at a file size limit; ignored, the write
// fails with EFBIG and the save can undo itself.
class FileSizeSignalIgnored {
 public:
  FileSizeSignalIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, &previous_);
  }
  ~FileSizeSignalIgnored() { ::sigaction(SIGXFSZ, &previous_, nullptr); }
  FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
  FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

 private:
  struct sigaction previous_ {};
};

// Signals that end the process wait until the save is over, so none can
// leave a temporary file behind or a file half-written in place; one that
// arrived meanwhile takes effect when the mask is put back.
class TerminationDeferred {
 public:
  TerminationDeferred() {
    sigset_t deferred;
    sigemptyset(&deferred);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2}) {
      sigaddset(&deferred, signal);
    }
    ::sigprocmask(SIG_BLOCK, &deferred, &previous_);
  }
  ~TerminationDeferred() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  TerminationDeferred(const TerminationDeferred&) = delete;
  TerminationDeferred& operator=(const TerminationDeferred&) = delete;

 private:
  sigset_t previous_{};
};

// The file a name finally points to, through any symbolic links.
std::optional<std::string> resolvedTarget(const std::string& name) {
  char* resolved = ::realpath(name.c_str(), nullptr);
  if (resolved == nullptr) return std::nullopt;
  std::string target = resolved;
  std::free(resolved);
  return target;
}

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void writeInPlace(const std::string& target, std::span<const std::uint8_t> layout) {
  Descriptor file(openOrFail(target, O_RDWR | O_CREAT));
  // What the write will cover, kept to put back if it fails half-way.
  std::vector<std::uint8_t> overwritten;
  if (const int err = readInto(file.get(), overwritten, layout.size()); err != 0) failWith(err);
  struct stat before {};
  if (::fstat(file.get(), &before) != 0) failWith(errno);

  int err = writeAt(file.get(), layout, 0);
  if (err == 0) err = syncFile(file.get());
  if (err == 0) err = file.close();
  if (err == 0) return;

  if (file.get() >= 0) {
    writeAt(file.get(), overwritten, 0);
    while (::ftruncate(file.get(), before.st_size) != 0 && errno == EINTR) {
    }
    syncFile(file.get());
  }
  failWith(err);
}

// Gives the temporary file its content and the old file's permissions;
// returns the errno of a failure, or 0.
// fillTemporary's answer when the old owner or group cannot be given to the
// new file: only an in-place write keeps them.
constexpr int kOwnerNotKept = -1;

int fillTemporary(int fd, std::span<const std::uint8_t> content, const struct stat& old) {
  if (const int err = writeAt(fd, content, 0); err != 0) return err;
  if (const int err = syncFile(fd); err != 0) return err;
  // Owner, then mode, after the writes: both a write and a change of owner
  // clear the set-user-ID and set-group-ID bits.
  if (::fchown(fd, old.st_uid, old.st_gid) != 0) return errno == EPERM ? kOwnerNotKept : errno;
  if (::fchmod(fd, old.st_mode & 07777) != 0) return errno;
  return 0;
}

}  // namespace

bool fileHasData(const std::string& name) {
  // Without O_NONBLOCK a pipe's open (or a device's read) would wait for its
  // other end, with no key read meanwhile; a regular file is not affected.
  {
    const Descriptor created(openOrFail(name, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK));
  }
  Descriptor file(openOrFail(name, O_RDONLY | O_NONBLOCK));
  std::vector<std::uint8_t> first;
  if (const int err = readInto(file.get(), first, 1); err != 0) failWith(err);
  return !first.empty();
}

void deleteFile(const std::string& name) {
  // Through a symbolic link the existence test's append-open made or found
  // the empty file the link points to: it goes too, or it would stay behind.
  struct stat link {};
  if (::lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    if (const std::optional<std::string> target = resolvedTarget(name)) {
      struct stat file {};
      if (::stat(target->c_str(), &file) == 0 && S_ISREG(file.st_mode) && file.st_size == 0 &&
          ::unlink(target->c_str()) != 0) {
        failWith(errno);
      }
    }
  }
  if (::unlink(name.c_str()) != 0) failWith(errno);
}

InputFile::InputFile(const std::string& name) : fd_(openOrFail(name, O_RDONLY)) {}

InputFile::~InputFile() { ::close(fd_); }

void InputFile::read(std::vector<std::uint8_t>& bytes, std::size_t count) {
  if (const int err = readInto(fd_, bytes, count); err != 0) failWith(err);
}

void InputFile::readToEnd(std::vector<std::uint8_t>& bytes) { read(bytes, SIZE_MAX); }

SaveMethod saveFile(const std::string& name, std::span<const std::uint8_t> layout) {
  const TerminationDeferred deferTermination;
  const FileSizeSignalIgnored ignoreFileSizeSignal;

  const std::optional<std::string> resolved = resolvedTarget(name);
  if (!resolved) {
    // Gone since it was loaded (or a dangling link): opening creates it,
    // through the link, as writing in place always did.
    if (errno != ENOENT) failWith(errno);
    writeInPlace(name, layout);
    return SaveMethod::InPlace;
  }
  const std::string& target = *resolved;

  std::vector<std::uint8_t> old;
  struct stat oldStat {};
  {
    Descriptor file(openOrFail(target, O_RDONLY));
    if (::fstat(file.get(), &oldStat) != 0) failWith(errno);
    if (!S_ISREG(oldStat.st_mode)) {
      writeInPlace(target, layout);
      return SaveMethod::InPlace;
    }
    if (oldStat.st_nlink > 1) {
      // A rename would leave the other names on the old content.
      file.close();
      writeInPlace(target, layout);
      return SaveMethod::InPlace;
    }
    if (const int err = readInto(file.get(), old, SIZE_MAX); err != 0) failWith(err);
  }

  std::string temporary = folderOf(target) + "/." + baseNameOf(target) + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    if (errno == EACCES || errno == EPERM || errno == EROFS) {
      writeInPlace(target, layout);
      return SaveMethod::InPlace;
    }
    failWith(errno);
  }
  Descriptor file(fd);
  const std::vector<std::uint8_t> content = overwrittenContent(layout, old);
  int err = fillTemporary(fd, content, oldStat);
  if (err == 0) err = file.close();
  // Someone else's file that the user may write to keeps its owner only when
  // written in place; a sticky folder also refuses to let it be replaced.
  bool inPlaceInstead = err == kOwnerNotKept;
  if (err == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) {
    err = errno;
    inPlaceInstead = err == EPERM || err == EACCES;
  }
  if (err != 0) {
    ::unlink(temporary.c_str());
    if (!inPlaceInstead) failWith(err);
    writeInPlace(target, layout);
    return SaveMethod::InPlace;
  }
  // The rename itself is durable once the folder is synced; a failure here
  // leaves the new content in place, so it is not reported.
  if (const int folder = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      folder >= 0) {
    syncFile(folder);
    ::close(folder);
  }
  return SaveMethod::Replaced;
}

}  // namespace sheetfix
