#pragma once
// The channel header's background with a skin: a vertical gradient from
// the top colour to the bottom colour in 256 bands. Band i covers the
// pixel rows [MulDiv(i, height, 256), MulDiv(i + 1, height, 256)) — so the
// bands tile 0..height with no gap, and some are empty when the height is
// under 256 — and each colour component is
// start + MulDiv(i, end - start, 255) (base/mul_div.h).

#include <array>

namespace zlt {

struct Rgb {
  int r = 0, g = 0, b = 0;  // 0..255 each
  bool operator==(const Rgb&) const = default;
};

struct GradientBand {
  int top = 0;     // first pixel row
  int bottom = 0;  // one past the last; == top for an empty band
  Rgb colour;
};

inline constexpr int kGradientBands = 256;

GradientBand GradientBandAt(int i, int height, Rgb start, Rgb end);
std::array<GradientBand, kGradientBands> GradientBands(int height, Rgb start, Rgb end);

}  // namespace zlt
