/*
 * Gives the edit session its POSIX side: a private temporary file, the editor as a child process,
 * and lookups of programs, terminal and schema. EditFile creates folder and file together and,
 * unless kept, removes both when it goes. runEditorProgram sets endAsked to zero, installs
 * EditorSignals for as long as the editor runs, and waits; recordEnd stores a hangup or
 * termination in endAsked, which the waiting loop passes on to the child.
 */
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/core/errors.hpp"
#include "sheetfix/edit_platform.hpp"
#include "sheetfix/edit_text.hpp"

extern char** environ;

namespace sheetfix {
namespace {

// The hangup or termination that came while the editor ran.
volatile sig_atomic_t endAsked = 0;

// Only stores the number, since little else is allowed in a signal handler; a later signal
// replaces an earlier one.
void recordEnd(int signal) { endAsked = signal; }

// The signals' dispositions while the editor runs, put back as they were.
class EditorSignals {
 public:
  EditorSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &interrupt_);
    ::sigaction(SIGQUIT, &ignore, &quit_);
    // The flags stay without SA_RESTART, so a signal interrupts waitpid with EINTR and the loop in
    // runEditorProgram gets its turn to pass it on.
    struct sigaction record {};
    record.sa_handler = recordEnd;
    sigemptyset(&record.sa_mask);
    for (const int signal : {SIGHUP, SIGTERM}) {
      struct sigaction& saved = signal == SIGHUP ? hangup_ : terminate_;
      ::sigaction(signal, nullptr, &saved);
      // One ignored from the start (nohup) stays ignored.
      if (saved.sa_handler != SIG_IGN) ::sigaction(signal, &record, nullptr);
    }
  }
  ~EditorSignals() {
    ::sigaction(SIGINT, &interrupt_, nullptr);
    ::sigaction(SIGQUIT, &quit_, nullptr);
    ::sigaction(SIGHUP, &hangup_, nullptr);
    ::sigaction(SIGTERM, &terminate_, nullptr);
  }
  EditorSignals(const EditorSignals&) = delete;
  EditorSignals& operator=(const EditorSignals&) = delete;

  // What the editor starts with: the dispositions sheetfix had.
  void prepare(posix_spawnattr_t& attributes) const {
    // An ignored signal stays ignored across exec, so without this set the editor would inherit
    // the SIGINT and SIGQUIT ignored here. Signals that were already ignored when sheetfix started
    // are left out and stay so.
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const auto& [signal, saved] : {std::pair{SIGINT, &interrupt_},
                                        {SIGQUIT, &quit_},
                                        {SIGHUP, &hangup_},
                                        {SIGTERM, &terminate_}}) {
      if (saved->sa_handler != SIG_IGN) sigaddset(&defaults, signal);
    }
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  }

 private:
  struct sigaction interrupt_ {};
  struct sigaction quit_ {};
  struct sigaction hangup_ {};
  struct sigaction terminate_ {};
};

[[noreturn]] void fail(int err, const std::string& name) { console::raiseFileError(err, name); }

}  // namespace

// Writes all of `text` to the new file `path` (mode 0600); errno on failure.
bool writeNew(const std::string& path, std::string_view text) {
  // O_EXCL fails on a name that already exists, so no other file is overwritten; O_CLOEXEC keeps
  // the descriptor from the editor.
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (file < 0) return false;
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t got = ::write(file, text.data() + written, text.size() - written);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // close and unlink may change errno, so it is saved first; a write of zero bytes, which sets
      // none, counts as EIO.
      const int err = got < 0 ? errno : EIO;
      ::close(file);
      ::unlink(path.c_str());
      errno = err;
      return false;
    }
    written += static_cast<std::size_t>(got);
  }
  // Some file systems report a failed write only here, so the file counts as written only after a
  // successful close.
  if (::close(file) != 0) {
    const int err = errno;
    ::unlink(path.c_str());
    errno = err;
    return false;
  }
  return true;
}

EditFile::EditFile(std::string_view fileName, std::string_view text) {
  const char* variable = std::getenv("TMPDIR");
  const std::string base = variable != nullptr && *variable != '\0' ? variable : "/tmp";
  std::string folder = base + "/sheetfix-XXXXXX";
  if (::mkdtemp(folder.data()) == nullptr) fail(errno, base);
  folder_ = folder;
  path_ = folder_ + "/" + std::string(fileName);
  // The destructor does not run for an object whose constructor throws, so the folder is removed
  // here.
  if (!writeNew(path_, text)) {
    const int err = errno;
    ::rmdir(folder_.c_str());
    fail(err, path_);
  }
}

