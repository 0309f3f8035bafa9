#include "sheetfix/file_access.hpp"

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

#include "console/errors.hpp"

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
  for (;;) {
    const int fd = ::open(name.c_str(), flags | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EINTR) return fd;
  }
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
    const ssize_t got = ::read(fd, buffer, std::min(wanted, sizeof buffer));
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + got);
    wanted -= static_cast<std::size_t>(got);
  }
  return 0;
}

// Writes all of `bytes` at `offset`; returns the errno of a failure, or 0.
int writeAt(int fd, std::span<const std::uint8_t> bytes, off_t offset) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put =
        ::pwrite(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (put == 0) return EIO;
    done += static_cast<std::size_t>(put);
  }
  return 0;
}

// Copies everything of `from` from `offset` on to the same offset of `to`,
// in the kernel where it can, else through a buffer of bounded size, so a
// large file never sits in memory. Returns the errno of a failure, or 0.
int copyFrom(int from, int to, off_t offset) {
  constexpr std::size_t kChunk = std::size_t{1} << 20;
  off_t in = offset;
  off_t out = offset;
  for (;;) {
    const ssize_t copied = ::copy_file_range(from, &in, to, &out, kChunk, 0);
    if (copied == 0) return 0;
    if (copied > 0 || errno == EINTR) continue;
    // Refused for this pair of files (another file system, an old kernel, a
    // special file): the buffer does it.
    if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
        errno == EBADF)
      break;
    return errno;
  }
  std::vector<std::uint8_t> buffer(kChunk);
  for (;;) {
    const ssize_t got = ::pread(from, buffer.data(), buffer.size(), in);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    if (const int err = writeAt(to, {buffer.data(), static_cast<std::size_t>(got)}, out);
        err != 0) {
      return err;
    }
    in += got;
    out += got;
  }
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
    for (const int signal :
         {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2}) {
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

void syncFolder(const std::string& folder) {
  if (const int fd = openRetrying(folder, O_RDONLY | O_DIRECTORY); fd >= 0) {
    syncFile(fd);
    ::close(fd);
  }
}

std::vector<std::string> folderEntries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
    ::closedir(dir);
  }
  return names;
}

// A save's temporary names: ".NAME.saving-XXXXXX" beside the file NAME.
constexpr std::string_view kTemporaryMark = ".saving-";
constexpr std::size_t kTemporaryRandom = 6;

std::string temporaryPrefix(const std::string& baseName) {
  return "." + baseName + std::string(kTemporaryMark);
}

std::string randomTemporaryName(const std::string& folder, const std::string& baseName) {
  static constexpr std::string_view kLetters =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
  std::string name = folder + "/" + temporaryPrefix(baseName);
  for (std::size_t k = 0; k < kTemporaryRandom; ++k) name += kLetters[pick(random)];
  return name;
}

// A temporary has a name only for the moment before a rename, and its save
// holds a lock on it meanwhile; one that nobody holds was left by a save
// that was killed in that moment, and goes. Names that only look alike
// (another length, not a regular file) are left alone.
void removeLeftoverTemporaries(const std::string& folder, const std::string& baseName) {
  const std::string prefix = temporaryPrefix(baseName);
  for (const std::string& entry : folderEntries(folder)) {
    if (entry.size() != prefix.size() + kTemporaryRandom ||
        entry.compare(0, prefix.size(), prefix) != 0) {
      continue;
    }
    const std::string path = folder + "/" + entry;
    const Descriptor leftover(openRetrying(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK));
    struct stat status {};
    if (leftover.get() < 0 || ::fstat(leftover.get(), &status) != 0 || !S_ISREG(status.st_mode))
      continue;
    if (::flock(leftover.get(), LOCK_EX | LOCK_NB) == 0) ::unlink(path.c_str());
  }
}

// Gives the open file `fd` the name `path`; returns the errno of a failure,
// or 0. Through /proc where linking by descriptor needs a privilege.
int linkDescriptor(int fd, const std::string& path) {
  if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return 0;
  if (errno != ENOENT && errno != EPERM) return errno;
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  return errno;
}

