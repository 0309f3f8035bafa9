// The real binary's save where the system fails it: each call the run makes
// (open, read, write, sync, rename, link, unlink, owner, attributes, locks,
// listings) fails in turn with each error it can return, or the process is
// killed as it enters the call. strace injects both, at the Nth call of the
// kind, as counted in a clean traced run of the same save.
//
// After every failed run: the file is the old one or the new one, a backup
// is whole or absent, nothing but the run's own names is left beside the
// file, and a failure is one line naming its reason. After every kill: the
// file reads as old or new (--print), and the next run recovers it and
// saves, leaving nothing behind.
//
// Each scenario writes what it saw, call by call, to
// injection-<scenario>.tsv in the test's working folder.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/tmux_harness.hpp"
#include "tests/sheetfix/temp_folder.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;
using test_support::readBytes;
using test_support::writeBytes;

// The calls a run is failed at, and the errors each can return that lead
// the save down different roads (refused, not supported, taken, anything
// else; interrupted where the call is retried).
struct CallErrors {
  const char* call;
  std::vector<int> errors;
};
const std::vector<CallErrors>& callErrors() {
  static const std::vector<CallErrors> table = {
      {"openat", {EACCES, ENOENT, EIO, EOPNOTSUPP, EINTR}},
      {"read", {EIO}},
      {"pread64", {EIO, EINTR}},
      // 0: the call returns 0, writing nothing, which the save takes as an
      // input/output error rather than trying for ever.
      {"pwrite64", {EIO, ENOSPC, EINTR, 0}},
      {"fsync", {EIO, EINTR}},
      {"ftruncate", {EIO, EPERM, EINTR}},
      {"rename", {EACCES, EBUSY, EXDEV, EIO}},
      // ENOENT, EPERM: a link by descriptor that needs a privilege.
      {"linkat", {EEXIST, ENOENT, EPERM, EXDEV, EMLINK, EIO}},
      {"unlink", {EACCES, EBUSY, EIO}},
      {"fchown", {EPERM, EIO}},
      {"fchmod", {EPERM, EIO}},
      {"flistxattr", {EOPNOTSUPP, EIO}},
      {"fgetxattr", {EIO}},
      {"fsetxattr", {EOPNOTSUPP, EPERM, ENOSPC}},
      {"fremovexattr", {EPERM, EIO}},
      {"flock", {EWOULDBLOCK, ENOLCK, EINTR}},
      {"fcntl", {ENOLCK, EDEADLK, EINTR}},
      {"getdents64", {EIO}},
      {"newfstatat", {EACCES, EIO}},
      {"fstat", {EIO}},
      {"readlink", {EACCES, EIO}},
  };
  return table;
}

std::string traceSet() {
  std::string set;
  for (const CallErrors& c : callErrors()) set += (set.empty() ? "" : ",") + std::string(c.call);
  return set;
}

std::string errnoName(int error) {
  switch (error) {
    case EACCES: return "EACCES";
    case ENOENT: return "ENOENT";
    case EIO: return "EIO";
    case ENOSPC: return "ENOSPC";
    case EOPNOTSUPP: return "EOPNOTSUPP";
    case EINTR: return "EINTR";
    case EDQUOT: return "EDQUOT";
    case EFBIG: return "EFBIG";
    case EPERM: return "EPERM";
    case EBUSY: return "EBUSY";
    case EXDEV: return "EXDEV";
    case EEXIST: return "EEXIST";
    case EMLINK: return "EMLINK";
    case EWOULDBLOCK: return "EAGAIN";
    case ENOLCK: return "ENOLCK";
    case EDEADLK: return "EDEADLK";
    case 0: return "returns 0";
    default: return std::to_string(error);
  }
}

bool toolPresent(const char* tool) {
  int status = -1;
  e2e::runShell(std::string("command -v ") + tool + " >/dev/null 2>&1", &status);
  return status == 0;
}

std::string shellWord(const std::string& text) { return "'" + text + "'"; }

// The file's mode, which a backup keeps: readable by its group, which a
// backup that cannot be given it must not be.
constexpr mode_t kMode = 0640;
constexpr uid_t kOwner = 65534;
constexpr const char* kAttribute = "user.sheetfix-test";
constexpr const char* kEmptyAttribute = "user.sheetfix-empty";  // one with no value

