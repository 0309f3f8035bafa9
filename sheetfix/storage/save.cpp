// The load and the save: every decision about what is written where, once,
// over the primitives of file_system.hpp.
//
// A save replaces the file where it can: a new file beside it gets the
// layout, the old bytes past it, and everything the old file had beside
// its bytes, then takes its place in one rename. Where it cannot (other
// hard links, a folder that allows no new file, an owner, group or
// attribute the user may not give: kDetours), it writes in place, under a
// rollback copy of the bytes it overwrites, made durable beside the file
// first: the next load that finds one puts them back, if it fits the file
// (rollback_copy.hpp). Termination signals wait for the save; one that came
// before its commit point (the rename, or the first in-place write) undoes
// it, and one after it finds the file saved. A save holds the file's lock
// from its check against the load to its end, and looks at the file again
// just before the commit point.
//
// Names beside the file NAME:
//   .NAME.saving-XXXXXX  a temporary: the new file, a backup's copy, a
//                        rollback copy being written
//   .NAME.rollback       the rollback copy of an in-place write under way
//   .NAME.rollback-not-applied[-N]  a rollback copy that did not fit
#include "sheetfix/storage/save.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "console/core/errors.hpp"
#include "console/core/quoting.hpp"
#include "sheetfix/storage/rollback_copy.hpp"

namespace sheetfix {
namespace {

constexpr std::size_t kVersionBytes = 4;
constexpr std::size_t kChunk = std::size_t{1} << 20;
constexpr std::string_view kTemporaryMark = ".saving-";
constexpr std::size_t kTemporaryRandom = 6;
constexpr std::string_view kRollbackSuffix = ".rollback";
// Where a rollback copy that does not fit its file is set aside.
constexpr std::string_view kSetAsideSuffix = ".rollback-not-applied";

using Handle = FileSystem::Handle;
using Bytes = std::vector<std::uint8_t>;

[[noreturn]] void fail(const Failure& failure, const std::string& name,
                       const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
  throw console::FatalError(failure.number, console::CodeSite{file, line},
                            console::quoteFileName(name) + ": " + failure.reason);
}

[[noreturn]] void failWith(int number, const std::string& name, std::string_view reason,
                           const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
  throw console::FatalError(number, console::CodeSite{file, line},
                            console::quoteFileName(name) + ": " + std::string(reason));
}

void check(const Failure& failure, const std::string& name, const char* file = __builtin_FILE(),
           int line = __builtin_LINE()) {
  if (failure) fail(failure, name, file, line);
}

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of(pathSeparators());
  if (slash == std::string::npos) return ".";
  if (slash == 0) return path.substr(0, 1);
  return path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of(pathSeparators());
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// `name` in `folder`, joined as the folder's own path is.
std::string beside(const std::string& folder, const std::string& name) {
  const bool backslashes = pathSeparators().size() > 1 && folder.find('\\') != std::string::npos;
  return folder + (backslashes ? "\\" : "/") + name;
}

std::string temporaryPrefix(const std::string& baseName) {
  return "." + baseName + std::string(kTemporaryMark);
}

std::string rollbackPath(const std::string& target) {
  return beside(folderOf(target), "." + baseNameOf(target) + std::string(kRollbackSuffix));
}

// The temporary's name only has to be unlikely to meet another run's (its
// open refuses a name that exists). Some C++ libraries read the system's
// random source through a file, which an open can refuse: then the clock and
// where this run's code was loaded seed the names instead of ending the run.
std::uint32_t temporaryNameSeed() {
  try {
    return std::random_device{}();
  } catch (const std::exception&) {
    const auto now =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    const auto loaded =
        static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&temporaryNameSeed));
    return static_cast<std::uint32_t>(now ^ (now >> 32) ^ loaded ^ (loaded >> 32));
  }
}

std::string randomTemporaryName(const std::string& target) {
  static constexpr std::string_view kLetters =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::mt19937 random{temporaryNameSeed()};
  std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
  std::string name = temporaryPrefix(baseNameOf(target));
  for (std::size_t k = 0; k < kTemporaryRandom; ++k) name += kLetters[pick(random)];
  return beside(folderOf(target), name);
}