// A new file in a folder, filled before it gets a name. On Linux it has no
// name at all until name() (a kill meanwhile leaves nothing); where the file
// system refuses unnamed files it has a temporary name from the start. The
// temporary name goes when this goes, unless placed.
class Temporary {
 public:
  // nullopt where the folder allows no new file (errno tells why): the
  // caller writes in place.
  static std::optional<Temporary> create(const std::string& folder, const std::string& baseName,
                                         const std::string& shownName) {
    Temporary made(folder, baseName);
    int fd = openRetrying(folder, O_TMPFILE | O_RDWR, 0600);
    if (fd >= 0 && !nameable(fd)) {
      ::close(fd);
      fd = -1;
      errno = EOPNOTSUPP;
    }
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL || errno == ENOENT)) {
      for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        made.name_ = randomTemporaryName(folder, baseName);
        fd = openRetrying(made.name_, O_RDWR | O_CREAT | O_EXCL, 0600);
        if (fd < 0 && errno != EEXIST) break;
      }
      if (fd < 0) made.name_.clear();
    }
    if (fd < 0) {
      if (errno == EACCES || errno == EPERM || errno == EROFS) return std::nullopt;
      failWith(errno, shownName);
    }
    made.file_ = Descriptor(fd);
    // Marks it as a live save's for removeLeftoverTemporaries.
    ::flock(fd, LOCK_EX | LOCK_NB);
    return made;
  }

  Temporary(Temporary&& other) noexcept
      : folder_(std::move(other.folder_)),
        baseName_(std::move(other.baseName_)),
        name_(std::exchange(other.name_, {})),
        file_(std::move(other.file_)) {}
  Temporary& operator=(Temporary&&) = delete;
  ~Temporary() {
    if (!name_.empty()) ::unlink(name_.c_str());
  }

  int fd() const { return file_.get(); }

  // Gives it a temporary name, if it has none yet; errno of a failure, or 0.
  int name() {
    if (!name_.empty()) return 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string candidate = randomTemporaryName(folder_, baseName_);
      const int err = linkDescriptor(file_.get(), candidate);
      if (err == 0) {
        name_ = std::move(candidate);
        return 0;
      }
      if (err != EEXIST) return err;
    }
    return EEXIST;
  }

  // Puts it under `path`, over whatever has that name; errno of a failure,
  // or 0. Afterwards the temporary name is gone either way.
  int placeAs(const std::string& path) {
    if (const int err = name(); err != 0) return err;
    const int err = ::rename(name_.c_str(), path.c_str()) == 0 ? 0 : errno;
    if (err == 0) name_.clear();
    return err;
  }

 private:
  Temporary(std::string folder, std::string baseName)
      : folder_(std::move(folder)), baseName_(std::move(baseName)) {}

  // Whether an unnamed file can get a name later: by descriptor with the
  // privilege, or through /proc.
  static bool nameable(int fd) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::access(self.c_str(), F_OK) == 0;
  }

  std::string folder_;
  std::string baseName_;
  std::string name_;  // empty while unnamed, and once placed
  Descriptor file_;
};

// The file as the save finds it: the name it finally points to, open for
// reading, and its status.
struct OldFile {
  std::string target;
  std::string folder;
  Descriptor file;
  struct stat status {};
};

// The file a save writes: nullopt where the name leads to no file (gone
// since the load, or a dangling link).
std::optional<OldFile> findOldFile(const std::string& name) {
  std::optional<std::string> target = resolvedTarget(name);
  if (!target) {
    if (errno != ENOENT) failWith(errno, name);
    return std::nullopt;
  }
  OldFile old;
  // O_NONBLOCK: a pipe's open would wait for its other end.
  old.file = Descriptor(openOrFail(*target, O_RDONLY | O_NONBLOCK));
  if (::fstat(old.file.get(), &old.status) != 0) failWith(errno, name);
  old.folder = folderOf(*target);
  old.target = std::move(*target);
  return old;
}

