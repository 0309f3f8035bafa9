// What the rest of a program on Windows needs from the Win32 console layer
// (terminal.cpp beside this file).
#pragma once

namespace console {

// While one lives, the console's close, logoff and shutdown events wait
// before they end the process, so that work which must not be cut off
// half-way (a save) finishes first. Ctrl+C and Ctrl+Break never cut in:
// they arrive as the break, at the next key read. Nestable.
class EndDeferred {
 public:
  EndDeferred();
  ~EndDeferred();
  EndDeferred(const EndDeferred&) = delete;
  EndDeferred& operator=(const EndDeferred&) = delete;
};

// Whether a close, logoff or shutdown is waiting for the EndDeferred work.
bool endWaiting();
// The deferred work is done and complete (a save past its commit point):
// the waiting end ends the process with status 0.
void endAfterCompletedWork();

}  // namespace console