// An open file, closed when this goes.
class Opened {
 public:
  explicit Opened(FileSystem& files) : files_(files) {}
  ~Opened() { close(); }
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;
  Handle& handle() { return handle_; }
  Handle get() const { return handle_; }
  void close() {
    if (handle_ != FileSystem::kNoHandle)
      files_.close(std::exchange(handle_, FileSystem::kNoHandle));
  }

 private:
  FileSystem& files_;
  Handle handle_ = FileSystem::kNoHandle;
};

// Termination held off for a scope.
class Held {
 public:
  explicit Held(FileSystem& files) : files_(files) { files_.holdTermination(); }
  ~Held() { files_.releaseTermination(); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

 private:
  FileSystem& files_;
};

// A new file beside the target, removed (with its name, if it has one)
// when this goes, unless it was placed.
class Temporary {
 public:
  Temporary(FileSystem& files, const std::string& target) : files_(files), file_(files) {
    for (int attempt = 0;; ++attempt) {
      path_ = randomTemporaryName(target);
      failure_ = files_.createTemporary(path_, file_.handle(), named_);
      if (failure_.fault != Fault::Exists || attempt == 100) break;
    }
    if (failure_) file_.handle() = FileSystem::kNoHandle;
  }
  ~Temporary() { discard(); }
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;

  // How the creation failed (no failure: it is there).
  const Failure& failure() const { return failure_; }
  Handle handle() const { return file_.get(); }
  void close() { file_.close(); }
  // Puts it in the place of `path`, over what is there.
  Failure placeOver(const std::string& path) {
    if (!named_) {
      if (Failure failed = files_.nameTemporary(file_.get())) return failed;
      named_ = true;
    }
    // Still open, and so still locked: no other run's clean-up of
    // leftovers takes it before it is in place.
    Failure failed = files_.rename(path_, path);
    if (!failed) named_ = false;
    close();
    return failed;
  }
  // Gives it the name `path`, never over an existing file; its own
  // temporary name goes.
  Failure linkAs(const std::string& path) {
    if (Failure failed = files_.link(file_.get(), path)) return failed;
    close();
    // Where its own name will not go, the destructor tries again.
    if (named_) named_ = static_cast<bool>(files_.remove(path_));
    return {};
  }
  void discard() {
    close();
    if (named_) files_.remove(path_);
    named_ = false;
  }