// Gives `fd` the new content (the layout, then the old bytes past it,
// streamed from the old file) and the old file's owner, group and
// permission bits. False where the owner or group cannot be given: someone
// else's file that the user may write to keeps them only when written in
// place.
bool fillReplacement(int fd, const OldFile& old, std::span<const std::uint8_t> layout,
                     const std::string& shownName) {
  int err = writeAt(fd, layout, 0);
  if (err == 0 && static_cast<off_t>(layout.size()) < old.status.st_size) {
    err = copyFrom(old.file.get(), fd, static_cast<off_t>(layout.size()));
  }
  if (err == 0) err = syncFile(fd);
  if (err != 0) failWith(err, shownName);
  // Owner, then mode, after the writes: both a write and a change of owner
  // clear the set-user-ID and set-group-ID bits.
  if (::fchown(fd, old.status.st_uid, old.status.st_gid) != 0) {
    if (errno == EPERM) return false;
    failWith(errno, shownName);
  }
  if (::fchmod(fd, old.status.st_mode & 07777) != 0) failWith(errno, shownName);
  return true;
}

// The decision between replacing the file and writing it in place: the
// complete replacement, ready to be renamed over the old file, or nullopt
// to write in place. Replacing needs a regular file with a single name (a
// rename would leave its other names on the old content), a folder that
// allows a new file, and an owner and group the user may give it.
std::optional<Temporary> prepareReplacement(const OldFile& old,
                                            std::span<const std::uint8_t> layout,
                                            const std::string& shownName) {
  if (!S_ISREG(old.status.st_mode) || old.status.st_nlink != 1) return std::nullopt;
  std::optional<Temporary> replacement =
      Temporary::create(old.folder, baseNameOf(old.target), shownName);
  if (replacement && !fillReplacement(replacement->fd(), old, layout, shownName))
    return std::nullopt;
  return replacement;
}

// Writes `layout` over `path` from byte 0. A failed write puts the
// overwritten bytes back and truncates to the old size, so the file stays
// byte-identical.
void writeInPlace(const std::string& path, std::span<const std::uint8_t> layout,
                  const std::string& shownName) {
  Descriptor file(openOrFail(path, O_RDWR | O_CREAT));
  // What the write will cover, kept to put back if it fails half-way.
  std::vector<std::uint8_t> overwritten;
  if (const int err = readInto(file.get(), overwritten, layout.size()); err != 0)
    failWith(err, shownName);
  struct stat before {};
  if (::fstat(file.get(), &before) != 0) failWith(errno, shownName);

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
  failWith(err, shownName);
}

// The backup a save keeps: where, and how it is shown in a report.
struct BackupPlace {
  std::string path;
  std::string shown;
};

std::optional<BackupPlace> backupPlace(const std::string& name, const OldFile& old,
                                       const BackupPolicy& policy) {
  if (policy.control == BackupControl::None) return std::nullopt;
  const std::string base = baseNameOf(old.target);
  const std::string backup = backupName(base, policy, folderEntries(old.folder));
  BackupPlace place{old.folder + "/" + backup, backup};
  // Shown beside the name as the user gave it, unless that is a link.
  struct stat link {};
  if (::lstat(name.c_str(), &link) == 0 && !S_ISLNK(link.st_mode)) {
    const std::size_t slash = name.rfind('/');
    place.shown = (slash == std::string::npos ? std::string() : name.substr(0, slash + 1)) + backup;
  } else {
    place.shown = place.path;
  }
  return place;
}

// The backup as another name of the old file: nothing is copied, and the
// backup is complete or absent. False where the file system refuses the
// link, so a copy is needed instead.
bool linkBackup(const OldFile& old, const BackupPlace& backup) {
  // Marks the old file as a live save's, for a link under a temporary name.
  ::flock(old.file.get(), LOCK_SH | LOCK_NB);
  int err = linkDescriptor(old.file.get(), backup.path);
  if (err == EEXIST) {
    // An older backup of that name: replaced in one rename, so it stays
    // whole until the new one is complete.
    const std::string temporary = randomTemporaryName(old.folder, baseNameOf(old.target));
    err = linkDescriptor(old.file.get(), temporary);
    if (err == 0 && ::rename(temporary.c_str(), backup.path.c_str()) != 0) {
      err = errno;
      ::unlink(temporary.c_str());
    }
  }
  if (err == 0) return true;
  if (err == EPERM || err == EMLINK || err == EXDEV || err == EOPNOTSUPP) return false;
  failWith(err, backup.shown);
}

