/*
 * Reads and writes skin files through TDataFile, checks BMP headers, and builds the settings
 * dialog's skin list. ReadSkin and SkinFileName open with mode 0 and call CountEntries, then check
 * faulty() before reading anything. WriteSkin removes any existing file, opens with mode 1 and
 * writes section by section. FillSkinList collects sorted skin files per folder, names them with
 * SkinFileName and hands them to BuildSkinList. ChooseSkin and SkinEntryName/SkinEntryPath work on
 * the resulting "name=path" entries.
 */
#include "appearance/skin.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "appearance/data_file.h"
#include "base/cp1251.h"
#include "base/le_bytes.h"

namespace zlt {
namespace {

constexpr std::string_view kInfo = "INFO";
constexpr std::string_view kColours = "COLORS";
constexpr std::string_view kPicture = "PICTURE";

// Colour index 0..15 becomes key "1".."16"; for example, index 15 gives "16". The 4-char buffer
// holds up to three digits.
std::string ColourKey(int index) {
  char buf[4];
  const auto r = std::to_chars(buf, buf + sizeof buf, index + 1);
  return std::string(buf, r.ptr);
}

// Both names are converted to Windows-1251 once and compared case-insensitively with
// SameTextCp1251.
const std::string& NoneName() {
  static const std::string name = Utf8ToCp1251("Нет");
  return name;
}
const std::string& StandardName() {
  static const std::string name = Utf8ToCp1251("Стандартный");
  return name;
}

// The extension matches in any letter case; the name must be longer than the extension.
bool EndsWithExtension(const std::string& name) {
  const std::string_view ext = kSkinExtension;
  return name.size() > ext.size() && SameTextCp1251(std::string_view(name).substr(name.size() - ext.size()), ext);
}

}  // namespace

// The order follows SkinColour, index = colour number - 1.
std::array<uint32_t, kSkinColours> StandardSkinColours() {
  return {SkinRgb(255, 255, 255), SkinRgb(218, 230, 248), SkinRgb(255, 255, 255), SkinRgb(246, 246, 244),
          SkinRgb(242, 246, 252), SkinRgb(173, 195, 222), SkinRgb(184, 212, 254), SkinRgb(0, 0, 0),
          SkinRgb(166, 202, 240), SkinRgb(232, 242, 253), SkinRgb(0, 0, 255),     SkinRgb(128, 128, 128),
          SkinRgb(209, 209, 209), SkinRgb(192, 192, 192), SkinRgb(249, 249, 249), SkinRgb(209, 209, 209)};
}

bool MenuStripFits(int width, int height) { return width == kMenuIcons * kIconSize && height == kIconSize; }
bool TypeStripFits(int width, int height) { return height == kIconSize && width >= kMinTypeIcons * kIconSize; }

std::optional<BmpSize> BmpDimensions(std::string_view bytes) {
  // File header: "BM", file size, two reserved words, offset of the bits
  // (14 bytes); then the DIB header, whose first 4 bytes give its size.
  if (bytes.size() < 26 || bytes[0] != 'B' || bytes[1] != 'M') return std::nullopt;
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  // The DIB header size at offset 14 tells the core header from the info header.
  const uint32_t dib = GetU32(b + 14);
  int64_t width = 0, height = 0;
  // The core header holds unsigned 16-bit sizes at offsets 18 and 20.
  if (dib == 12) {  // the core header: 16-bit sizes
    width = GetU16(b + 18);
    height = GetU16(b + 20);
  } else if (dib >= 40 && bytes.size() >= 26) {
    // The info header holds signed 32-bit sizes. Holding them in int64 lets the most negative
    // height be negated without overflow.
    width = GetI32(b + 18);
    height = GetI32(b + 22);
    if (height < 0) height = -height;
  } else {
    return std::nullopt;
  }
  constexpr int64_t kMax = 32767;
  // A zero or negative width, or a size above 32767 either way, is refused.
  if (width <= 0 || height <= 0 || width > kMax || height > kMax) return std::nullopt;
  return BmpSize{int(width), int(height)};
}

bool ReadSkin(const std::string& path, Skin& skin, std::string& error) {
  TDataFile file;
  if (!file.Open(path, 0)) {
    error = file.error();
    return false;
  }
  file.CountEntries();
  if (file.faulty()) {
    error = file.error();
    return false;
  }
  // Fields are read into a copy and moved into `skin` only at the end. Colours missing from the
  // file default to the values `skin` already held.
  Skin read = skin;
  read.name = file.ReadString(kInfo, "Name", "");
  read.author = file.ReadString(kInfo, "Author", "");
  read.mail = file.ReadString(kInfo, "Mail", "");
  read.site = file.ReadString(kInfo, "Site", "");
  for (int i = 0; i < kSkinColours; ++i)
    read.colours[size_t(i)] = uint32_t(file.ReadInteger(kColours, ColourKey(i), int32_t(read.colours[size_t(i)])));
  file.ReadData(kPicture, "Menu", read.menu);
  file.ReadData(kPicture, "Types", read.types);
  file.ReadData(kPicture, "Pages", read.pages);
  skin = std::move(read);
  return true;
}

SkinWriteResult WriteSkin(const std::string& path, const Skin& skin, std::string& error) {
  // The check comes before unlink, so a refused name leaves any existing file in place.
  if (skin.name.find('=') != std::string::npos) return SkinWriteResult::kNameHasEquals;
  // A missing file (ENOENT) is fine; any other unlink failure stops here with its message.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    error = path + ": " + std::strerror(errno);
    return SkinWriteResult::kFailed;
  }
  TDataFile file;
  if (!file.Open(path, 1)) {
    error = file.error();
    return SkinWriteResult::kFailed;
  }
  // The chain stops at the first failed write, and the error is then taken from `file`.
  bool ok = file.WriteString(kInfo, "Name", skin.name) && file.WriteString(kInfo, "Author", skin.author) &&
            file.WriteString(kInfo, "Mail", skin.mail) && file.WriteString(kInfo, "Site", skin.site);
  for (int i = 0; ok && i < kSkinColours; ++i)
    ok = file.WriteInteger(kColours, ColourKey(i), int32_t(skin.colours[size_t(i)]));
  const std::pair<const char*, const std::string*> pictures[] = {
      {"Menu", &skin.menu}, {"Types", &skin.types}, {"Pages", &skin.pages}};
  for (const auto& [key, bytes] : pictures)
    if (ok && !bytes->empty()) ok = file.WriteData(kPicture, key, *bytes);
  if (!ok) {
    error = file.error();
    return SkinWriteResult::kFailed;
  }
  return SkinWriteResult::kDone;
}

