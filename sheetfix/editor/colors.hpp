// The colours of sheetfix's screens, as the console numbers them: 0 to 15,
// and 16 more for a blinking foreground.
#pragma once

namespace sheetfix::colors {

inline constexpr int kBlue = 1;
inline constexpr int kGreen = 2;
inline constexpr int kLightBlue = 9;
inline constexpr int kLightGreen = 10;
inline constexpr int kLightCyan = 11;
inline constexpr int kLightMagenta = 13;
inline constexpr int kYellow = 14;
inline constexpr int kBlinkingYellow = kYellow + 16;

}  // namespace sheetfix::colors
