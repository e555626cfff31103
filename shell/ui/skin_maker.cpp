// zlt_skin_maker OUT_FOLDER STRIPS_CPP: the build step that makes the
// skins shipped with the guide (a light, a dark and a high-contrast one)
// from the standard pictures, and the skin editor's starting pictures (the
// standard strips as BMP file images in a C++ source the editor compiles).
// zlt_skin_maker --name FILE prints a skin file's name (CP1251 bytes), for
// scripts that choose a skin by the setting.

#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <string>

#include "appearance/skin.h"
#include "base/cp1251.h"
#include "qt_support/skin_images.h"
#include "shell/logic/web_commands.h"
#include "shell/ui/standard_pictures.h"

namespace {

using zlt::SkinRgb;
using zlt::qt_support::BmpFromImage;

const QColor kKey(255, 0, 255);  // never a colour of the pictures

QColor Colour(uint32_t c) { return QColor(zlt::SkinRed(c), zlt::SkinGreen(c), zlt::SkinBlue(c)); }

struct Shipped {
  const char* file;
  const char* name;  // UTF-8
  std::array<uint32_t, zlt::kSkinColours> colours;
  bool light_menu_ink = false;  // a dark menu: the line pictures drawn light
  bool with_pages = true;       // false: the guide draws the tabs itself
};

// The menu pictures' lightness turned over (hue and saturation kept), so
// dark line drawings read on a dark menu.
QImage LightInk(QImage strip, const QColor& key) {
  for (int y = 0; y < strip.height(); ++y)
    for (int x = 0; x < strip.width(); ++x) {
      const QColor c = strip.pixelColor(x, y);
      if (c == key) continue;
      strip.setPixelColor(x, y, QColor::fromHsl(c.hslHue(), c.hslSaturation(), 255 - c.lightness()));
    }
  return strip;
}

// The files are numbered so that the standard look is found first: it
// then holds the list's position 1, which the default setting
// "Стандартный" (and any name no longer listed) selects.
const Shipped kShipped[] = {
    {"0-standard.zltskin", "Стандартный", zlt::StandardSkinColours(), false, false},
    {"1-light.zltskin", "Светлый",
     {SkinRgb(255, 255, 255), SkinRgb(222, 238, 220), SkinRgb(255, 255, 255), SkinRgb(245, 247, 242),
      SkinRgb(240, 247, 238), SkinRgb(150, 190, 142), SkinRgb(196, 228, 186), SkinRgb(20, 30, 20),
      SkinRgb(186, 222, 176), SkinRgb(236, 246, 232), SkinRgb(0, 120, 30), SkinRgb(140, 146, 140),
      SkinRgb(222, 234, 218), SkinRgb(200, 210, 200), SkinRgb(250, 252, 248), SkinRgb(200, 216, 196)}},
    {"2-dark.zltskin", "Ночной",
     {SkinRgb(44, 46, 52), SkinRgb(62, 72, 94), SkinRgb(32, 34, 38), SkinRgb(52, 54, 60), SkinRgb(40, 42, 48),
      SkinRgb(84, 94, 116), SkinRgb(64, 84, 124), SkinRgb(222, 224, 228), SkinRgb(84, 112, 172),
      SkinRgb(42, 52, 74), SkinRgb(130, 190, 255), SkinRgb(128, 132, 140), SkinRgb(58, 60, 68),
      SkinRgb(0, 0, 0), SkinRgb(46, 48, 54), SkinRgb(84, 88, 98)},
     true},
    // Black on white with strong frames and a yellow selection: the
    // selection also reads under the dialogs' own black text.
    {"3-contrast.zltskin", "Контрастный",
     {SkinRgb(255, 255, 255), SkinRgb(255, 226, 0), SkinRgb(255, 255, 255), SkinRgb(255, 255, 255),
      SkinRgb(255, 255, 255), SkinRgb(0, 0, 0), SkinRgb(255, 226, 0), SkinRgb(0, 0, 0), SkinRgb(255, 226, 0),
      SkinRgb(255, 255, 255), SkinRgb(0, 0, 190), SkinRgb(80, 80, 80), SkinRgb(224, 224, 224),
      SkinRgb(255, 255, 255), SkinRgb(255, 255, 255), SkinRgb(0, 0, 0)}},
};

zlt::Skin Make(const char* name, const std::array<uint32_t, zlt::kSkinColours>& c, bool light_menu_ink,
               bool with_pages) {
  zlt::Skin skin;
  skin.name = zlt::Utf8ToCp1251(name);
  skin.author = "Zeltravia VURE";
  skin.mail = zlt::SupportMailbox();
  skin.site = zlt::SiteAddress();
  skin.colours = c;
  const QImage menu = zlt::ui::StandardMenuStrip(Colour(c[zlt::kSkinMenuBackground]), kKey);
  skin.menu = BmpFromImage(light_menu_ink ? LightInk(menu, kKey) : menu);
  skin.types = BmpFromImage(zlt::ui::StandardTypeStrip(Colour(c[zlt::kSkinLists]), kKey));
  if (with_pages)
    skin.pages = BmpFromImage(zlt::ui::TabPiecesStrip(Colour(c[zlt::kSkinPanels]), Colour(c[zlt::kSkinBackground]),
                                           Colour(c[zlt::kSkinFrames]), kKey));
  return skin;
}

void WriteArray(std::FILE* out, const char* name, const std::string& bytes) {
  std::fprintf(out, "extern const unsigned char %s[] = {", name);
  for (size_t i = 0; i < bytes.size(); ++i)
    std::fprintf(out, "%s%u,", i % 24 == 0 ? "\n  " : "", unsigned(static_cast<unsigned char>(bytes[i])));
  std::fprintf(out, "\n};\nextern const unsigned %s_size = %zu;\n", name, bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--name") {
    const std::optional<std::string> name = zlt::SkinFileName(argv[2]);
    if (!name) return 1;
    std::fputs(name->c_str(), stdout);
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: zlt_skin_maker OUT_FOLDER STRIPS_CPP | --name FILE\n");
    return 2;
  }
  QGuiApplication app(argc, argv);
  const std::string folder = argv[1];
  for (const Shipped& shipped : kShipped) {
    std::string error;
    if (zlt::WriteSkin(folder + "/" + shipped.file, Make(shipped.name, shipped.colours, shipped.light_menu_ink, shipped.with_pages), error) !=
        zlt::SkinWriteResult::kDone) {
      std::fprintf(stderr, "zlt_skin_maker: %s: %s\n", shipped.file, error.c_str());
      return 1;
    }
  }
  const zlt::Skin standard = Make("Стандартный", zlt::StandardSkinColours(), false, true);
  std::FILE* out = std::fopen(argv[2], "w");
  if (out == nullptr) {
    std::perror(argv[2]);
    return 1;
  }
  std::fprintf(out, "// Made by zlt_skin_maker: the standard pictures as BMP file images.\n");
  std::fprintf(out, "namespace zlt::editor {\n");
  WriteArray(out, "kStandardMenuBmp", standard.menu);
  WriteArray(out, "kStandardTypesBmp", standard.types);
  WriteArray(out, "kStandardPagesBmp", standard.pages);
  std::fprintf(out, "}  // namespace zlt::editor\n");
  return std::fclose(out) == 0 ? 0 : 1;
}