 private:
  FileSystem& files_;
  Opened file_;
  std::string path_;
  bool named_ = false;
  Failure failure_;
};

// Copies `from` [offset, end) to the same offsets of `to`, a chunk at a
// time, so a large tail never sits in memory.
Failure copyBytes(FileSystem& files, Handle from, Handle to, std::uint64_t offset) {
  Bytes buffer(kChunk);
  for (;;) {
    std::size_t got = 0;
    if (Failure failed = files.read(from, offset, buffer, got)) return failed;
    if (got == 0) return {};
    if (Failure failed = files.write(to, offset, {buffer.data(), got})) return failed;
    offset += got;
  }
}

// Reads up to `count` bytes at `offset` (fewer only at the end) onto `bytes`.
Failure readOnto(FileSystem& files, Handle file, std::uint64_t offset, std::size_t count,
                 Bytes& bytes) {
  while (count > 0) {
    const std::size_t at = bytes.size();
    bytes.resize(at + std::min(count, kChunk));
    std::size_t got = 0;
    Failure failed = files.read(file, offset, {bytes.data() + at, bytes.size() - at}, got);
    bytes.resize(at + got);
    if (failed) return failed;
    if (got == 0) return {};
    offset += got;
    count -= got;
  }
  return {};
}

// What a load found beside the file.
struct FoundRollback {
  enum class Kind : std::uint8_t {
    None,
    Fits,   // the copy of an interrupted write of this very file
    Unfit,  // not a copy, damaged, or of another file or another content
  };
  Kind kind = Kind::None;
  RollbackCopy copy;
};

// The rollback copy beside `target`, checked against `file`, the target
// open: only a whole copy, taken of this file, that the file's bytes fit.
FoundRollback findRollback(FileSystem& files, const std::string& target, Handle file) {
  using Kind = FoundRollback::Kind;
  const std::string path = rollbackPath(target);
  FileStatus status;
  if (Failure failed = files.status(path, Links::Own, status)) {
    if (failed.fault == Fault::NotFound) return {};
    fail(failed, path);
  }
  if (!status.regular()) return {Kind::Unfit, {}};
  Opened opened(files);
  if (Failure failed = files.open(path, Access::Read, opened.handle())) {
    if (failed.fault == Fault::NotFound) return {};
    fail(failed, path);
  }
  Bytes bytes;
  check(readOnto(files, opened.get(), 0, kRollbackHeaderBytes, bytes), path);
  // Its own first bytes say how long a copy is: anything else is not read.
  const std::optional<std::uint64_t> length = rollbackCopyLength(bytes);
  if (!length || *length != status.stamp.size) return {Kind::Unfit, {}};
  check(readOnto(files, opened.get(), bytes.size(),
                 static_cast<std::size_t>(*length - bytes.size()), bytes),
        path);
  std::optional<RollbackCopy> copy = decodeRollbackCopy(bytes);
  if (!copy) return {Kind::Unfit, {}};
  FileStatus now;
  check(files.status(file, now), target);
  Bytes head;
  check(readOnto(files, file, 0, static_cast<std::size_t>(std::min(now.stamp.size, copy->range)),
                 head),
        target);
  if (!fitsInterruptedWrite(*copy, now.stamp, head)) return {Kind::Unfit, {}};
  return {Kind::Fits, std::move(*copy)};
}

// Puts the bytes of an interrupted in-place write back, then removes the
// rollback copy. Done again from the start, it puts back the same bytes.
void applyRollback(FileSystem& files, const std::string& target, const RollbackCopy& copy) {
  const Held held(files);
  const std::string path = rollbackPath(target);
  if (!copy.recovering) {
    // From here the file holds this recovery's work too, which no check
    // of an interrupted save's bytes would accept: the next load, should
    // this one stop, goes by the mark.
    Opened marked(files);
    check(files.open(path, Access::ReadWrite, marked.handle()), path);
    check(files.write(marked.get(), kRecoveringMarkAt, std::span(&kRecoveringMark, 1)), path);
    check(files.flush(marked.get()), path);
  }
  Opened file(files);
  check(files.open(target, Access::ReadWrite, file.handle()), target);
  check(files.write(file.get(), 0, copy.oldBytes), target);
  check(files.truncate(file.get(), copy.oldSize), target);
  check(files.flush(file.get()), target);
  check(files.remove(path), path);
  files.syncFolder(folderOf(target));
}

// Moves a rollback copy that does not fit its file out of the way, never
// over another file; returns the name it now has. Not synced: a rename
// lost in a crash finds the copy again, and sets it aside again.
std::string setRollbackAside(FileSystem& files, const std::string& target) {
  const std::string from = rollbackPath(target);
  const std::string stem = "." + baseNameOf(target) + std::string(kSetAsideSuffix);
  for (int number = 1;; ++number) {
    const std::string to =
        beside(folderOf(target), number == 1 ? stem : stem + "-" + std::to_string(number));
    FileStatus taken;
    if (Failure failed = files.status(to, Links::Own, taken)) {
      if (failed.fault != Fault::NotFound) fail(failed, to);
      check(files.rename(from, to), from);
      return to;
    }
  }
}

// Temporaries that killed saves left beside `target`; names that only look
// alike are the user's.
void removeLeftovers(FileSystem& files, const std::string& target) {
  std::vector<std::string> names;
  if (files.list(folderOf(target), names)) return;
  const std::string prefix = temporaryPrefix(baseNameOf(target));
  for (const std::string& name : names) {
    if (name.size() == prefix.size() + kTemporaryRandom && name.starts_with(prefix)) {
      files.removeIfAbandoned(beside(folderOf(target), name));
    }
  }
}

// The backup's name beside `target` (whose stamp is `file`), refused when
// it would take the place of the file's own name: the target, or a
// symbolic link that leads to the file (the name given, or one on the way),
// which would then lead to the old bytes. Another hard link of the file may
// be replaced.
std::string checkedBackupPath(FileSystem& files, const std::string& target, const FileStamp& file,
                              const BackupPolicy& policy) {
  std::vector<std::string> names;
  // A folder that cannot be listed: the numbers are found by trying.
  files.list(folderOf(target), names);
  std::string path = beside(folderOf(target), backupName(baseNameOf(target), policy, names));
  FileStatus itself;
  FileStatus leadsTo;
  const bool linkToFile = !files.status(path, Links::Own, itself) && !itself.regular() &&
                          !files.status(path, Links::Follow, leadsTo) &&
                          leadsTo.stamp.device == file.device && leadsTo.stamp.inode == file.inode;
  if (linkToFile || path == target) {
    failWith(console::kBadFileName, path, "the backup would take the file's own name");
  }
  return path;
}

// A live in-place save holds the file's lock until its rollback copy
// goes: a copy seen is looked at under the lock, and may be gone then.
// `guard` holds the lock, where there is a copy to look at.
void lockAgainstLiveSave(FileSystem& files, const std::string& name, const std::string& target,
                         LoadMode mode, Opened& guard) {
  FileStatus present;
  if (files.status(rollbackPath(target), Links::Own, present)) return;
  LockKind kind = LockKind::Exclusive;
  if (mode != LoadMode::Edit || files.open(target, Access::ReadWrite, guard.handle())) {
    kind = LockKind::Shared;
    check(files.open(target, Access::Read, guard.handle()), name);
  }
  if (Failure failed = files.lock(guard.get(), kind); failed.fault != Fault::Unsupported) {
    check(failed, name);
  }
}

// What a load does with a rollback copy beside the file, said in
// `loaded`: an editing load applies one that fits and sets aside one that
// does not; a read-only load leaves both. Returns the copy a read-only
// load reads the file through (nullopt: the file as it is).
std::optional<RollbackCopy> takeRollback(FileSystem& files, const std::string& target, Handle file,
                                         LoadMode mode, LoadedCharacter& loaded) {
  FoundRollback found = findRollback(files, target, file);
  const bool fits = found.kind == FoundRollback::Kind::Fits;
  loaded.rolledBack = fits;
  loaded.rollbackNote.clear();
  if (mode == LoadMode::Edit) {
    if (fits) {
      applyRollback(files, target, found.copy);
      loaded.rollbackNote = kRolledBackNote;
    } else if (found.kind == FoundRollback::Kind::Unfit) {
      loaded.rollbackNote =
          std::string(kUnfitRollbackNote) + console::quoteFileName(setRollbackAside(files, target));
    }
    removeLeftovers(files, target);
    return std::nullopt;
  }
  if (fits) {
    loaded.rollbackNote = kWaitingRollbackNote;
    return std::move(found.copy);
  }
  if (found.kind == FoundRollback::Kind::Unfit) loaded.rollbackNote = kUnfitRollbackWaitsNote;
  return std::nullopt;
}

}  // namespace

