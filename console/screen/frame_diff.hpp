// What changed on a screen since it was last drawn: the one comparison both
// backends draw from. The terminal renderer turns the runs into escape
// sequences, the Win32 console writes each run of cells as it is.
//
// The diff keeps the frame last drawn, each cell as it looks to its drawer,
// and takes the screen's changes: only the columns the screen says changed
// are compared, so a frame that changes one cell costs about that cell.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "console/screen/screen.hpp"

namespace console {

// Columns first..last of one row.
struct CellRun {
  int row = 0;
  int first = 0;
  int last = 0;
  int length() const { return last - first + 1; }
  friend bool operator==(const CellRun&, const CellRun&) = default;
};

// How a cell looks to a drawer, so that cells that look alike are not sent
// again: its attribute through a table, and, where blanks show only their
// background, each blank (codes 0, 32, 255) as a space on that background.
class CellLook {
 public:
  // Every cell as it is.
  CellLook();
  CellLook(const std::array<std::uint8_t, 256>& attributes, bool blanksByBackground);

  Cell operator()(Cell cell) const {
    const std::uint8_t attribute = attributes_[cell.attribute];
    if (blanksByBackground_ && isBlankCode(cell.code)) {
      return Cell{kBlank, static_cast<std::uint8_t>(attribute & 0x70)};
    }
    return Cell{cell.code, attribute};
  }

  static bool isBlankCode(std::uint8_t code) { return code == 0 || code == kBlank || code == 255; }

 private:
  std::array<std::uint8_t, 256> attributes_{};
  bool blanksByBackground_ = false;
};

class FrameDiff {
 public:
  explicit FrameDiff(const CellLook& look = CellLook());

  // The next changedRuns gives every cell, whatever was drawn before: after
  // a resize, a resume, or anything else that spoilt what is shown. A drawer
  // whose area changes calls it too.
  void invalidate() { valid_ = false; }

  // Brings the frame up to `screen` within its first `rows` rows and
  // `columns` columns, takes the screen's changes, and returns the runs of
  // cells whose look changed: row by row, left to right, each run as long
  // as the changed cells next to each other. A screen whose changes someone
  // else took is compared whole. The runs stay valid until the next call.
  const std::vector<CellRun>& changedRuns(const Screen& screen, int rows, int columns);

  // The frame: each cell as it looked at the last changedRuns.
  // REQUIRES: 1 <= row <= kRows, 1 <= column <= kColumns.
  const Cell& at(int row, int column) const {
    return frame_[static_cast<std::size_t>((row - 1) * kColumns + (column - 1))];
  }
  const CellLook& look() const { return look_; }

 private:
  void compare(const Screen& screen, int row, int first, int last);

  CellLook look_;
  std::array<Cell, static_cast<std::size_t>(kRows* kColumns)> frame_{};
  std::vector<CellRun> runs_;
  std::uint64_t screenToken_ = 0;  // the screen's, after this diff took its changes
  bool valid_ = false;
};

// The runs of a row joined where fewer than `gap` unchanged cells lie
// between them, for a drawer to which one more call costs more than
// writing those cells again.
std::vector<CellRun> joinRuns(const std::vector<CellRun>& runs, int gap);

}  // namespace console