// The backup as a durable copy of the old file, complete before the file
// is touched.
void copyBackup(const OldFile& old, const BackupPlace& backup) {
  std::optional<Temporary> copy =
      Temporary::create(old.folder, baseNameOf(old.target), backup.shown);
  if (!copy) failWith(errno, backup.shown);
  int err = copyFrom(old.file.get(), copy->fd(), 0);
  if (err == 0) err = syncFile(copy->fd());
  if (err != 0) failWith(err, backup.shown);
  // The owner where the user may give it, then the permission bits.
  if (::fchown(copy->fd(), old.status.st_uid, old.status.st_gid) != 0 && errno != EPERM) {
    failWith(errno, backup.shown);
  }
  if (::fchmod(copy->fd(), old.status.st_mode & 07777) != 0) failWith(errno, backup.shown);
  if (const int placed = copy->placeAs(backup.path); placed != 0) failWith(placed, backup.shown);
  syncFolder(old.folder);
}

}  // namespace

namespace {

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
    if (const std::optional<std::string> target = resolvedTarget(name);
        target && ::unlink(target->c_str()) != 0) {
      failWith(errno, name);
    }
  }
  if (::unlink(name.c_str()) != 0) failWith(errno, name);
}

InputFile::InputFile(const std::string& name) : name_(name), fd_(openOrFail(name, O_RDONLY)) {}

InputFile::~InputFile() { ::close(fd_); }

void InputFile::read(std::vector<std::uint8_t>& bytes, std::size_t count) {
  if (const int err = readInto(fd_, bytes, count); err != 0) failWith(err, name_);
}

void InputFile::readToEnd(std::vector<std::uint8_t>& bytes) {
  // Room for the rest at once: growing by doubling would hold the old and
  // the new buffer together, up to twice the file.
  struct stat status {};
  const off_t at = ::lseek(fd_, 0, SEEK_CUR);
  if (::fstat(fd_, &status) == 0 && S_ISREG(status.st_mode) && at >= 0 && status.st_size > at) {
    bytes.reserve(bytes.size() + static_cast<std::size_t>(status.st_size - at));
  }
  read(bytes, SIZE_MAX);
}

SaveMethod saveFile(const std::string& name, std::span<const std::uint8_t> layout,
                    const BackupPolicy& backup) {
  const TerminationDeferred deferTermination;
  const FileSizeSignalIgnored ignoreFileSizeSignal;

  std::optional<OldFile> old = findOldFile(name);
  if (!old) {
    // Opening creates it, through the link, as writing in place always did;
    // there is nothing to back up.
    writeInPlace(name, layout, name);
    return SaveMethod::InPlace;
  }
  if (S_ISREG(old->status.st_mode)) removeLeftoverTemporaries(old->folder, baseNameOf(old->target));
  const std::optional<BackupPlace> backupAt = backupPlace(name, *old, backup);
  if (backupAt && !S_ISREG(old->status.st_mode)) failWith(EINVAL, name);

  bool backupCopied = false;
  if (std::optional<Temporary> replacement = prepareReplacement(*old, layout, name)) {
    if (backupAt && !linkBackup(*old, *backupAt)) {
      copyBackup(*old, *backupAt);
      backupCopied = true;
    }
    const int err = replacement->placeAs(old->target);
    if (err == 0) {
      // The rename is durable once the folder is synced; a failure here
      // leaves the new content in place, so it is not reported.
      syncFolder(old->folder);
      return SaveMethod::Replaced;
    }
    // A folder that lets only a file's owner replace it refuses the rename;
    // anything else is a failure, with the file untouched.
    if (err != EPERM && err != EACCES) failWith(err, name);
  }

  // The one fallback: in place, with the backup a copy (a link would change
  // with the file).
  if (backupAt && !backupCopied) copyBackup(*old, *backupAt);
  writeInPlace(old->target, layout, name);
  return SaveMethod::InPlace;
}

}  // namespace sheetfix
