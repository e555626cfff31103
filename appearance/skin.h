#pragma once
// A skin: its four info texts, sixteen colours and three pictures, kept in
// a keyed data file (appearance/data_file.h) with the extension ".zltskin":
//
//   "INFO"    "Name", "Author", "Mail", "Site"   texts (the name never holds '=')
//   "COLORS"  "1" .. "16"                        integers 0x00BBGGRR
//   "PICTURE" "Menu", "Types", "Pages"           BMP file images
//
// written in that order. The pictures are kept here as the BMP bytes; only
// their header is looked at (width and height), drawing them is the
// windows' business. Texts are Windows-1251.
//
// The skin list of the settings dialog is a list of "name=path" entries,
// shown up to the '='. It starts with "Нет=" (the system look) and
// "Стандартный=" (the built-in look, no file).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zlt {

inline constexpr int kSkinColours = 16;
inline constexpr const char* kSkinExtension = ".zltskin";

// A colour as the file keeps it: red in the low byte, then green, blue.
constexpr uint32_t SkinRgb(int r, int g, int b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; }
constexpr int SkinRed(uint32_t c) { return int(c & 0xFF); }
constexpr int SkinGreen(uint32_t c) { return int(c >> 8 & 0xFF); }
constexpr int SkinBlue(uint32_t c) { return int(c >> 16 & 0xFF); }
inline constexpr uint32_t kSkinWhite = SkinRgb(255, 255, 255);

// What each colour paints (index = colour number - 1).
enum SkinColour {
  kSkinBackground,      // 1  tool bar, channel panel, programme area, plug-in panel
  kSkinCaptions,        // 2  the two small caption plates
  kSkinLists,           // 3  week combo, channel grid, lists, group combo, search field
  kSkinStatusBar,       // 4  status bar, splitter, header panel
  kSkinPanels,          // 5  type bar, page panels, day strip, large frames' fill
  kSkinFrames,          // 6  every frame line
  kSkinHeaderTop,       // 7  top of the channel header gradient
  kSkinText,            // 8  every text and the menu text
  kSkinSelection,       // 9  selection, the menu's selected background
  kSkinHeaderBottom,    // 10 bottom of the channel header gradient
  kSkinCurrent,         // 11 the running programme, "Искать", the reminders button
  kSkinPast,            // 12 ended programmes
  kSkinMenuIcons,       // 13 the menu's icon column
  kSkinHeaderShadow,    // 14 shadow of the channel header text
  kSkinMenuBackground,  // 15 the menu background
  kSkinMenuSeparators,  // 16 the menu separators
};

// The colours of the built-in look (also the skin editor's start).
std::array<uint32_t, kSkinColours> StandardSkinColours();

struct Skin {
  std::string name, author, mail, site;
  std::array<uint32_t, kSkinColours> colours{};
  std::string menu, types, pages;  // BMP file images; empty: none in the file
};

// Picture sizes: the menu strip holds 19 icons of 16 x 16, the type strip
// at least 38, the tab pictures 8 frames of (width / 8) x height.
inline constexpr int kIconSize = 16;
inline constexpr int kMenuIcons = 19;
inline constexpr int kMinTypeIcons = 38;
inline constexpr int kPageFrames = 8;
bool MenuStripFits(int width, int height);  // exactly 304 x 16
bool TypeStripFits(int width, int height);  // 16 high, wider than 607

struct BmpSize {
  int width = 0, height = 0;
};
// Width and height from a BMP file image's headers ("BM", the core or the
// info header; a top-down bitmap's negative height counted positive);
// nothing when the bytes are not a BMP file image or the size is 0 or
// beyond 32767.
std::optional<BmpSize> BmpDimensions(std::string_view bytes);

// Reads a skin file. False (with `error`) when the file cannot be opened or
// its entries are not sound; `skin` is then unchanged. Otherwise texts
// missing from the file are empty, colours missing keep the value `skin`
// held, pictures missing are empty.
bool ReadSkin(const std::string& path, Skin& skin, std::string& error);

enum class SkinWriteResult { kDone, kNameHasEquals, kFailed };
// Writes `skin` to `path` in the order above, replacing any file there.
// A name holding '=' is refused before anything is touched; empty pictures
// are left out.
SkinWriteResult WriteSkin(const std::string& path, const Skin& skin, std::string& error);

// The display name of a sound skin file; nothing when the file cannot be
// opened or is not sound. An empty name is returned as it is.
std::optional<std::string> SkinFileName(const std::string& path);

// --- The skin list ---------------------------------------------------------

struct FoundSkin {
  std::string path;
  std::optional<std::string> name;  // nothing: the file is not sound
};

// The list from the files found, in the order found: a skin with an empty
// name, named "Нет" or like a skin already listed is left out; a skin named
// "Стандартный" is listed although the built-in entry has that name. When
// any skin is listed, the built-in "Стандартный=" goes, so the first skin
// found takes position 1.
std::vector<std::string> BuildSkinList(const std::vector<FoundSkin>& found);

// The "*.zltskin" files of each folder (folders in the order given, files
// by name within a folder), read with SkinFileName, into BuildSkinList. A
// missing folder gives nothing.
std::vector<std::string> FillSkinList(const std::vector<std::string>& folders);

// An entry's display name (up to the first '=') and path (after it).
std::string SkinEntryName(std::string_view entry);
std::string SkinEntryPath(std::string_view entry);
// The position of the entry named `name` (without regard to case), else 1.
int ChooseSkin(const std::vector<std::string>& list, std::string_view name);

}  // namespace zlt