// One save to fail: the files it starts from, and the command.
struct Scenario {
  const char* name;
  // Beside HERO.vok: another hard link (the save writes in place), and an
  // older backup the save's backup must replace or count past.
  bool hardLink;
  const char* olderBackup;  // "" for none
  const char* options;      // the backup options
};

const Scenario kScenarios[] = {
    {"ReplaceWithoutBackup", false, "", ""},
    {"ReplaceOverAnOlderSimpleBackup", false, "HERO.vok~", "--backup=simple"},
    {"ReplaceWithANumberedBackup", false, "HERO.vok.~1~", "--backup=numbered"},
    {"InPlaceWithoutBackup", true, "", ""},
    {"InPlaceWithASimpleBackup", true, "", "--suffix=.bak"},
    {"InPlaceOverAnOlderNumberedBackup", true, "HERO.vok.~1~", "--backup=existing"},
};

// What one run left.
struct Outcome {
  int status = -1;
  std::string err;
  std::map<std::string, Bytes> files;   // every name in the folder, a link's as its target's bytes
  std::map<std::string, mode_t> modes;  // their permission bits
  uid_t owner = 0;                      // HERO.vok's
  std::string attribute;                // HERO.vok's extended attribute
};

class Injection : public ::testing::TestWithParam<Scenario> {
 protected:
  void SetUp() override {
    if (!toolPresent("strace")) GTEST_SKIP() << "strace is not installed";
    int status = -1;
    e2e::runShell("strace -o /dev/null true 2>/dev/null", &status);
    if (status != 0) GTEST_SKIP() << "strace cannot trace here (no ptrace)";
    const Scenario& s = GetParam();
    old_ = readBytes(std::string(SPT_SOURCE_DIR) + "/examples/HERO.vok");
    // Bytes past the layout, which every save carries over.
    for (int k = 0; k < 5000; ++k) old_.push_back(static_cast<std::uint8_t>(k * 7));
    older_ = Bytes(300, 'o');
    work_ = root_ / "work";
    // An extended attribute, where the file system keeps them, so that
    // the copy of the attributes makes its calls.
    prepare();
    xattrs_ = ::setxattr((work_ + "/HERO.vok").c_str(), kAttribute, "kept", 4, 0) == 0;
    command_ = std::string(e2e::binPath("sheetfix")) + " " + s.options + " --apply " +
               shellWord(root_ / "doc.json") + " HERO";
    std::ofstream(root_ / "doc.json") << "{\"Dex\": 30, \"Name\": \"Injected\"}";

    // The clean run: what a save leaves, and the calls it makes.
    prepare();
    struct stat before {};
    ASSERT_EQ(::stat((work_ + "/HERO.vok").c_str(), &before), 0);
    const Outcome clean =
        run("strace -s 4096 -o " + shellWord(root_ / "trace") + " -e trace=" + traceSet());
    ASSERT_EQ(clean.status, 0) << clean.err;
    ASSERT_TRUE(clean.err.empty()) << clean.err;
    new_ = clean.files.at("HERO.vok");
    ASSERT_NE(new_, old_);
    if (xattrs_) {
      EXPECT_EQ(clean.attribute, "kept and the empty one");
    }
    // A replace gives the name a new file; a save in place writes the very
    // file, which its other name shows.
    struct stat after {};
    ASSERT_EQ(::stat((work_ + "/HERO.vok").c_str(), &after), 0);
    if (s.hardLink) {
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(clean.files.at("LINK.vok"), new_);
    } else {
      EXPECT_NE(after.st_ino, before.st_ino) << "not replaced";
    }
    readTrace(e2e::readWholeFile(root_ / "trace"));
    ASSERT_FALSE(calls_.empty());
    prepare();
    printOld_ = printed();
    printNew_ = printed(new_);
    ASSERT_NE(printOld_, printNew_);
  }