std::optional<std::string> SkinFileName(const std::string& path) {
  TDataFile file;
  if (!file.Open(path, 0)) return std::nullopt;
  file.CountEntries();
  if (file.faulty()) return std::nullopt;
  return file.ReadString(kInfo, "Name", "");
}

std::vector<std::string> BuildSkinList(const std::vector<FoundSkin>& found) {
  // Positions 0 and 1 are fixed; found skins are appended after them.
  std::vector<std::string> list = {NoneName() + "=", StandardName() + "="};
  for (const FoundSkin& skin : found) {
    // A nullopt name means the file was not sound.
    if (!skin.name || skin.name->empty()) continue;
    const std::string& name = *skin.name;
    if (SameTextCp1251(name, NoneName())) continue;
    // The built-in entry at position 1 does not count as taken: a skin of
    // that name takes its place below.
    const bool taken = std::any_of(list.begin() + 2, list.end(),
                                   [&](const std::string& entry) { return SameTextCp1251(SkinEntryName(entry), name); });
    if (!taken) list.push_back(name + "=" + skin.path);
  }
  // Once any skin is listed, "Стандартный=" is removed, so the first skin found moves to position
  // 1.
  if (list.size() > 2) list.erase(list.begin() + 1);
  return list;
}

std::vector<std::string> FillSkinList(const std::vector<std::string>& folders) {
  std::vector<FoundSkin> found;
  for (const std::string& folder : folders) {
    // Unlike the language list, an empty folder string is passed to opendir as is.
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) continue;
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir)) {
      const std::string name = e->d_name;
      if (EndsWithExtension(name)) names.push_back(name);
    }
    ::closedir(dir);
    // Sorted bytewise so that, when names clash, which file wins does not depend on directory
    // order.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      const std::string path = folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
      struct stat st;
      // stat follows links; anything that is not a regular file is skipped.
      if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      found.push_back(FoundSkin{path, SkinFileName(path)});
    }
  }
  return BuildSkinList(found);
}

std::string SkinEntryName(std::string_view entry) { return std::string(entry.substr(0, entry.find('='))); }

std::string SkinEntryPath(std::string_view entry) {
  const size_t eq = entry.find('=');
  return eq == std::string_view::npos ? std::string() : std::string(entry.substr(eq + 1));
}

// The first entry whose name matches in any case wins.
int ChooseSkin(const std::vector<std::string>& list, std::string_view name) {
  for (size_t i = 0; i < list.size(); ++i)
    if (SameTextCp1251(SkinEntryName(list[i]), name)) return int(i);
  // Position 1 holds "Стандартный" when no skin was listed, otherwise the first skin found.
  return 1;
}

}  // namespace zlt
