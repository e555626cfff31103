/*
 * Converts skin pictures between BMP bytes and images. It also cuts a strip into equal pieces and
 * makes one key colour transparent.
 */
#include "qt_support/skin_images.h"

#include <QBuffer>
#include <QByteArray>
#include <algorithm>

namespace zlt::qt_support {

QImage ImageFromBmp(const std::string& bytes) {
  QImage image;
  if (!bytes.empty()) image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size()), "BMP");
  return image;
}

std::string BmpFromImage(const QImage& image) {
  if (image.isNull()) return {};
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "BMP");
  return bytes.toStdString();
}

std::vector<QPixmap> CutStrip(const QImage& image, int width, int count, QRgb transparent) {
  std::vector<QPixmap> pieces;
  if (image.isNull() || width <= 0) return pieces;
  QImage keyed = image.convertToFormat(QImage::Format_ARGB32);
  // Alpha is forced to 0xFF on both sides of the comparison, so the key and the pixels match by
  // colour alone, whatever alpha either carries.
  const QRgb key = transparent | 0xFF000000u;
  // Matching pixels become 0, fully transparent black, in a copy converted to ARGB32; the caller's
  // image is left unchanged.
  for (int y = 0; y < keyed.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(keyed.scanLine(y));
    for (int x = 0; x < keyed.width(); ++x)
      if ((line[x] | 0xFF000000u) == key) line[x] = 0;
  }
  // A remainder narrower than `width` is dropped: 40 pixels at width 12 give 3 pieces. A count
  // above that is capped, and 0 takes them all.
  const int fit = keyed.width() / width;
  const int n = count > 0 ? std::min(count, fit) : fit;
  for (int i = 0; i < n; ++i) pieces.push_back(QPixmap::fromImage(keyed.copy(i * width, 0, width, keyed.height())));
  return pieces;
}

}  // namespace zlt::qt_support
