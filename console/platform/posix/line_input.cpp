#include "console/platform/posix/line_input.hpp"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "console/cli.hpp"
#include "console/core/errors.hpp"

namespace console {

void DescriptorLines::fail(int err) const {
  throw FatalError(errorNumberFromErrno(err), CodeSite{__FILE__, __LINE__}, inputFailureNote(err));
}

bool DescriptorLines::breakPending() const {
  return kind_ == Kind::Terminal && interrupted_ != nullptr && *interrupted_ != 0;
}

void DescriptorLines::discard() {
  if (kind_ == Kind::Terminal) tcflush(fd_, TCIFLUSH);
  buffer_.clear();
  scanned_ = 0;
  if (interrupted_ != nullptr) *interrupted_ = 0;
}

// A whole line from the buffer: up to LF, a CR before it belonging to the
// line end.
std::optional<std::string> DescriptorLines::takeLine() {
  const std::size_t lineEnd = buffer_.find('\n', scanned_);
  if (lineEnd == std::string::npos) {
    scanned_ = buffer_.size();
    return std::nullopt;
  }
  std::string line = buffer_.substr(0, lineEnd);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  buffer_.erase(0, lineEnd + 1);
  scanned_ = 0;
  return line;
}

std::optional<std::string> DescriptorLines::readLine(const std::function<void()>& onWake) {
  const bool terminal = kind_ == Kind::Terminal;
  for (;;) {
    // Lines typed before the interrupt key went with it.
    if (breakPending()) throw BreakRequest();
    if (std::optional<std::string> line = takeLine()) return line;
    if (ended_) {
      if (buffer_.empty()) return std::nullopt;
      std::string line = std::exchange(buffer_, {});
      scanned_ = 0;
      return line;
    }
    // Waiting in poll, not read, so that a resize or an interrupt acts
    // meanwhile.
    pollfd in{fd_, POLLIN, 0};
    if (::poll(&in, 1, -1) < 0) {
      if (errno != EINTR && errno != EAGAIN) fail(errno);
      onWake();
      continue;
    }
    if ((in.revents & POLLNVAL) != 0) fail(EBADF);
    if (terminal && (in.revents & (POLLHUP | POLLIN)) == POLLHUP) throw Hangup();
    char chunk[4096];
    const ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n > 0) {
      buffer_.append(chunk, static_cast<std::size_t>(n));
    } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      onWake();
    } else if (terminal && (n == 0 || errno == EIO)) {
      // Ctrl+D on an empty line, or the terminal went away. What Ctrl+D
      // pushed before without Enter was never a line.
      throw Hangup();
    } else if (n < 0) {
      fail(errno);
    } else {
      ended_ = true;
    }
  }
}

}  // namespace console
