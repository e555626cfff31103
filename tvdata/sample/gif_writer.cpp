#include "tvdata/sample/gif_writer.h"

#include <stdexcept>
#include <unordered_map>

namespace zlt::sample {

namespace {

void PutU16(std::string& out, int v) {
  out.push_back(char(v & 0xFF));
  out.push_back(char((v >> 8) & 0xFF));
}

// Codes are packed least significant bit first into 255-byte sub-blocks.
class CodeWriter {
 public:
  void Put(int code, int width) {
    acc_ |= uint32_t(code) << bits_;
    bits_ += width;
    while (bits_ >= 8) {
      bytes_.push_back(char(acc_ & 0xFF));
      acc_ >>= 8;
      bits_ -= 8;
    }
  }
  void Finish(std::string& out) {
    if (bits_ > 0) bytes_.push_back(char(acc_ & 0xFF));
    for (size_t i = 0; i < bytes_.size(); i += 255) {
      size_t n = std::min<size_t>(255, bytes_.size() - i);
      out.push_back(char(n));
      out.append(bytes_, i, n);
    }
    out.push_back('\0');
  }

 private:
  uint32_t acc_ = 0;
  int bits_ = 0;
  std::string bytes_;
};

// LZW as GIF decoders read it: the decoder adds a table entry for every
// code but the first after a clear, and widens its codes when its next free
// entry reaches 2^width (at most 12 bits). The writer mirrors that state so
// every code is written in the width it will be read with.
void CompressLzw(const std::vector<uint8_t>& pixels, int min_code_size, std::string& out) {
  const int clear = 1 << min_code_size;
  const int eoi = clear + 1;
  CodeWriter w;
  std::unordered_map<uint32_t, int> dict;
  int next = 0, width = 0, reader_next = 0;
  bool first = true;
  auto reset = [&] {
    dict.clear();
    next = eoi + 1;
    reader_next = eoi + 1;
    width = min_code_size + 1;
    first = true;
  };
  auto emit = [&](int code) {
    w.Put(code, width);
    if (!first) {
      ++reader_next;
      if (reader_next == (1 << width) && width < 12) ++width;
    }
    first = false;
  };
  reset();
  w.Put(clear, width);
  int prefix = pixels[0];
  for (size_t i = 1; i < pixels.size(); ++i) {
    uint32_t key = (uint32_t(prefix) << 8) | pixels[i];
    auto it = dict.find(key);
    if (it != dict.end()) {
      prefix = it->second;
      continue;
    }
    emit(prefix);
    if (next < 4096) {
      dict.emplace(key, next++);
    } else {
      w.Put(clear, width);
      reset();
    }
    prefix = pixels[i];
  }
  emit(prefix);
  w.Put(eoi, width);
  w.Finish(out);
}

}  // namespace

std::string EncodeGif(int width, int height, const std::vector<Rgb>& palette,
                      const std::vector<uint8_t>& pixels) {
  if (width < 1 || height < 1 || width > 65535 || height > 65535 || palette.empty() || palette.size() > 256 ||
      pixels.size() != size_t(width) * size_t(height))
    throw std::invalid_argument("bad GIF image dimensions or palette");
  for (uint8_t p : pixels)
    if (p >= palette.size()) throw std::invalid_argument("GIF pixel outside the palette");
  int table_bits = 1;
  while ((1u << table_bits) < palette.size()) ++table_bits;
  std::string out = "GIF89a";
  PutU16(out, width);
  PutU16(out, height);
  out.push_back(char(0x80 | ((table_bits - 1) << 4) | (table_bits - 1)));
  out.push_back('\0');  // background colour
  out.push_back('\0');  // aspect ratio
  for (size_t i = 0; i < (size_t(1) << table_bits); ++i) {
    Rgb c = i < palette.size() ? palette[i] : Rgb{};
    out.push_back(char(c.r));
    out.push_back(char(c.g));
    out.push_back(char(c.b));
  }
  out.push_back(',');
  PutU16(out, 0);
  PutU16(out, 0);
  PutU16(out, width);
  PutU16(out, height);
  out.push_back('\0');
  const int min_code_size = std::max(2, table_bits);
  out.push_back(char(min_code_size));
  CompressLzw(pixels, min_code_size, out);
  out.push_back(';');
  return out;
}

}  // namespace zlt::sample