  // The folder as the save finds it.
  void prepare() {
    e2e::runShell("rm -rf " + shellWord(work_) + " && mkdir " + shellWord(work_));
    const Scenario& s = GetParam();
    writeBytes(work_ + "/HERO.vok", old_);
    ::chmod((work_ + "/HERO.vok").c_str(), kMode);
    // Someone else's file, where the tests may give it away: a save keeps
    // its owner.
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown((work_ + "/HERO.vok").c_str(), kOwner, kOwner), 0);
    }
    if (xattrs_) {
      ::setxattr((work_ + "/HERO.vok").c_str(), kAttribute, "kept", 4, 0);
      ::setxattr((work_ + "/HERO.vok").c_str(), kEmptyAttribute, "", 0, 0);
    }
    if (s.hardLink) {
      ASSERT_EQ(::link((work_ + "/HERO.vok").c_str(), (work_ + "/LINK.vok").c_str()), 0);
    }
    if (*s.olderBackup != '\0') writeBytes(work_ + "/" + s.olderBackup, older_);
  }

  Outcome run(const std::string& prefix) const {
    Outcome outcome;
    const std::string errFile = root_ / "err";
    // A sanitizer build's leak check stops the world through ptrace, which
    // strace holds already.
    e2e::runShell("cd " + shellWord(work_) + " && ASAN_OPTIONS=detect_leaks=0 " + prefix + " " +
                      command_ + " </dev/null >/dev/null 2>" + shellWord(errFile),
                  &outcome.status);
    outcome.err = e2e::readWholeFile(errFile);
    char value[64] = {};
    const ssize_t got = ::getxattr((work_ + "/HERO.vok").c_str(), kAttribute, value, sizeof value);
    if (got > 0) outcome.attribute.assign(value, static_cast<std::size_t>(got));
    if (::getxattr((work_ + "/HERO.vok").c_str(), kEmptyAttribute, value, sizeof value) == 0)
      outcome.attribute += " and the empty one";
    for (const std::string& name : test_support::entries(work_)) {
      struct stat st {};
      const std::string path = work_ + "/" + name;
      outcome.files[name] =
          ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? readBytes(path) : Bytes{};
      outcome.modes[name] = st.st_mode & 07777;
      if (name == "HERO.vok") outcome.owner = st.st_uid;
    }
    return outcome;
  }

  // sheetfix --print of the folder's HERO, or of `bytes` in a fresh one.
  std::string printed(const Bytes& bytes = {}) const {
    if (!bytes.empty()) writeBytes(work_ + "/HERO.vok", bytes);
    int status = -1;
    const std::string out = e2e::runShell(
        "cd " + shellWord(work_) + " && " + e2e::binPath("sheetfix") + " --print HERO 2>/dev/null",
        &status);
    return status == 0 ? out : "status " + std::to_string(status);
  }

  // The traced calls from the first that names the test's folder (before it:
  // the loader and the C library starting up), as (call, its number among
  // the process's calls of that kind).
  void readTrace(const std::string& trace) {
    std::istringstream lines(trace);
    std::string line;
    std::map<std::string, int> seen;
    bool started = false;
    while (std::getline(lines, line)) {
      const std::size_t paren = line.find('(');
      if (paren == std::string::npos || line.starts_with("---") || line.starts_with("+++"))
        continue;
      const std::string call = line.substr(0, paren);
      const int number = ++seen[call];
      if (!started && line.find(root_.path()) == std::string::npos) continue;
      started = true;
      calls_.push_back({call, number});
      lines_.push_back(line);
    }
  }

  // The calls to fail: the first and the last of every run of the same
  // call (a read of many pieces is one step of the save).
  std::vector<std::pair<std::string, int>> targets() const {
    std::vector<std::pair<std::string, int>> chosen;
    for (std::size_t k = 0; k < calls_.size(); ++k) {
      const bool first = k == 0 || calls_[k - 1].first != calls_[k].first;
      const bool last = k + 1 == calls_.size() || calls_[k + 1].first != calls_[k].first;
      if (first || last) chosen.push_back(calls_[k]);
    }
    return chosen;
  }

  static std::vector<int> errorsOf(const std::string& call) {
    for (const CallErrors& c : callErrors()) {
      if (call == c.call) return c.errors;
    }
    return {};
  }

  bool isBackupName(const std::string& name) const {
    return name != "HERO.vok" && name != "LINK.vok" && name.starts_with("HERO.vok");
  }

  // A backup is whole: the file as loaded, or the older one it replaces.
  void expectBackupsWhole(const Outcome& o, const std::string& where) const {
    for (const auto& [name, bytes] : o.files) {
      if (!isBackupName(name)) continue;
      EXPECT_TRUE(bytes == old_ || (name == GetParam().olderBackup && bytes == older_))
          << where << ": backup " << name << " is neither the old file nor the older backup";
      if (bytes == older_) continue;  // not this save's
      // The file's own mode, or, where that could not be given, private.
      const mode_t mode = o.modes.at(name);
      EXPECT_TRUE(mode == kMode || (mode & 077) == 0)
          << where << ": backup " << name << " has mode " << std::oct << mode;
    }
  }

  // The run's own names only: those it started with, and where it saved
  // (`saved`), its backup, under any backup name. `leftover`: those a
  // failed removal may leave.
  void expectNothingBeside(const Outcome& o, const std::string& where,
                           const std::set<std::string>& leftover, bool saved) const {
    for (const auto& entry : o.files) {
      const std::string& name = entry.first;
      if (name == "HERO.vok" || name == "LINK.vok" || name == GetParam().olderBackup ||
          leftover.count(name) != 0 || (saved && isBackupName(name)))
        continue;
      ADD_FAILURE() << where << ": left beside the file: " << name;
    }
  }

  std::string fileState(const Outcome& o) const {
    const auto found = o.files.find("HERO.vok");
    if (found == o.files.end()) return "missing";
    if (found->second == old_) return "old";
    if (found->second == new_) return "new";
    return "torn";
  }

  std::string backupState(const Outcome& o) const {
    std::string state;
    for (const auto& [name, bytes] : o.files) {
      if (!isBackupName(name) || (name == GetParam().olderBackup && bytes == older_)) continue;
      state += (state.empty() ? "" : ",") + name + (bytes == old_ ? " whole" : " other");
    }
    return state.empty() ? "none made" : state;
  }

  static std::string leftovers(const Outcome& o) {
    std::string names;
    for (const auto& entry : o.files) {
      if (entry.first.starts_with(".")) names += (names.empty() ? "" : ",") + entry.first;
    }
    return names.empty() ? "none" : names;
  }

  static std::string firstLine(const std::string& err) {
    std::string line = err.substr(0, err.find('\n'));
    if (const std::size_t colon = line.rfind(": "); colon != std::string::npos)
      line = line.substr(colon + 2);
    return line.empty() ? "-" : line;
  }

  // The calls of `lines` keep the disk's state whole at every moment: a
  // file written is synced before the next rename or link, a rollback
  // copy's name (its folder) before the file it undoes is written, and
  // its removal before the run ends.
  static void expectDurableOrder(const std::vector<std::string>& lines, const std::string& where) {
    std::set<std::string> unsynced;  // descriptors written since their last sync
    std::set<std::string> folders;   // descriptors of folders
    bool rollbackNamed = false;      // and its folder not synced since
    bool rollbackRemoved = false;    // and its folder not synced since
    for (const std::string& line : lines) {
      const std::string call = line.substr(0, line.find('('));
      const std::size_t from = call.size() + 1;
      const std::string fd = line.substr(from, line.find_first_of(",)", from) - from);
      const std::size_t result = line.rfind("= ");
      const bool rollback = line.find(".rollback\"") != std::string::npos;
      if (call == "openat" && result != std::string::npos) {
        // A number a closed folder had may be a file's now.
        const std::string opened = line.substr(result + 2, line.find(' ', result + 2) - result - 2);
        folders.erase(opened);
        // Its number is free again: the file written under it was closed.
        EXPECT_EQ(unsynced.count(opened), 0U) << where << ": closed before it was synced: " << line;
        if (line.find("O_DIRECTORY") != std::string::npos) folders.insert(opened);
      } else if (call == "pwrite64" || call == "ftruncate") {
        EXPECT_FALSE(rollbackNamed)
            << where << ": written before the rollback copy's name is on disk: " << line;
        unsynced.insert(fd);
      } else if (call == "fsync") {
        unsynced.erase(fd);
        if (folders.count(fd) != 0) rollbackNamed = rollbackRemoved = false;
      } else if (call == "rename" || call == "linkat") {
        EXPECT_TRUE(unsynced.empty())
            << where << ": a name changes before the bytes are on disk: " << line;
        if (rollback) rollbackNamed = true;
      } else if (call == "unlink" && rollback && line.find(" = 0") != std::string::npos) {
        rollbackRemoved = true;
      }
    }
    EXPECT_TRUE(unsynced.empty()) << where << ": written and never synced";
    EXPECT_FALSE(rollbackRemoved) << where << ": the rollback copy's removal is never synced";
  }

  // The traced lines from the first that names the test's folder.
  std::vector<std::string> linesFromStart(const std::string& trace) const {
    std::istringstream in(trace);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
      if (line.find('(') == std::string::npos || line.starts_with("---") ||
          line.starts_with("+++") ||
          (lines.empty() && line.find(root_.path()) == std::string::npos))
        continue;
      lines.push_back(line);
    }
    return lines;
  }

  // The traced line of the Nth call of its kind.
  std::string lineOf(const std::string& call, int number) const {
    for (std::size_t k = 0; k < calls_.size(); ++k) {
      if (calls_[k].first == call && calls_[k].second == number) return lines_[k];
    }
    return {};
  }

  // The failures that the save has a way around: it still saves.
  bool hasAWayAround(const std::string& line, const std::string& call, int error) const {
    const bool replace = !GetParam().hardLink;
    const auto has = [&line](const char* text) { return line.find(text) != std::string::npos; };
    // Every call given EINTR here is one the save tries again.
    if (error == EINTR) return true;
    // An owner, mode or attribute the file system refuses: the file is
    // written in place, or a backup's copy goes without it.
    if ((call == "fchown" || call == "fchmod" || call == "fsetxattr" || call == "flistxattr") &&
        (error == EPERM || error == EOPNOTSUPP))
      return true;
    if (call == "linkat") {
      // A link by descriptor refused for want of a privilege: through /proc.
      if (error == ENOENT || error == EPERM) return true;
      // A link for the backup that the file system refuses: a copy.
      if (replace && (error == EXDEV || error == EMLINK) &&
          (has("/HERO.vok~\"") || has("/HERO.vok.~") || has("/HERO.vok.bak\"")))
        return true;
    }
    // No unnamed file: a named one. No new file at all: in place, or
    // without a rollback copy; but a backup's copy needs one.
    const bool backup = *GetParam().options != '\0';
    if (call == "openat" && has("O_TMPFILE") &&
        (error == EOPNOTSUPP || (error == EACCES && (replace || !backup))))
      return true;
    // The new file refused the file's place: in place.
    return call == "rename" && replace && has("/HERO.vok\")") &&
           (error == EACCES || error == EBUSY);
  }

  // status, file, backup, leftovers and message, for the table.
  std::string describe(const Outcome& o) const {
    return std::to_string(o.status) + '\t' + fileState(o) + '\t' + backupState(o) + '\t' +
           leftovers(o) + '\t' + firstLine(o.err);
  }

  // A run failed with `error`: the file old or new, status 0 only for the
  // new, else one line naming the reason; backups whole; nothing left
  // beside the file (but what a removal that failed, `removalFails`, was
  // to remove).
  // `noAttributes`: the file system said it keeps no extended attributes.
  void expectSound(const Outcome& o, const std::string& where, int error, bool removalFails,
                   bool noAttributes = false) const {
    const std::string state = fileState(o);
    EXPECT_TRUE(state == "old" || state == "new") << where << ": the file is " << state;
    if (o.status == 0) {
      EXPECT_EQ(state, "new") << where << ": status 0 without the save";
      // Saved, and nothing stripped.
      EXPECT_EQ(o.modes.at("HERO.vok"), kMode) << where;
      if (::geteuid() == 0) {
        EXPECT_EQ(o.owner, kOwner) << where << ": the owner is lost";
      }
      if (xattrs_ && !noAttributes) {
        EXPECT_EQ(o.attribute, "kept and the empty one") << where << ": an attribute is lost";
      }
    } else {
      EXPECT_TRUE(o.status == 1 || o.status == 2) << where << ": status " << o.status;
      const std::string reason = std::strerror(error == 0 ? EIO : error);
      EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << where << ": " << o.err;
      // A file that seems gone is refused as the editor refuses it.
      const std::string changedNote = "changed by another program since it was loaded; not saved";
      const bool refusal = o.status == 1 && (o.err.find(changedNote) != std::string::npos ||
                                             o.err.find(": Doesn't exist\n") != std::string::npos);
      EXPECT_TRUE(o.err.find(reason) != std::string::npos || (error == ENOENT && refusal))
          << where << ": the line does not name " << reason << ": " << o.err;
    }
    expectBackupsWhole(o, where);
    std::set<std::string> left;
    if (removalFails) {
      for (const auto& entry : o.files) {
        if (entry.first.starts_with(".")) left.insert(entry.first);
      }
    }
    // A save that did not happen leaves no backup; one that did may have
    // made it under another name than a clean run's (one taken, a folder
    // that could not be listed).
    expectNothingBeside(o, where, left, o.status == 0 || state == "new");
  }

  test_support::TempFolder root_;
  std::string work_;
  std::string command_;
  Bytes old_;
  Bytes new_;
  Bytes older_;
  bool xattrs_ = false;
  std::vector<std::pair<std::string, int>> calls_;
  std::vector<std::string> lines_;  // the same calls as traced
  std::string printOld_;
  std::string printNew_;
};