void checkBackupName(const std::string& name, const BackupPolicy& backup, FileSystem& files) {
  if (backup.control == BackupControl::None) return;
  std::string target;
  FileStatus status;
  // A file that is not there yet has no backup to clash; what else fails
  // here, the load or the save says.
  if (files.resolve(name, target) || files.status(target, Links::Follow, status)) return;
  checkedBackupPath(files, target, status.stamp, backup);
}

std::string_view refusalText(LoadResult result) {
  switch (result) {
    case LoadResult::Loaded: break;
    case LoadResult::Missing: return "Doesn't exist";
    case LoadResult::IncorrectVersion: return "Incorrect version";
  }
  return {};
}

LoadResult loadCharacterFile(const std::string& name, LoadedCharacter& loaded, LoadMode mode,
                             const std::function<void()>& versionAccepted, FileSystem& files) {
  std::string target;
  if (Failure failed = files.resolve(name, target)) {
    if (failed.fault == Fault::NotFound) return LoadResult::Missing;
    fail(failed, name);
  }
  Opened file(files);
  if (Failure failed = files.open(target, Access::Read, file.handle())) {
    if (failed.fault == Fault::NotFound) return LoadResult::Missing;
    fail(failed, name);
  }
  // Held until the load is done.
  Opened guard(files);
  lockAgainstLiveSave(files, name, target, mode, guard);
  const std::optional<RollbackCopy> rollback =
      takeRollback(files, target, file.get(), mode, loaded);

  FileStatus status;
  check(files.status(file.get(), status), name);
  // The file as it is, or (read-only, after an interrupted save) as the
  // rollback copy says it was: those bytes first, then the file's, up to
  // the old size.
  const std::uint64_t end = rollback ? rollback->oldSize : UINT64_MAX;
  const auto more = [&](Bytes& bytes, std::size_t count) {
    std::uint64_t at = bytes.size();
    if (rollback && at < rollback->oldBytes.size()) {
      const std::size_t take =
          std::min<std::size_t>(count, rollback->oldBytes.size() - static_cast<std::size_t>(at));
      bytes.insert(bytes.end(), rollback->oldBytes.begin() + static_cast<std::ptrdiff_t>(at),
                   rollback->oldBytes.begin() + static_cast<std::ptrdiff_t>(at + take));
      count -= take;
      at += take;
    }
    if (count == 0 || at >= end) return;
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(count, end - at));
    check(readOnto(files, file.get(), at, wanted, bytes), name);
  };

  Bytes first;
  more(first, kVersionBytes);
  if (first.empty()) return LoadResult::Missing;
  if (readVersion(first) != kVersion) return LoadResult::IncorrectVersion;
  if (versionAccepted) versionAccepted();
  bool started = false;
  loaded.record = readCharacter([&](Bytes& bytes, std::size_t count) {
    // The version's bytes are read already.
    if (!started) {
      started = true;
      bytes = first;
      count -= std::min(count, first.size());
    }
    if (count > 0) more(bytes, count);
  });
  loaded.name = name;
  loaded.stamp = status.stamp;
  return LoadResult::Loaded;
}

