/*
 * Runs a child process on a pseudo-terminal and collects what it writes. The constructor opens and
 * sizes the terminal, start() prepares arguments and environment and hands startWith() the body to
 * run after the fork, and the child makes the slave side its own before that body runs. The
 * reading methods all go through drain(), which appends to output_, and reap() stores the wait
 * status that later calls and the destructor rely on.
 */
#include "tests/support/pseudo_terminal.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "tests/support/escapes.hpp"

extern char** environ;

namespace test_support {
namespace {

// The caller's environment with the launch's changes, as `NAME=value`.
std::vector<std::string> environmentFor(const Launch& launch) {
  // The '=' has to follow at once, so unsetting PATH leaves PATHS=x alone.
  auto named = [](const std::string& entry, const std::string& name) {
    return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
           entry[name.size()] == '=';
  };
  // Names in `set` count too: the old entry must go, or the child would get two of that name.
  auto changed = [&](const std::string& entry) {
    return std::any_of(launch.unset.begin(), launch.unset.end(),
                       [&](const std::string& name) { return named(entry, name); }) ||
           std::any_of(launch.set.begin(), launch.set.end(),
                       [&](const auto& pair) { return named(entry, pair.first); });
  };
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!changed(*entry)) entries.emplace_back(*entry);
  }
  for (const auto& [name, value] : launch.set) entries.push_back(name + "=" + value);
  return entries;
}

// Pointers into `strings`, ended by a null one, for execve.
std::vector<char*> pointersTo(std::vector<std::string>& strings) {
  // They point into the strings themselves, so `strings` must stay alive and unchanged until
  // execve has run.
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

PseudoTerminal::PseudoTerminal() {
  // Close-on-exec, so no other child the caller starts keeps the window open.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return;
  const char* slave =
      ::grantpt(master) == 0 && ::unlockpt(master) == 0 ? ::ptsname(master) : nullptr;
  winsize size{};
  size.ws_row = kRows;
  size.ws_col = kColumns;
  if (slave == nullptr || ::ioctl(master, TIOCSWINSZ, &size) != 0) {
    ::close(master);
    return;
  }
  // Copied, since ptsname returns static storage that a later call may overwrite. master_ is set
  // last, so ok() holds only once the steps above have worked.
  slavePath_ = slave;
  master_ = master;
}

PseudoTerminal::~PseudoTerminal() {
  closeMaster();
  // Without the kill, the wait would last as long as a child that ignores the hangup. A reaped
  // child is left alone, since its number may belong to another process by now.
  if (child_ > 0 && !status_) {
    ::kill(child_, SIGKILL);
    ::waitpid(child_, nullptr, 0);
  }
}

bool PseudoTerminal::start(const Launch& launch) {
  // Everything the child needs is made before the fork, so between fork
  // and exec it only makes system calls.
  std::vector<std::string> arguments = {launch.program};
  arguments.insert(arguments.end(), launch.arguments.begin(), launch.arguments.end());
  std::vector<std::string> environment = environmentFor(launch);
  const std::vector<char*> argv = pointersTo(arguments);
  const std::vector<char*> envp = pointersTo(environment);
  return startWith([&] {
    if (!launch.folder.empty() && ::chdir(launch.folder.c_str()) != 0) ::_exit(126);
    ::execve(launch.program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  });
}

bool PseudoTerminal::startWith(const std::function<void()>& body) {
  // child_ is never reset, so one object runs one child, even after that child has been reaped.
  if (master_ < 0 || child_ > 0) return false;
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) takeTerminalThenRun(body);
  child_ = child;
  return true;
}

void PseudoTerminal::takeTerminalThenRun(const std::function<void()>& body) {
  ::close(master_);  // only the caller holds the window open
  ::setsid();
  const int slave = ::open(slavePath_.c_str(), O_RDWR);
  // Only a session leader that has no controlling terminal yet can claim one, hence setsid first.
  if (slave < 0 || ::ioctl(slave, TIOCSCTTY, 0) != 0) ::_exit(126);
  ::dup2(slave, 0);
  ::dup2(slave, 1);
  ::dup2(slave, 2);
  if (slave > 2) ::close(slave);
  body();
  ::_exit(127);
}

long PseudoTerminal::drain(int timeoutMs) {
  if (master_ < 0) return -1;
  long total = 0;
  char buffer[65536];
  for (;;) {
    pollfd p{master_, POLLIN, 0};
    // Only the wait for the first byte uses timeoutMs; after that, reading goes on just while more
    // is ready. If the terminal closes after some bytes, their count is returned and the next call
    // gives -1.
    if (::poll(&p, 1, total == 0 ? timeoutMs : 0) <= 0) return total;
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    // EIO once the last slave side has closed.
    if (n <= 0) return total > 0 ? total : -1;
    output_.append(buffer, static_cast<std::size_t>(n));
    total += n;
  }
}

bool PseudoTerminal::readUntil(const std::function<bool()>& done, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    // Measured against one deadline, so output trickling in does not start the time afresh.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 || drain(static_cast<int>(left)) < 0) return done();
  }
  return true;
}

bool PseudoTerminal::waitForText(std::string_view text, int timeoutMs) {
  // Searches the whole output each time, so text split across two reads is found, and so is text
  // that came before this call.
  return readUntil([&] { return withoutEscapes(output_).find(text) != std::string::npos; },
                   timeoutMs);
}

void PseudoTerminal::readUntilQuiet(int silenceMs) {
  while (drain(silenceMs) > 0) {
  }
}

bool PseudoTerminal::readToEnd(int silenceMs) {
  for (;;) {
    const long n = drain(silenceMs);
    if (n < 0) return true;
    if (n == 0) return false;
  }
}

bool PseudoTerminal::type(std::string_view keys) {
  return master_ >= 0 &&
         ::write(master_, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
}

void PseudoTerminal::closeMaster() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

void PseudoTerminal::kill() {
  if (child_ > 0 && !status_) ::kill(child_, SIGKILL);
}

// A blocking reap has no time limit, and a child that fills the terminal's buffer stalls until
// someone reads, so read its output first.
std::optional<int> PseudoTerminal::reap(bool block) {
  if (child_ <= 0 || status_) return status_;
  int status = 0;
  pid_t got = 0;
  do {
    got = ::waitpid(child_, &status, block ? 0 : WNOHANG);
  } while (got < 0 && errno == EINTR);
  // 0 means the child still runs, -1 that the wait failed.
  if (got != child_) return std::nullopt;
  status_ = status;
  return status_;
}

}  // namespace test_support