// Bytes reach the disk before a name is given to them or taken from the
// old ones, so that after a power cut every name leads to whole bytes: a
// file written is synced before the next rename or link, and a rollback
// copy's name (its folder) before the file it undoes is written.
TEST_P(Injection, EveryFileIsOnDiskBeforeANameChanges) { expectDurableOrder(lines_, "a save"); }

TEST_P(Injection, EachCallFailingWithEachErrorLeavesTheFileOldOrNewAndSaysWhy) {
  std::ofstream table(std::string("injection-") + GetParam().name + ".tsv");
  table << "call\tnumber\terror\tstatus\tfile\tbackup\tleftovers\tmessage\n";
  for (const auto& [call, number] : targets()) {
    for (const int error : errorsOf(call)) {
      const std::string where =
          call + " #" + std::to_string(number) + " failing with " + errnoName(error);
      prepare();
      const std::string fault = error == 0 ? ":retval=0" : ":error=" + errnoName(error);
      const Outcome o = run("strace -o /dev/null -e trace=" + call + " -e inject=" + call + fault +
                            ":when=" + std::to_string(number));
      table << call << '\t' << number << '\t' << errnoName(error) << '\t' << describe(o) << '\n';
      if (hasAWayAround(lineOf(call, number), call, error)) {
        EXPECT_EQ(o.status, 0) << where << " has a way around: " << o.err;
      }
      // The file's bytes or names lost to the disk: no way around, the
      // save stops (a copy instead of a link would hide a failing disk).
      const bool bytesOrNames =
          call == "pread64" || call == "pwrite64" || call == "linkat" || call == "rename";
      if (bytesOrNames && (error == EIO || error == ENOSPC || error == 0)) {
        EXPECT_NE(o.status, 0) << where << " was saved";
      }
      expectSound(o, where, error, call == "unlink", call == "flistxattr" && error == EOPNOTSUPP);
    }
  }
}