SaveResult saveCharacterFile(const LoadedCharacter& loaded, const BackupPolicy& backup,
                             FileSystem& files) {
  return saveLayout(loaded.name, loaded.stamp, writeCharacter(loaded.record), backup, files);
}

namespace {

// The steps at which a refusal of the file system is a reason to go
// another way rather than the end of the save.
enum class Detour : std::uint8_t {
  NewFile,       // the replacement: no new file, so the file is written in place
  Keepsakes,     // the owner, mode, attributes on the replacement: in place
  Rename,        // the replacement over the file: in place
  BackupLink,    // the backup as another name of the file: a copy instead
  RollbackCopy,  // the rollback copy: the write has only its undo in memory
};

// Each fault that sends a step another way, with the reason.
struct DetourRule {
  Detour step;
  Fault fault;
  std::string_view reason;
};
constexpr DetourRule kDetours[] = {
    {Detour::NewFile, Fault::Denied, "a folder that allows no new file"},
    {Detour::Keepsakes, Fault::Denied, "someone else's file: its owner is not ours to give"},
    {Detour::Keepsakes, Fault::Unsupported,
     "an attribute this file system or this user may not give"},
    {Detour::Rename, Fault::Denied, "a sticky folder, or a name this user may not replace"},
    {Detour::Rename, Fault::Busy, "on Windows, another program holding the file"},
    {Detour::BackupLink, Fault::Denied, "links that this user may not make (protected links)"},
    {Detour::BackupLink, Fault::Unsupported, "a file system without links, or too many"},
    {Detour::RollbackCopy, Fault::Denied, "a folder that allows no new file"},
};

// Whether `failure` at `step` sends the save another way (see kDetours).
bool detours(Detour step, const Failure& failure) {
  return std::any_of(std::begin(kDetours), std::end(kDetours), [&](const DetourRule& rule) {
    return rule.step == step && rule.fault == failure.fault;
  });
}

// Where the backup stands: its steps in order.
enum class BackupStep : std::uint8_t {
  None,      // none asked for
  Named,     // its name chosen, nothing made
  Made,      // under its name: this save's own, gone if the save is undone
  Staged,    // under a temporary name, to replace an older backup at the commit point
  Replaced,  // in the older backup's place: the file as loaded, kept come what may
};

struct Backup {
  BackupStep step = BackupStep::None;
  std::string path;    // its name, from Named on
  std::string staged;  // its temporary name while Staged
};

// The backup a save keeps of the file it replaces, through its steps: its
// name chosen, then made (another name of the file, or a copy) or staged to
// replace an older one at the commit point; undone with the save before it.
class KeptBackup {
 public:
  KeptBackup(FileSystem& files, const std::string& target) : files_(files), target_(target) {}
  ~KeptBackup() {
    if (backup_.step == BackupStep::Staged) files_.remove(backup_.staged);
  }
  KeptBackup(const KeptBackup&) = delete;
  KeptBackup& operator=(const KeptBackup&) = delete;

