/*
 * Yields the runs of cells whose look differs from the stored frame. changedRuns picks the columns
 * to check in each row; compare passes those cells through the look, updates the frame and appends
 * to runs_. valid_ and the screen's token decide between a whole and a partial comparison.
 */
#include "console/screen/frame_diff.hpp"

#include <algorithm>

namespace console {
namespace {

std::array<std::uint8_t, 256> everyAttributeAsItIs() {
  std::array<std::uint8_t, 256> attributes{};
  for (std::size_t attribute = 0; attribute < attributes.size(); ++attribute) {
    attributes[attribute] = static_cast<std::uint8_t>(attribute);
  }
  return attributes;
}

}  // namespace

CellLook::CellLook() : attributes_(everyAttributeAsItIs()) {}

CellLook::CellLook(const std::array<std::uint8_t, 256>& attributes, bool blanksByBackground)
    : attributes_(attributes), blanksByBackground_(blanksByBackground) {}

FrameDiff::FrameDiff(const CellLook& look) : look_(look) {
  // At most every other cell starts a run.
  runs_.reserve(static_cast<std::size_t>(kRows * (kColumns + 1) / 2));
}

const std::vector<CellRun>& FrameDiff::changedRuns(const Screen& screen, int rows, int columns) {
  rows = std::clamp(rows, 0, kRows);
  columns = std::clamp(columns, 0, kColumns);
  // Marked columns count from the last taking, so they suffice only if this diff did that taking.
  const bool followChanges = valid_ && screen.changeToken() == screenToken_;
  runs_.clear();
  for (int row = 1; row <= rows; ++row) {
    if (!followChanges) {
      compare(screen, row, 1, columns);
      continue;
    }
    const ChangedColumns& changed = screen.changedColumns(row);
    if (changed.any()) compare(screen, row, changed.first, std::min(changed.last, columns));
  }
  // Changes outside the clamped area are taken too, hence the need to invalidate when the area
  // grows.
  screen.takeChanges();
  screenToken_ = screen.changeToken();
  valid_ = true;
  return runs_;
}

void FrameDiff::compare(const Screen& screen, int row, int first, int last) {
  Cell* frame = &frame_[static_cast<std::size_t>((row - 1) * kColumns)];
  int start = 0;  // of the run of changed cells being gathered, 0: none
  for (int column = first; column <= last; ++column) {
    const Cell now = look_(screen.at(row, column));
    Cell& was = frame[column - 1];
    // While the frame is invalid even an equal cell counts as changed, so whole rows come out as
    // runs.
    if (valid_ && was == now) {
      if (start != 0) runs_.push_back(CellRun{row, start, column - 1});
      start = 0;
      continue;
    }
    was = now;
    if (start == 0) start = column;
  }
  if (start != 0) runs_.push_back(CellRun{row, start, last});
}

std::vector<CellRun> joinRuns(const std::vector<CellRun>& runs, int gap) {
  std::vector<CellRun> joined;
  for (const CellRun& run : runs) {
    // With gap 4, runs 1..3 and 7..9 join, since 7 - 3 = 4 leaves three cells between; 8..9 would
    // stay apart.
    if (!joined.empty() && joined.back().row == run.row && run.first - joined.back().last <= gap) {
      joined.back().last = run.last;
    } else {
      joined.push_back(run);
    }
  }
  return joined;
}

}  // namespace console
