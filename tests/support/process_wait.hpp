// What the kernel says a process is doing, for tests that must act only
// once a program has reached a wait of its own (for input, for a pipe's
// other end), never after a fixed time. Linux's /proc; POSIX tests only.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

namespace test_support {

// How often a process has gone to sleep of its own accord (each wait for
// input, for a timeout or for another process is one), and whether it sleeps
// in such a wait now.
struct ProcessWaits {
  long sleeps = 0;
  bool waiting = false;
};

inline std::string procText(pid_t pid, const char* entry) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + entry);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// nullopt once the process has gone (or was never there).
inline std::optional<ProcessWaits> processWaits(pid_t pid) {
  const std::string status = procText(pid, "status");
  const std::size_t state = status.find("\nState:");
  const std::size_t sleeps = status.find("\nvoluntary_ctxt_switches:");
  if (state == std::string::npos || sleeps == std::string::npos) return std::nullopt;
  ProcessWaits waits;
  waits.sleeps = std::atol(status.c_str() + status.find(':', sleeps) + 1);
  const bool sleeping = status.compare(status.find_first_not_of(" \t", state + 7), 1, "S") == 0;
  if (!sleeping) return waits;
  // The kernel function it sleeps in: a poll or select, a pipe's read, a
  // FIFO's open waiting for its other end, a terminal's read. Where the
  // kernel names none ("0"), any sleep counts.
  const std::string where = procText(pid, "wchan");
  waits.waiting = where.empty() || where == "0";
  for (const char* wait : {"poll", "select", "pipe", "fifo", "partner", "read", "wait_woken"}) {
    waits.waiting = waits.waiting || where.find(wait) != std::string::npos;
  }
  return waits;
}

// Calls `step` (which may read output meanwhile; it should not block for
// long) until `done` holds or `timeoutMs` has passed; false on timeout.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs,
                      const std::function<void()>& step = {}) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    if (step) {
      step();
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  return true;
}

// Until the process sleeps in a wait of its own: its sleeps so far, or
// nullopt when it has gone or the time ran out.
inline std::optional<long> waitUntilWaiting(pid_t pid, int timeoutMs,
                                            const std::function<void()>& step = {}) {
  std::optional<ProcessWaits> waits;
  const bool reached = waitUntil(
      [&] {
        waits = processWaits(pid);
        return !waits || waits->waiting;
      },
      timeoutMs, step);
  if (!reached || !waits) return std::nullopt;
  return waits->sleeps;
}

// Until the process, which slept `before` times when it was last seen
// waiting, has woken and gone into a wait again: it has taken what woke it
// (keys typed, a line) and is ready for more. False when it has gone or the
// time ran out.
inline bool waitForNextWait(pid_t pid, long before, int timeoutMs,
                            const std::function<void()>& step = {}) {
  std::optional<ProcessWaits> waits;
  const bool reached = waitUntil(
      [&] {
        waits = processWaits(pid);
        return !waits || (waits->waiting && waits->sleeps > before);
      },
      timeoutMs, step);
  return reached && waits.has_value();
}

}  // namespace test_support