  // Its name beside the file as loaded (`stamp`), refused where it would
  // take the file's own.
  void choose(const FileStamp& stamp, const BackupPolicy& policy) {
    backup_.path = checkedBackupPath(files_, target_, stamp, policy);
    backup_.step = BackupStep::Named;
  }
  // Named, and nothing made yet.
  bool named() const { return backup_.step == BackupStep::Named; }

  // The backup as another name of the old file: nothing is copied, and it
  // is complete or absent. False where links are refused.
  bool link(Handle old) {
    const Failure failed = name([&](const std::string& path) { return files_.link(old, path); });
    if (failed && !detours(Detour::BackupLink, failed)) fail(failed, backup_.path);
    return !failed;
  }

  // The backup as a flushed copy of the old file, complete before the file
  // is touched.
  void copy(Handle old) {
    Temporary copy(files_, target_);
    check(copy.failure(), backup_.path);
    check(copyBytes(files_, old, copy.handle(), 0), backup_.path);
    // What can be kept of the owner, mode and attributes; the copy's
    // bytes are the backup.
    files_.copyMetadata(old, copy.handle());
    check(files_.flush(copy.handle()), backup_.path);
    Temporary* made = &copy;
    // The copy is named by a link too, and there is no way round a refusal.
    check(name([made](const std::string& path) { return made->linkAs(path); }), backup_.path);
  }

  // The backup this save made goes; one that took an older one's place is
  // the file as loaded and stays, as the older one is gone.
  void removeMade() {
    switch (backup_.step) {
      case BackupStep::Staged:
        files_.remove(backup_.staged);
        backup_.staged.clear();
        backup_.step = BackupStep::Named;
        break;
      case BackupStep::Made:
        files_.remove(backup_.path);
        backup_.step = BackupStep::Named;
        break;
      case BackupStep::None:
      case BackupStep::Named:
      case BackupStep::Replaced: break;
    }
  }

  // A linked backup is a name of the very file an in-place write will
  // change: it becomes a copy of the file `old` as it still is.
  void copyInsteadOfLink(Handle old) {
    files_.remove(backup_.path);
    backup_.step = BackupStep::Named;
    copy(old);
  }

  // At the commit point: a staged backup takes the older one's place.
  void commit() {
    if (backup_.step != BackupStep::Staged) return;
    if (Failure failed = files_.rename(backup_.staged, backup_.path)) fail(failed, backup_.path);
    backup_.staged.clear();
    backup_.step = BackupStep::Replaced;
  }

 private:
  // Gives the backup a name beside the file, never over another file but
  // an older simple backup, which it replaces in one step; `place` makes
  // one name (Named to Made or Staged). Returns how the file system
  // refused a name, for the caller to judge.
  Failure name(const std::function<Failure(const std::string&)>& place) {
    for (;;) {
      Failure failed = place(backup_.path);
      if (!failed) {
        backup_.step = BackupStep::Made;
        return {};
      }
      if (failed.fault != Fault::Exists) return failed;
      if (std::optional<std::string> next =
              followingBackupName(baseNameOf(target_), baseNameOf(backup_.path))) {
        backup_.path = beside(folderOf(target_), *next);
        continue;
      }
      // An older simple backup: the new one waits under a temporary name
      // and replaces it in one rename at the commit point, so the older
      // stays whole until then, and stays if the save goes no further.
      const std::string staging = randomTemporaryName(target_);
      if (Failure staged = place(staging)) return staged;
      backup_.staged = staging;
      backup_.step = BackupStep::Staged;
      return {};
    }
  }

  FileSystem& files_;
  const std::string& target_;  // the file's path, once the save resolved it
  Backup backup_;
};

// One save, its steps in order.
class Save {
 public:
  Save(FileSystem& files, const std::string& name, std::span<const std::uint8_t> layout,
       const BackupPolicy& policy)
      : files_(files),
        name_(name),
        layout_(layout),
        policy_(policy),
        lock_(files),
        old_(files),
        backup_(files, target_) {}
  Save(const Save&) = delete;
  Save& operator=(const Save&) = delete;

