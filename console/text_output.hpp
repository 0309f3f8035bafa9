// The screen as plain text, for a file, a pipe or a terminal without cursor
// addressing: a frame at each line wait and at the end, a form feed line
// between frames, no escape sequences. Both platforms' backends use it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "console/io.hpp"
#include "console/screen/screen.hpp"

namespace console {

class TextOutput : public Output {
 public:
  // What a failed write says: the error number (core/errors.hpp) for the
  // report, and the system's reason for standard error (empty: the
  // report's words).
  struct WriteFailure {
    int number = 0;  // 0: written
    std::string reason;
  };
  // `write` puts the bytes out whole, or says how it failed.
  using Writer = std::function<WriteFailure(std::string_view bytes)>;

  TextOutput(Writer write, bool utf8);

  // A frame that cannot be written ends the run at once (FatalError with the
  // "cannot write to standard output" note), before the program waits for
  // anything or touches a file: a run nobody can see must not go on.
  void show(const Screen& screen, Moment moment) override;
  void bell() override {}

 private:
  Writer write_;
  bool utf8_;
  int frames_ = 0;
  bool failed_ = false;
};

}  // namespace console