// libfiu's names for the C library's calls: the first call of the name
// fails, or every one does (a removal that never works, a disk that is
// full for good).
TEST_P(Injection, EachLibraryCallFailingOnceOrAlwaysLeavesTheFileOldOrNewAndSaysWhy) {
  if (!toolPresent("fiu-run")) GTEST_SKIP() << "fiu-run (fiu-utils) is not installed";
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "libfiu's preload cannot come before the address sanitizer's runtime";
#endif
  struct PointErrors {
    const char* point;
    std::vector<int> errors;
  };
  const PointErrors points[] = {
      {"posix/io/oc/open", {EACCES, EIO}},    {"posix/io/rw/pread", {EIO}},
      {"posix/io/rw/pwrite", {ENOSPC, EIO}},  {"posix/io/sync/fsync", {EIO}},
      {"posix/io/rw/ftruncate", {EIO}},       {"posix/io/dir/rename", {EACCES, EXDEV, EIO}},
      {"posix/io/dir/unlink", {EACCES, EIO}}, {"posix/io/dir/opendir", {EACCES, EIO}},
      {"posix/io/dir/readdir", {EIO}},
  };
  std::ofstream table(std::string("injection-") + GetParam().name + "-libfiu.tsv");
  table << "point\twhen\terror\tstatus\tfile\tbackup\tleftovers\tmessage\n";
  for (const PointErrors& p : points) {
    for (const int error : p.errors) {
      for (const bool always : {false, true}) {
        const std::string where = std::string(p.point) + (always ? " always" : " once") +
                                  " failing with " + errnoName(error);
        prepare();
        const Outcome o =
            run("fiu-run -x -f '' -c 'enable name=" + std::string(p.point) +
                ",failinfo=" + std::to_string(error) + (always ? "" : ",onetime=1") + "'");
        table << p.point << '\t' << (always ? "always" : "first") << '\t' << errnoName(error)
              << '\t' << describe(o) << '\n';
        expectSound(o, where, error, std::string(p.point) == "posix/io/dir/unlink");
      }
    }
  }
}

