// The file-system primitives on POSIX (Linux): system calls and the
// mapping of their errors, nothing more.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>

#include "console/core/errors.hpp"
#include "sheetfix/storage/file_system.hpp"
#include "sheetfix/storage/posix_retry.hpp"

namespace sheetfix {
namespace {

// Never gives Fault::None, so the result tests as a failure even for errno 0: call it only after
// something failed. An errno not listed, such as ENOSPC, stays Other.
Failure failure(int err) {
  Fault fault = Fault::Other;
  switch (err) {
    case ENOENT:
    case ENOTDIR: fault = Fault::NotFound; break;
    case EEXIST: fault = Fault::Exists; break;
    case EACCES:
    case EPERM:
    case EROFS: fault = Fault::Denied; break;
    case EOPNOTSUPP:
    case ENOLCK:
    case ENOSYS:
    case EXDEV:
    case EMLINK: fault = Fault::Unsupported; break;
    case EBUSY:
    case ETXTBSY: fault = Fault::Busy; break;
    default: break;
  }
  return {fault, console::errorNumberFromErrno(err), console::systemReason(err)};
}

// Reads errno, so no other call that may change it can come between the failed call and this one.
Failure lastFailure() { return failure(errno); }

Failure fromStatus(const struct stat& st, FileStatus& status) {
  status.stamp.device = static_cast<std::uint64_t>(st.st_dev);
  status.stamp.inode = static_cast<std::uint64_t>(st.st_ino);
  status.stamp.size = static_cast<std::uint64_t>(st.st_size);
  // Seconds and the rest in one number: 2 s and 5 ns give 2000000005.
  status.stamp.modified =
      static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  status.stamp.changed =
      static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  status.links = static_cast<std::uint32_t>(st.st_nlink);
  status.kind = S_ISREG(st.st_mode)                            ? FileKind::Regular
                : S_ISDIR(st.st_mode)                          ? FileKind::Folder
                : S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) ? FileKind::Pipe
                : S_ISCHR(st.st_mode)                          ? FileKind::Device
                                                               : FileKind::Other;
  status.readOnly = false;
  return {};
}

// Works on the text alone and never gives an empty name: "a/b" gives "a", "/b" gives "/", "b"
// gives ".".
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Another name for the open file `fd`; through /proc where linking by
// descriptor needs a privilege.
int linkDescriptor(int fd, const std::string& path) {
  if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return 0;
  // ENOENT is also what Linux answers when the privilege for AT_EMPTY_PATH is lacking. Any other
  // error, EEXIST above all, is final.
  if (errno != ENOENT && errno != EPERM) return errno;
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  // The /proc entry is itself a symbolic link; without AT_SYMLINK_FOLLOW the new name would be
  // asked for that link, not for the open file.
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  return errno;
}

// The names of an extended-attribute list, or nullopt with errno set.
std::optional<std::vector<std::string>> attributeNames(int fd) {
  for (;;) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size < 0) {
      // A file system without extended attributes counts as a file that has none, so copyMetadata
      // reports no loss for it.
      if (errno == ENOTSUP) return std::vector<std::string>{};
      return std::nullopt;
    }
    std::string list(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::flistxattr(fd, list.data(), list.size());
    if (got < 0 && errno == ERANGE) continue;  // it grew meanwhile
    if (got < 0) return std::nullopt;
    std::vector<std::string> names;
    // Each name ends in a zero byte: for "user.a" and "user.b" `got` is 14, and the names start at
    // 0 and 7.
    for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
      const std::size_t end = list.find('\0', at);
      names.push_back(list.substr(at, end - at));
      at = end + 1;
    }
    return names;
  }
}

// A Handle here is the file descriptor itself. The one piece of state added to the base class is
// temporaries_: createTemporary fills it, nameTemporary reads it, close clears it.
class PosixFileSystem final : public FileSystem {
 public:
  Failure resolve(const std::string& name, std::string& target) override {
    // With a null buffer realpath allocates the result, which is freed below. Each part of the
    // path must exist, so a dangling link is NotFound.
    char* resolved = ::realpath(name.c_str(), nullptr);
    if (resolved == nullptr) return lastFailure();
    target = resolved;
    std::free(resolved);
    return {};
  }

