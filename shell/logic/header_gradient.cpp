/*
 * Computes the bands of the channel header's vertical gradient. GradientBandAt derives one band's
 * rows and colour from its index alone, and GradientBands fills all 256 bands by calling it once
 * per index.
 */
#include "shell/logic/header_gradient.h"

#include <cstddef>

#include "base/mul_div.h"

namespace zlt {

GradientBand GradientBandAt(int i, int height, Rgb start, Rgb end) {
  GradientBand band;
  band.top = MulDiv(i, height, kGradientBands);
  band.bottom = MulDiv(i + 1, height, kGradientBands);
  // Dividing by 255 rather than 256 puts band 0 exactly on `start` and band 255 exactly on `end`,
  // since MulDiv(255, d, 255) is d.
  band.colour = {start.r + MulDiv(i, end.r - start.r, 255), start.g + MulDiv(i, end.g - start.g, 255),
                 start.b + MulDiv(i, end.b - start.b, 255)};
  return band;
}

std::array<GradientBand, kGradientBands> GradientBands(int height, Rgb start, Rgb end) {
  std::array<GradientBand, kGradientBands> bands;
  for (int i = 0; i < kGradientBands; ++i) bands[size_t(i)] = GradientBandAt(i, height, start, end);
  return bands;
}

}  // namespace zlt