  SaveResult run(const FileStamp& loadedStamp) {
    if (Failure failed = files_.resolve(name_, target_)) {
      if (failed.fault == Fault::NotFound) return {SaveOutcome::ChangedSinceLoad};
      fail(failed, name_);
    }
    // Before anything is looked at: a leftover could be a second name of
    // the file.
    removeLeftovers(files_, target_);
    loaded_ = loadedStamp;
    // One save at a time: a second waits here, then finds the file
    // changed by the first.
    if (!lockTarget()) return {SaveOutcome::ChangedSinceLoad};
    if (Failure failed = files_.open(target_, Access::Read, old_.handle())) {
      if (failed.fault == Fault::NotFound) return {SaveOutcome::ChangedSinceLoad};
      fail(failed, name_);
    }
    check(files_.status(old_.get(), status_), name_);
    if (status_.stamp != loadedStamp) return {SaveOutcome::ChangedSinceLoad};
    // Windows keeps a read-only file as it is (Wine running as root would
    // let a replace through).
    if (status_.readOnly)
      fail(Failure{Fault::Denied, console::kPermissionDenied, "Permission denied"}, name_);
    if (policy_.control != BackupControl::None) chooseBackup();

    try {
      if (status_.regular() && status_.links == 1) {
        if (std::optional<SaveOutcome> replaced = replace()) return finish(*replaced);
      }
      return finish(writeInPlace());
    } catch (...) {
      // A save that fails before it writes over the file leaves no backup
      // of its own, as it leaves no other trace.
      if (!writing_) backup_.removeMade();
      throw;
    }
  }

 private:
  SaveResult finish(SaveOutcome outcome) {
    files_.syncFolder(folderOf(target_));
    return {outcome};
  }

  // Holds the file's lock from the check against the load to the end of
  // the save (until the rename, for Windows). False when the file went
  // meanwhile.
  bool lockTarget() {
    LockKind kind = LockKind::Exclusive;
    Failure opened = files_.open(target_, Access::ReadWrite, lock_.handle());
    // A file this user may not write can still be replaced: saves of it
    // share the lock, and only the second check below keeps them apart.
    if (opened.fault == Fault::Denied) {
      kind = LockKind::Shared;
      opened = files_.open(target_, Access::Read, lock_.handle());
    }
    if (opened) {
      if (opened.fault == Fault::NotFound) return false;
      fail(opened, name_);
    }
    // Where the file system keeps no locks, the checks of the file's
    // stamp are all there is.
    if (Failure failed = files_.lock(lock_.get(), kind); failed.fault != Fault::Unsupported) {
      check(failed, name_);
    }
    return true;
  }

  // The file under its name is still the one loaded, as far as another
  // program that never locks it can be seen: this save's own backup link
  // changes only its status time.
  bool stillAsLoaded() {
    FileStatus now;
    if (Failure failed = files_.status(target_, Links::Follow, now)) {
      if (failed.fault == Fault::NotFound) return false;
      fail(failed, name_);
    }
    return now.stamp.device == loaded_.device && now.stamp.inode == loaded_.inode &&
           now.stamp.size == loaded_.size && now.stamp.modified == loaded_.modified;
  }

  // A hangup or termination before the commit point: nothing of this save
  // stays, and so where the file changed after all (false). Past it, a
  // backup that replaces an older one takes its name.
  [[nodiscard]] bool commitPoint() {
    if (const int signal = files_.pendingTermination(); signal != 0) {
      backup_.removeMade();
      throw SaveAbandoned(signal);
    }
    if (!stillAsLoaded()) {
      backup_.removeMade();
      return false;
    }
    backup_.commit();
    return true;
  }

  void chooseBackup() {
    if (!status_.regular()) failWith(console::kBadFileName, name_, "not a regular file to back up");
    backup_.choose(status_.stamp, policy_);
  }