  Failure status(const std::string& path, Links links, FileStatus& status) override {
    struct stat st {};
    // For a dangling link Follow fails with NotFound, while Own still describes the link.
    if ((links == Links::Follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0)
      return lastFailure();
    return fromStatus(st, status);
  }

  // Appends to `names` without clearing it; after a failure the names read so far stay in it.
  Failure list(const std::string& folder, std::vector<std::string>& names) override {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return lastFailure();
    // readdir returns null both at the end and on an error; only errno tells them apart, so it has
    // to start at 0.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    // Taken before closedir, which may change errno.
    const int err = errno;
    ::closedir(dir);
    return err == 0 ? Failure{} : failure(err);
  }

  Failure open(const std::string& path, Access access, Handle& file) override {
    // O_NONBLOCK: a pipe's open would wait for its other end.
    const int flags = (access == Access::ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK;
    const int fd = retryInterrupted([&] { return ::open(path.c_str(), flags); });
    if (fd < 0) return lastFailure();
    file = fd;
    return {};
  }

  void close(Handle file) override {
    // The system gives a closed descriptor's number to a later file, so the entry must not outlive
    // this one.
    temporaries_.erase(file);
    ::close(file);
  }

  Failure lock(Handle file, LockKind kind) override {
    // An open-file-description lock: it belongs to this open of the file,
    // so closing another descriptor of the same file keeps it.
    struct flock whole {};
    // The fields left at zero count: l_len 0 covers the file to its end however it grows, and
    // l_pid must be 0 for this kind of lock. F_WRLCK needs a descriptor open for writing, F_RDLCK
    // one open for reading.
    whole.l_type = kind == LockKind::Exclusive ? F_WRLCK : F_RDLCK;
    whole.l_whence = SEEK_SET;
    if (retryInterrupted([&] { return ::fcntl(file, F_OFD_SETLKW, &whole); }) == 0) return {};
    // A kernel without such locks.
    return errno == EINVAL ? failure(ENOLCK) : lastFailure();
  }

  Failure status(Handle file, FileStatus& status) override {
    struct stat st {};
    if (::fstat(file, &st) != 0) return lastFailure();
    return fromStatus(st, status);
  }

  Failure read(Handle file, std::uint64_t offset, std::span<std::uint8_t> into,
               std::size_t& got) override {
    const ssize_t n = retryInterrupted([&] {
      // pread neither uses nor moves the descriptor's position, so reads at different offsets do
      // not disturb each other. The fallback ignores `offset`.
      const ssize_t at = ::pread(file, into.data(), into.size(), static_cast<off_t>(offset));
      // A device without positions (a terminal, a character device) reads on.
      return at < 0 && errno == ESPIPE ? ::read(file, into.data(), into.size()) : at;
    });
    if (n < 0) return lastFailure();
    got = static_cast<std::size_t>(n);
    return {};
  }

  Failure write(Handle file, std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    std::size_t done = 0;
    // pwrite may take only a part: if 4 of 10 bytes go out, the next round writes the other 6 at
    // offset + 4. Empty `bytes` succeed without a call.
    while (done < bytes.size()) {
      const ssize_t put = retryInterrupted([&] {
        return ::pwrite(file, bytes.data() + done, bytes.size() - done,
                        static_cast<off_t>(offset + done));
      });
      if (put < 0) return lastFailure();
      // Without progress the loop would never end, so it counts as an I/O error.
      if (put == 0) return failure(EIO);
      done += static_cast<std::size_t>(put);
    }
    return {};
  }

  Failure truncate(Handle file, std::uint64_t size) override {
    return retryInterrupted([&] { return ::ftruncate(file, static_cast<off_t>(size)); }) == 0
               ? Failure{}
               : lastFailure();
  }

  Failure flush(Handle file) override {
    return retryInterrupted([&] { return ::fsync(file); }) == 0 ? Failure{} : lastFailure();
  }

  Failure copyMetadata(Handle from, Handle to) override {
    struct stat st {};
    if (::fstat(from, &st) != 0) return lastFailure();
    Failure first;
    // Keeps the first failure only and lets the later steps run, so a returned failure does not
    // mean that nothing was copied.
    const auto note = [&first](Failure failed) {
      if (!first) first = std::move(failed);
    };
    // Owner first: a change of owner clears the set-user-ID and
    // set-group-ID bits, which the mode then puts back.
    if (::fchown(to, st.st_uid, st.st_gid) != 0) note(lastFailure());
    const std::optional<std::vector<std::string>> names = attributeNames(from);
    const std::optional<std::vector<std::string>> present = attributeNames(to);
    if (!names || !present) {
      note(lastFailure());
    } else {
      // What the new file got from its folder (a default ACL) and the old
      // one lacks goes.
      for (const std::string& name : *present) {
        if (std::find(names->begin(), names->end(), name) == names->end() &&
            ::fremovexattr(to, name.c_str()) != 0) {
          note(lastFailure());
        }
      }
      for (const std::string& name : *names) {
        // Asks for the length first, as values can have any size. An attribute that cannot be read
        // is noted, and the others still follow.
        const ssize_t size = ::fgetxattr(from, name.c_str(), nullptr, 0);
        if (size < 0) {
          note(lastFailure());
          continue;
        }
        std::string value(static_cast<std::size_t>(size), '\0');
        const ssize_t got = ::fgetxattr(from, name.c_str(), value.data(), value.size());
        if (got < 0 ||
            ::fsetxattr(to, name.c_str(), value.data(), static_cast<std::size_t>(got), 0) != 0) {
          note(lastFailure());
        }
      }
    }
    // The mode last: with an ACL its group bits are the ACL's mask, which
    // the old mode already holds.
    if (::fchmod(to, st.st_mode & 07777) != 0) note(lastFailure());
    return first;
  }

  Failure createTemporary(const std::string& path, Handle& file, bool& named) override {
    // O_TMPFILE takes a folder, and it must be the one of `path`, since a hard link cannot cross
    // file systems. Mode 0600 keeps other users from opening the file unless copyMetadata later
    // widens it. Whether `path` is taken shows only when nameTemporary links it.
    int fd = retryInterrupted(
        [&] { return ::open(folderOf(path).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600); });
    named = false;
    if (fd >= 0 && !nameable(fd)) {
      ::close(fd);
      fd = -1;
      // Nothing failed here, so errno is set by hand to lead into the named route below; closing
      // the unnamed file has already discarded it.
      errno = EOPNOTSUPP;
    }
    // These errors can mean that the kernel or the file system has no O_TMPFILE. A missing folder
    // gives ENOENT too, and the second open then reports it again. Others, such as EACCES, end the
    // call.
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL || errno == ENOENT)) {
      // O_EXCL refuses a name already taken, even by a dangling link, so no existing file is
      // opened or emptied.
      fd = retryInterrupted(
          [&] { return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600); });
      named = fd >= 0;
    }
    if (fd < 0) return lastFailure();
    // Marks it as a live save's, for removeIfAbandoned.
    ::flock(fd, LOCK_EX | LOCK_NB);
    temporaries_[fd] = Temporary{path, named};
    file = fd;
    return {};
  }

  Failure nameTemporary(Handle file) override {
    // Only a handle from createTemporary that is still open will do; for another one at() throws
    // std::out_of_range.
    Temporary& temporary = temporaries_.at(file);
    if (temporary.named) return {};
    if (const int err = linkDescriptor(file, temporary.path); err != 0) return failure(err);
    // Set only after the link succeeded: a failed call can be repeated, and one after a success
    // does nothing.
    temporary.named = true;
    return {};
  }

  Failure link(Handle file, const std::string& path) override {
    // Goes by the descriptor, so the new name is for the file that was opened, even if its old
    // name now leads to another one.
    const int err = linkDescriptor(file, path);
    return err == 0 ? Failure{} : failure(err);
  }

  Failure rename(const std::string& from, const std::string& to) override {
    // Both names must be on one file system, else EXDEV comes back as Unsupported. Where both are
    // already links to the same file, rename succeeds and leaves `from` in place.
    return ::rename(from.c_str(), to.c_str()) == 0 ? Failure{} : lastFailure();
  }

  Failure remove(const std::string& path) override {
    // unlink takes a symbolic link itself, not what it leads to.
    return ::unlink(path.c_str()) == 0 ? Failure{} : lastFailure();
  }

  Failure removeIfAbandoned(const std::string& path) override {
    // A live save holds a lock on its temporary; only a regular file nobody
    // holds goes.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // A name that is gone, is a symbolic link or cannot be opened is left alone and is no failure.
    if (fd < 0) return {};
    struct stat st {};
    // The order matters: unlink runs only once the flock is won. It is the kind createTemporary
    // takes, and the system drops it when the process dies, so a killed save's file can be locked
    // here. If it is refused, the file stays and the call succeeds.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::unlink(path.c_str()) != 0) {
      // Built before the close, which may change errno.
      const Failure failed = lastFailure();
      ::close(fd);
      return failed;
    }
    ::close(fd);
    return {};
  }

  Failure syncFolder(const std::string& folder) override {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return lastFailure();
    // fsync on a folder's descriptor writes out its entries, so new and renamed files keep their
    // names after a crash.
    const Failure flushed = flush(fd);
    ::close(fd);
    return flushed;
  }

 private:
  // Whether an unnamed file can get a name later: by descriptor with the
  // privilege, or through /proc.
  static bool nameable(int fd) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    // Only the /proc entry is tested; where it is missing, createTemporary uses a named file, even
    // with the privilege.
    return ::access(self.c_str(), F_OK) == 0;
  }

  struct Temporary {
    std::string path;
    bool named = false;
  };
  // By descriptor, for the temporaries still open.
  std::map<int, Temporary> temporaries_;
};

}  // namespace

// Built at the first call and shared by all callers, so a handle from one call is known in the
// next. Callers do not own it.
FileSystem& systemFileSystem() {
  static PosixFileSystem files;
  return files;
}

std::string_view pathSeparators() { return "/"; }

}  // namespace sheetfix
