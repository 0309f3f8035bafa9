/*
 * Words the closing note from the last too-small size recorded, even if later frames fitted.
 */
#include "console/drawn_output.hpp"

namespace console {

std::string DrawnOutput::closingNote() const {
  // Empty unless a backend called shownInPart.
  if (!shownInPart_) return {};
  return "the " + device_ + " was " + std::to_string(shownInPart_->first) + " columns by " +
         std::to_string(shownInPart_->second) + " rows; the screen needs " +
         std::to_string(kColumns) + " by " + std::to_string(kRows) +
         ", so part of it was not shown";
}

}  // namespace console
