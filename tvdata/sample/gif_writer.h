#pragma once
// A small GIF89a writer for the pictures of our sample data (channel logos,
// programme pictures): one image, a global colour table of up to 256
// colours, LZW-compressed pixel indexes.

#include <cstdint>
#include <string>
#include <vector>

namespace zlt::sample {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
};

// `pixels` holds width * height palette indexes, row by row; every index
// must be below palette.size() (1..256 colours). Raises std::invalid_argument
// otherwise.
std::string EncodeGif(int width, int height, const std::vector<Rgb>& palette,
                      const std::vector<uint8_t>& pixels);

}  // namespace zlt::sample
