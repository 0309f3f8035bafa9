// The random generator.
#pragma once

#include <cstdint>

namespace console {

// The 24-bit linear congruential generator. One per program; tests make their own.
class Random {
 public:
  static constexpr std::uint32_t kStartState = 327680;  // 5 x 65536
  static constexpr std::uint32_t kMultiplier = 16598013;
  static constexpr std::uint32_t kIncrement = 12820163;
  static constexpr std::uint32_t kMask = 0xFFFFFF;

  Random() = default;
  explicit Random(std::uint32_t state) : state_(state & kMask) {}

  // Bits 8..23 become the XOR of the seed's bytes 4-5 and 6-7 (little-endian
  // words of the IEEE 754 double); bits 0..7 stay.
  void seed(double value);
  // Advance one step; the new state / 2^24, exact in single precision.
  float next() {
    state_ = (state_ * kMultiplier + kIncrement) & kMask;
    return static_cast<float>(state_) * (1.0f / 16777216.0f);
  }
  std::uint32_t state() const { return state_; }

 private:
  std::uint32_t state_ = kStartState;
};

}  // namespace console
