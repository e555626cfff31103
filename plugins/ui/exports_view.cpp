// The guide's exported functions that need Qt: pictures (decoded from the
// database's GIF memos), the main window's place, its list font and its
// colours. Compiled into each program that loads plug-ins, like
// plugins/exports_data.cpp.
//
// Nothing may leave these functions by an exception: a plug-in is C.

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <cstdlib>
#include <cstring>

#include "base/cp1251.h"
#include "base/mul_div.h"
#include "plugins/export_source.h"
#include "plugins/include/zlt_plugin.h"
#include "plugins/plugin_lists.h"
#include "plugins/ui/plugin_host.h"
#include "tvdata/pictures.h"
#include "tvdata/tv_base.h"

using namespace zlt;
using namespace zlt::ui;

namespace {

// The picture memo `oid` into `bitmap`: its size and pixels, 0 x 0 for an
// empty memo or one that is not a picture.
void DrawPicture(uint32_t oid, zltBitmap* bitmap) {
  TTVBase* db = ExportDatabase();
  if (bitmap == nullptr || db == nullptr) return;
  const std::string bytes = PictureBytes(*db, oid);
  QImage image;
  if (!bytes.empty()) image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size()));
  uint32_t* pixels = nullptr;
  if (!image.isNull()) {
    image = image.convertToFormat(QImage::Format_ARGB32);
    const size_t row = size_t(image.width()) * 4;
    pixels = static_cast<uint32_t*>(std::malloc(row * size_t(image.height())));
    if (pixels != nullptr) {
      for (int y = 0; y < image.height(); ++y)
        std::memcpy(reinterpret_cast<uint8_t*>(pixels) + row * size_t(y), image.constScanLine(y), row);
    }
  }
  std::free(bitmap->Pixels);
  bitmap->Pixels = pixels;
  bitmap->Width = pixels != nullptr ? image.width() : 0;
  bitmap->Height = pixels != nullptr ? image.height() : 0;
}

// One of the main window's colours (the standard look's without a host).
uint32_t ColourOf(QColor PluginColours::*which) {
  try {
    const PluginHost& host = CurrentPluginHost();
    return ColorRef((host.colours ? host.colours() : PluginColours{}).*which);
  } catch (...) {
    return ColorRef(PluginColours{}.*which);
  }
}

}  // namespace

extern "C" void GetChannelLogo(uint32_t logo_id, zltBitmap* bitmap) {
  try {
    DrawPicture(logo_id, bitmap);
  } catch (...) {
  }
}

extern "C" void GetCastPicture(uint32_t picture_id, zltBitmap* bitmap) {
  try {
    DrawPicture(picture_id, bitmap);
  } catch (...) {
  }
}

extern "C" void GetZLTBoundsRect(zltRect* rect) {
  if (rect == nullptr) return;
  try {
    const PluginHost& host = CurrentPluginHost();
    const QRect r = host.bounds ? host.bounds() : QRect();
    rect->Left = r.x();
    rect->Top = r.y();
    rect->Right = r.x() + r.width();
    rect->Bottom = r.y() + r.height();
  } catch (...) {
  }
}

extern "C" void GetTVFont(char** name, int32_t* size, int32_t* height, uint32_t* color) {
  try {
    const PluginHost& host = CurrentPluginHost();
    const QFont font = host.list_font ? host.list_font() : QGuiApplication::font();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int dpi = screen != nullptr ? int(screen->logicalDotsPerInchY() + 0.5) : 96;
    const int points = font.pointSize() > 0 ? font.pointSize() : MulDiv(font.pixelSize(), 72, dpi);
    const int pixels = font.pixelSize() > 0 ? font.pixelSize() : MulDiv(points, dpi, 72);
    if (name != nullptr) {
      std::free(*name);
      *name = NewTextValue(Utf8ToCp1251(font.family().toStdString()));
    }
    if (size != nullptr) *size = points;
    if (height != nullptr) *height = -pixels;
    if (color != nullptr) *color = ColorRef(host.list_text ? host.list_text() : QColor(Qt::black));
  } catch (...) {
  }
}

extern "C" uint32_t GetColorBackground(void) { return ColourOf(&PluginColours::background); }
extern "C" uint32_t GetColorPanels(void) { return ColourOf(&PluginColours::panels); }
extern "C" uint32_t GetColorFrame(void) { return ColourOf(&PluginColours::frame); }
extern "C" uint32_t GetColorSelected(void) { return ColourOf(&PluginColours::selected); }
extern "C" uint32_t GetColorTVNow(void) { return ColourOf(&PluginColours::tv_now); }
extern "C" uint32_t GetColorTV(void) { return ColourOf(&PluginColours::tv); }
extern "C" uint32_t GetColorTVOld(void) { return ColourOf(&PluginColours::tv_old); }
