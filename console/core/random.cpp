/*
 * Reseeding the generator also depends on its earlier state.
 */
#include "console/core/random.hpp"

#include <bit>

namespace console {

void Random::seed(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const auto w2 = static_cast<std::uint32_t>((bits >> 32) & 0xFFFF);
  const auto w3 = static_cast<std::uint32_t>((bits >> 48) & 0xFFFF);
  // Both words are 16 bits, so the result stays within kMask.
  state_ = (state_ & 0xFF) | ((w2 ^ w3) << 8);
}

}  // namespace console
