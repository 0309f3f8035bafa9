// Inputs and outputs held in memory: scripted keys or lines, and an output
// that keeps the text frames it was shown. For tests and tools.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "console/io.hpp"
#include "console/input/key_reader.hpp"
#include "console/screen/screen.hpp"

namespace console {

// Whole lines, as from a pipe. After the last line: end of input.
class LineScript : public LineSource {
 public:
  explicit LineScript(std::vector<std::string> lines) : lines_(lines.begin(), lines.end()) {}
  std::optional<std::string> readLine(const std::function<void()>& onWake) override;

 private:
  std::deque<std::string> lines_;
};

// Whole keys one by one, as typed on a keyboard. After the last key: the
// source has ended.
class KeyScript : public KeySource {
 public:
  explicit KeyScript(std::vector<Key> keys) : keys_(keys.begin(), keys.end()) {}
  // Plain text typed key by key ('\r' or '\n' is Enter, '\t' Tab, 3 Ctrl+C).
  static std::vector<Key> typed(std::string_view text);
  Status read(int timeoutMs, std::vector<Arrival>& out) override;

 private:
  std::deque<Key> keys_;
};

// Shows nothing: the screen stays in memory, for a run whose result goes
// elsewhere (a report on standard output).
class NoOutput : public Output {
 public:
  void show(const Screen&, Moment) override {}
  void bell() override {}
};

// Records a text frame at every LineWait and End, counts bells, and keeps
// nothing else.
class FrameRecorder : public Output {
 public:
  void show(const Screen& screen, Moment moment) override;
  void bell() override { ++bells; }

  std::vector<std::string> frames;
  int bells = 0;
};

}  // namespace console