  // The replace, or nullopt where the file must be written in place.
  std::optional<SaveOutcome> replace() {
    Temporary replacement(files_, target_);
    if (replacement.failure()) {
      if (detours(Detour::NewFile, replacement.failure())) return std::nullopt;
      fail(replacement.failure(), name_);
    }
    check(files_.write(replacement.handle(), 0, layout_), name_);
    if (layout_.size() < status_.stamp.size) {
      check(copyBytes(files_, old_.get(), replacement.handle(), layout_.size()), name_);
    }
    // After the writes: a write clears the set-user-ID bits that this sets.
    if (Failure failed = files_.copyMetadata(old_.get(), replacement.handle())) {
      // Only the file itself keeps what it has beside its bytes then.
      if (detours(Detour::Keepsakes, failed)) return std::nullopt;
      fail(failed, name_);
    }
    check(files_.flush(replacement.handle()), name_);
    bool linked = false;
    if (backup_.named()) {
      linked = backup_.link(old_.get());
      if (!linked) backup_.copy(old_.get());
    }
    if (!commitPoint()) return SaveOutcome::ChangedSinceLoad;
    if (Failure failed = replacement.placeOver(target_)) {
      if (!detours(Detour::Rename, failed)) {
        backup_.removeMade();
        fail(failed, name_);
      }
      // In place instead; a linked backup is a name of the very file that
      // will be written, so it becomes a copy.
      old_.close();
      check(files_.open(target_, Access::Read, old_.handle()), name_);
      if (linked) backup_.copyInsteadOfLink(old_.get());
      return std::nullopt;
    }
    return SaveOutcome::Replaced;
  }

  // Makes the rollback copy of what the write will cover, durable beside
  // the file before the write begins. False where no file can be made
  // there: the write then has only the undo in memory.
  bool writeRollback(const Bytes& overwritten) {
    Temporary copy(files_, target_);
    if (copy.failure()) {
      if (detours(Detour::RollbackCopy, copy.failure())) return false;
      fail(copy.failure(), name_);
    }
    const Bytes content = encodeRollbackCopy(makeRollbackCopy(status_.stamp, overwritten, layout_));
    const std::string path = rollbackPath(target_);
    check(files_.write(copy.handle(), 0, content), path);
    check(files_.flush(copy.handle()), path);
    check(copy.linkAs(path), path);
    files_.syncFolder(folderOf(target_));
    return true;
  }

  SaveOutcome writeInPlace() {
    if (backup_.named()) backup_.copy(old_.get());
    Bytes overwritten;
    check(readOnto(files_, old_.get(), 0, layout_.size(), overwritten), name_);
    old_.close();
    Opened file(files_);
    check(files_.open(target_, Access::ReadWrite, file.handle()), name_);
    const bool regular = status_.regular();
    const bool rollback = regular && writeRollback(overwritten);
    const std::string rollbackName = rollbackPath(target_);
    const auto withdrawRollback = [&] {
      if (rollback) files_.remove(rollbackName);
    };
    bool unchanged = false;
    try {
      unchanged = commitPoint();
    } catch (...) {
      withdrawRollback();
      throw;
    }
    if (!unchanged) {
      withdrawRollback();
      return SaveOutcome::ChangedSinceLoad;
    }
    writing_ = true;
    Failure failed = files_.write(file.get(), 0, layout_);
    if (!failed && regular) failed = files_.flush(file.get());
    if (failed) {
      // Back as it was: the old bytes, the old size. Where even that fails,
      // the rollback copy stays for the next load.
      const bool undone = regular && !files_.write(file.get(), 0, overwritten) &&
                          !files_.truncate(file.get(), status_.stamp.size) &&
                          !files_.flush(file.get());
      if (undone) {
        withdrawRollback();
        writing_ = false;  // the file is as it was: the backup goes too
      }
      fail(failed, name_);
    }
    file.close();
    if (rollback) check(files_.remove(rollbackName), rollbackName);
    return SaveOutcome::InPlace;
  }

  FileSystem& files_;
  const std::string& name_;
  std::span<const std::uint8_t> layout_;
  const BackupPolicy& policy_;
  std::string target_;
  FileStamp loaded_;
  Opened lock_;  // held from the check against the load to the end
  Opened old_;
  FileStatus status_;
  KeptBackup backup_;
  bool writing_ = false;  // the in-place write has begun, and was not undone
};

}  // namespace

SaveResult saveLayout(const std::string& name, const FileStamp& loadedStamp,
                      std::span<const std::uint8_t> layout, const BackupPolicy& backup,
                      FileSystem& files) {
  const Held held(files);
  SaveResult result = Save(files, name, layout, backup).run(loadedStamp);
  // Taken once the save's files are closed, just before the hold goes:
  // closing a replaced file frees its blocks, which takes a while, and an
  // end that comes meanwhile is past the commit point too, to be said.
  if (result.outcome != SaveOutcome::ChangedSinceLoad)
    result.heldSignal = files.dismissTermination();
  return result;
}

}  // namespace sheetfix