TEST_P(Injection, AKillAtEachCallIsRecoveredByTheNextRun) {
  std::ofstream table(std::string("injection-") + GetParam().name + "-kill.tsv");
  table << "call\tnumber\tfile after kill\tbackup\tleftovers\t--print\tnext run\n";
  for (const auto& [call, number] : targets()) {
    const std::string where = "killed entering " + call + " #" + std::to_string(number);
    prepare();
    const Outcome killed = run("strace -o /dev/null -e trace=" + call + " -e inject=" + call +
                               ":signal=SIGKILL:when=" + std::to_string(number));
    EXPECT_EQ(killed.status, 128 + SIGKILL) << where << ": " << killed.err;
    const std::string state = fileState(killed);
    const bool rollbackWaits = killed.files.count(".HERO.vok.rollback") != 0;
    if (!rollbackWaits) {
      EXPECT_TRUE(state == "old" || state == "new") << where << ": the file is " << state;
    }
    expectBackupsWhole(killed, where);
    const std::string shown = printed();
    EXPECT_TRUE(shown == printOld_ || shown == printNew_)
        << where << ": --print shows neither the old nor the new record";
    // The next run, traced: where it undoes the killed save, that too
    // keeps the disk whole.
    const Outcome next =
        run("strace -s 4096 -o " + shellWord(root_ / "next-trace") + " -e trace=" + traceSet());
    if (rollbackWaits) {
      expectDurableOrder(linesFromStart(e2e::readWholeFile(root_ / "next-trace")),
                         where + ", then the next run");
    }
    table << call << '\t' << number << '\t' << state << '\t' << backupState(killed) << '\t'
          << leftovers(killed) << '\t'
          << (shown == printOld_   ? "old"
              : shown == printNew_ ? "new"
                                   : "other")
          << '\t' << "status " << next.status << ", " << fileState(next) << ", leftovers "
          << leftovers(next) << '\n';
    EXPECT_EQ(next.status, 0) << where << ": " << next.err;
    EXPECT_EQ(fileState(next), "new") << where;
    for (const auto& [name, bytes] : next.files) {
      if (isBackupName(name)) {
        EXPECT_TRUE(bytes == old_ || bytes == new_ || bytes == older_) << where << ": " << name;
      }
    }
    // A save that was past its commit point is saved again, over a new
    // backup where it makes numbered ones.
    expectNothingBeside(next, where + ", then the next run", {}, true);
    EXPECT_EQ(leftovers(next), "none") << where;
  }
}

INSTANTIATE_TEST_SUITE_P(Saves, Injection, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& scenario) {
                           return std::string(scenario.param.name);
                         });

}  // namespace