bool EditFile::replace(std::string_view text) {
  const std::string beside = path_ + ".new";
  if (!writeNew(beside, text)) return false;
  if (::rename(beside.c_str(), path_.c_str()) == 0) return true;
  ::unlink(beside.c_str());
  return false;
}

EditFile::~EditFile() {
  if (kept_) return;
  ::unlink(path_.c_str());
  // An editor's own leftovers (a backup, a swap file) go with the folder.
  const std::vector<std::string> leftovers = [this] {
    // Names are collected first and unlinked after, since deleting while readdir walks the folder
    // leaves open what it still returns.
    std::vector<std::string> names;
    if (DIR* folder = ::opendir(folder_.c_str())) {
      while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(folder_ + "/" + name);
      }
      ::closedir(folder);
    }
    return names;
  }();
  for (const std::string& name : leftovers) ::unlink(name.c_str());
  ::rmdir(folder_.c_str());
}

EditorOutcome runEditorProgram(const std::string& editor, const std::string& file) {
  const std::vector<std::string> arguments = posixEditorArguments(editor, file);
  std::vector<char*> argv;
  // argv points into the strings of `arguments`, which must stay alive and unchanged until
  // posix_spawn returns.
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  // Reset before the handlers are installed; the other way round, a signal arriving in between
  // would be lost.
  endAsked = 0;
  const EditorSignals signals;
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  signals.prepare(attributes);
  pid_t child = 0;
  const int started = ::posix_spawn(&child, argv[0], nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  EditorOutcome outcome;
  if (started != 0) {
    outcome.kind = EditorOutcome::Kind::NotStarted;
    outcome.reason = "/bin/sh: " + console::systemReason(started);
    return outcome;
  }
  int status = 0;
  bool passedOn = false;
  for (;;) {
    if (endAsked != 0 && !passedOn) {
      ::kill(child, endAsked);
      passedOn = true;
    }
    const pid_t waited = ::waitpid(child, &status, 0);
    if (waited == child) break;
    if (waited < 0 && errno != EINTR) {
      outcome.kind = EditorOutcome::Kind::NotStarted;
      outcome.reason = console::systemReason(errno);
      return outcome;
    }
  }
  // Tested before the editor's own status: even an editor that saved and exited with 0 after
  // SIGTERM comes back as Ended.
  if (endAsked != 0) {
    outcome.kind = EditorOutcome::Kind::Ended;
    outcome.signal = endAsked;
  } else if (WIFSIGNALED(status)) {
    outcome.kind = EditorOutcome::Kind::Killed;
    outcome.signal = WTERMSIG(status);
  } else {
    outcome.status = WEXITSTATUS(status);
    // The shell's own words for a program it cannot find or run.
    if (outcome.status == 126 || outcome.status == 127)
      outcome.kind = EditorOutcome::Kind::NotStarted;
  }
  return outcome;
}

bool commandOnPath(std::string_view name) {
  const char* variable = std::getenv("PATH");
  const std::string path = variable != nullptr ? variable : "/usr/bin:/bin";
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = path.find(':', start);
    std::string folder = path.substr(start, end == std::string::npos ? end : end - start);
    // An empty entry in $PATH means the current folder: "/usr/bin::/bin" is searched as /usr/bin,
    // . and /bin.
    if (folder.empty()) folder = ".";
    const std::string candidate = folder + "/" + std::string(name);
    // Folders usually carry the execute bit too, so access alone would accept one.
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0) {
      return true;
    }
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

std::string_view fallbackEditor() { return "vi"; }

bool canAsk() { return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDERR_FILENO) == 1; }

std::optional<std::string> installedSchema() {
  std::string self(PATH_MAX, '\0');
  // readlink adds no terminator, so its length cuts the buffer. Where /proc is missing it fails
  // and no schema is reported.
  const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size());
  if (length <= 0) return std::nullopt;
  self.resize(static_cast<std::size_t>(length));
  // PREFIX/bin/sheetfix -> PREFIX/share/sheetfix-pathtime/character.schema.json
  const std::string folder = self.substr(0, self.rfind('/'));
  // /usr/bin/sheetfix gives the folder /usr/bin and the prefix /usr.
  const std::string prefix = folder.substr(0, folder.rfind('/'));
  const std::string schema = prefix + "/share/sheetfix-pathtime/character.schema.json";
  struct stat st {};
  if (::stat(schema.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return schema;
}

}  // namespace sheetfix
