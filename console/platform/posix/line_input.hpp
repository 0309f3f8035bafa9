// Lines from a POSIX descriptor: a pipe or a file, or a terminal left in its
// own line mode (a terminal without cursor addressing). The two differ in
// what the end of input means:
// - a pipe or a file: the user's commands have ended; a last line without
//   LF still counts, and readLine returns nullopt after it;
// - a terminal: the user has gone (the window closed, Ctrl+D): readLine
//   throws Hangup, and text pushed by Ctrl+D without Enter is no line.
//   Its interrupt key (SIGINT, recorded by the caller's handler in the flag
//   given) makes a break pending; readLine throws BreakRequest for it.
// A read or wait that fails (a descriptor open for writing only, as nohup
// leaves it, or no descriptor at all) is a fatal error either way: no
// answer anyone gave, so nothing is acted on.
#pragma once

#include <csignal>
#include <functional>
#include <optional>
#include <string>

#include "console/io.hpp"

namespace console {

class DescriptorLines : public LineSource {
 public:
  enum class Kind : std::uint8_t { Stream, Terminal };

  // `interrupted`: set to 1 by a signal handler when the terminal's
  // interrupt key was pressed; cleared here once acted on. Only for
  // Kind::Terminal; may be null.
  DescriptorLines(int fd, Kind kind, volatile std::sig_atomic_t* interrupted = nullptr)
      : fd_(fd), kind_(kind), interrupted_(interrupted) {}

  std::optional<std::string> readLine(const std::function<void()>& onWake) override;
  bool breakPending() const override;
  bool fromTerminal() const override { return kind_ == Kind::Terminal; }
  // Drops the lines waiting in the terminal and here, and the pending break.
  void discard() override;

 private:
  std::optional<std::string> takeLine();
  [[noreturn]] void fail(int err) const;

  int fd_;
  Kind kind_;
  volatile std::sig_atomic_t* interrupted_;
  std::string buffer_;
  std::size_t scanned_ = 0;
  bool ended_ = false;
};

}  // namespace console
