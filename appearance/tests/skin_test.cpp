// Skins: the file's content through a write and a read, the refusals, the
// picture size rules and the skin list of the settings dialog.
#include "appearance/skin.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "appearance/data_file.h"
#include "base/cp1251.h"
#include "base/le_bytes.h"
#include "engine/tests/test_util.h"

namespace zlt::test {
namespace {

// Converts a UTF-8 literal to the Windows-1251 bytes in which the skin names and list entries of
// these tests are given.
std::string W(const std::string& utf8) { return Utf8ToCp1251(utf8); }

// A BMP file image's first bytes: the file header and an info header.
std::string BmpHead(int32_t width, int32_t height, uint32_t dib = 40) {
  // Always 54 bytes: a 14-byte file header, then room for a 40-byte info header, even when `dib`
  // names another size, so only the size field at offset 14 tells the reader which layout follows.
  std::string b(54, '\0');
  auto* p = reinterpret_cast<uint8_t*>(b.data());
  b[0] = 'B';
  b[1] = 'M';
  // The file size at offset 2 and the pixel data offset at 10 are both 54, since no pixel bytes
  // follow the headers.
  PutU32(p + 2, 54);
  PutU32(p + 10, 54);
  PutU32(p + 14, dib);
  // A 12-byte core header gets unsigned 16-bit width and height at 18 and 20; any other size gets
  // signed 32-bit values at 18 and 22, which lets a negative height be written for the top-down
  // case.
  if (dib == 12) {
    PutU16(p + 18, uint16_t(width));
    PutU16(p + 20, uint16_t(height));
  } else {
    PutI32(p + 18, width);
    PutI32(p + 22, height);
  }
  return b;
}

// A skin with every field set; each picture is a BMP header followed by a marker text rather than
// pixels, and the menu and type strips have sizes that PictureSizes accepts.
Skin Sample() {
  Skin s;
  s.name = W("Ночь");
  s.author = W("Автор");
  s.mail = "skins@example.org";
  s.site = "https://example.org";
  // Each colour differs from all the others (red rises with i, blue falls), so an entry read into
  // the wrong slot fails the colour comparison.
  for (int i = 0; i < kSkinColours; ++i) s.colours[size_t(i)] = SkinRgb(i, 2 * i, 255 - i);
  s.menu = BmpHead(304, 16) + "menu bits";
  s.types = BmpHead(608, 16) + "type bits";
  s.pages = BmpHead(128, 23) + "page bits";
  return s;
}

TEST(SkinTest, WrittenSkinReadsBackInTheFileOrder) {
  TempDir dir;
  const std::string path = dir.File("night.zltskin");
  std::string error;
  ASSERT_EQ(WriteSkin(path, Sample(), error), SkinWriteResult::kDone) << error;
  Skin read;
  ASSERT_TRUE(ReadSkin(path, read, error)) << error;
  const Skin want = Sample();
  EXPECT_EQ(read.name, want.name);
  EXPECT_EQ(read.author, want.author);
  EXPECT_EQ(read.mail, want.mail);
  EXPECT_EQ(read.site, want.site);
  EXPECT_EQ(read.colours, want.colours);
  EXPECT_EQ(read.menu, want.menu);
  EXPECT_EQ(read.types, want.types);
  EXPECT_EQ(read.pages, want.pages);

  // 4 texts, 16 colours, 3 pictures; writing again replaces the file.
  TDataFile file;
  ASSERT_TRUE(file.Open(path, 0));
  EXPECT_EQ(file.CountEntries(), 23);
  Skin other = Sample();
  other.name = "Other";
  // The emptied picture is not written, so the rewritten file has 22 entries, one fewer than
  // before, which also shows that the old file is replaced rather than merged.
  other.types.clear();
  ASSERT_EQ(WriteSkin(path, other, error), SkinWriteResult::kDone);
  ASSERT_TRUE(file.Open(path, 0));
  EXPECT_EQ(file.CountEntries(), 22);
  // SkinFileName reads the name from the rewritten file.
  EXPECT_EQ(SkinFileName(path), "Other");
}

TEST(SkinTest, NameWithEqualsIsRefusedAndTheFileKept) {
  TempDir dir;
  const std::string path = dir.File("night.zltskin");
  std::string error;
  ASSERT_EQ(WriteSkin(path, Sample(), error), SkinWriteResult::kDone);
  const std::string before = ReadFileBytes(path);
  Skin s = Sample();
  s.name = W("Ночь=1");
  // Changing a colour as well shows that nothing of the refused skin reaches the file, not merely
  // that the name stays the same.
  s.colours[0] = 0;
  EXPECT_EQ(WriteSkin(path, s, error), SkinWriteResult::kNameHasEquals);
  EXPECT_EQ(ReadFileBytes(path), before);
}

TEST(SkinTest, MissingEntriesAndUnsoundFiles) {
  TempDir dir;
  const std::string path = dir.File("part.zltskin");
  {
    TDataFile file;
    ASSERT_TRUE(file.Open(path, 1));
    file.WriteString("INFO", "Name", "Part");
    // Colour key "3" must land in colours[2]: the COLORS keys count from 1.
    file.WriteInteger("COLORS", "3", int32_t(SkinRgb(1, 2, 3)));
  }
  Skin skin;
  // The presets tell the fallbacks apart: missing texts come back empty, missing colours keep what
  // the Skin already held, and a missing picture stays empty.
  skin.colours.fill(kSkinWhite);
  skin.author = "kept?";
  std::string error;
  ASSERT_TRUE(ReadSkin(path, skin, error));
  EXPECT_EQ(skin.author, "");  // texts missing: empty
  EXPECT_EQ(skin.colours[2], SkinRgb(1, 2, 3));
  EXPECT_EQ(skin.colours[0], kSkinWhite);  // colours missing: what was held
  EXPECT_EQ(skin.colours[15], kSkinWhite);
  EXPECT_TRUE(skin.menu.empty());

  std::string bytes = ReadFileBytes(path);
  // After the leading tag is changed, ReadSkin must fail with a message and leave `kept`
  // untouched, and SkinFileName gives no name, just as for a file that does not exist.
  bytes[0] = char(275 & 0xFF);  // the first tag is no longer 274
  WriteFileBytes(path, bytes);
  Skin kept = Sample();
  EXPECT_FALSE(ReadSkin(path, kept, error));
  EXPECT_NE(error, "");
  EXPECT_EQ(kept.name, Sample().name);
  EXPECT_EQ(SkinFileName(path), std::nullopt);
  EXPECT_EQ(SkinFileName(dir.File("missing.zltskin")), std::nullopt);
}

TEST(SkinTest, PictureSizes) {
  struct Case {
    int width, height;
    bool menu, types;
  } cases[] = {
      {304, 16, true, false}, {320, 16, false, false}, {303, 16, false, false}, {304, 17, false, false},
      {608, 16, false, true}, {607, 16, false, false}, {1024, 16, false, true}, {608, 15, false, false},
  };
  // The menu strip fits only at exactly 304x16 (320 wide, 303 wide and 17 high all fail). The type
  // strip needs a height of 16 and takes 608 or 1024 wide, but not 607.
  for (const Case& c : cases) {
    EXPECT_EQ(MenuStripFits(c.width, c.height), c.menu) << c.width << "x" << c.height;
    EXPECT_EQ(TypeStripFits(c.width, c.height), c.types) << c.width << "x" << c.height;
  }

  struct Bmp {
    const char* what;
    std::string bytes;
    int width, height;  // 0: not a BMP
  } bmps[] = {
      {"info header", BmpHead(608, 16), 608, 16},
      {"top-down", BmpHead(304, -16), 304, 16},
      {"core header", BmpHead(128, 23, 12), 128, 23},
      {"not BM", "XM" + BmpHead(1, 1).substr(2), 0, 0},
      {"cut short", BmpHead(1, 1).substr(0, 20), 0, 0},
      {"unknown header size", BmpHead(1, 1, 20), 0, 0},
      {"zero width", BmpHead(0, 16), 0, 0},
      {"huge", BmpHead(1 << 30, 16), 0, 0},
      {"empty", "", 0, 0},
  };
  // A top-down BMP with a negative height reports its height as positive, and a 12-byte core
  // header is read from its 16-bit fields. No size comes back for a wrong signature, a header cut
  // short, an unknown header size, a zero width, a width of 2^30, or no bytes at all.
  for (const Bmp& b : bmps) {
    const auto size = BmpDimensions(b.bytes);
    if (b.width == 0) {
      EXPECT_FALSE(size.has_value()) << b.what;
    } else {
      ASSERT_TRUE(size.has_value()) << b.what;
      EXPECT_EQ(size->width, b.width) << b.what;
      EXPECT_EQ(size->height, b.height) << b.what;
    }
  }
}

TEST(SkinTest, SkinListFromTheFilesFound) {
  // Every list starts with the Нет entry, whose path is empty. The Стандартный entry, also without
  // a path, appears only while no found skin has taken its place.
  const std::string none = W("Нет") + "=", standard = W("Стандартный") + "=";
  const std::string night = W("Ночь"), standard_name = W("Стандартный");
  struct Case {
    const char* what;
    std::vector<FoundSkin> found;
    std::vector<std::string> list;
  } cases[] = {
      {"nothing found", {}, {none, standard}},
      {"one skin replaces the standard entry", {{"/s/a.zltskin", night}}, {none, night + "=/s/a.zltskin"}},
      {"two of one name: the first",
       {{"/s/a.zltskin", night}, {"/s/b.zltskin", W("НОЧЬ")}, {"/s/c.zltskin", std::string("Day")}},
       {none, night + "=/s/a.zltskin", "Day=/s/c.zltskin"}},
      {"a skin named like the standard entry takes its place",
       {{"/s/a.zltskin", standard_name}, {"/s/b.zltskin", std::string("Day")}},
       {none, standard_name + "=/s/a.zltskin", "Day=/s/b.zltskin"}},
      {"found after another skin, it comes after that one",
       {{"/s/a.zltskin", std::string("Day")}, {"/s/b.zltskin", standard_name}, {"/s/c.zltskin", standard_name}},
       {none, "Day=/s/a.zltskin", standard_name + "=/s/b.zltskin"}},
      {"left out: unsound, unnamed, named Нет",
       {{"/s/a.zltskin", std::nullopt}, {"/s/b.zltskin", std::string()}, {"/s/c.zltskin", W("нет")}},
       {none, standard}},
  };
  // Per the cases, names compare without regard to case (НОЧЬ repeats Ночь and is dropped) and the
  // first of a name wins. Entries keep the order in which they were found. Unsound files
  // (nullopt), empty names and Нет in any case are left out.
  for (const Case& c : cases) EXPECT_EQ(BuildSkinList(c.found), c.list) << c.what;
}

TEST(SkinTest, FillSkinListReadsTheFolders) {
  TempDir dir;
  const std::string user = dir.File("user"), shipped = dir.File("shipped");
  // A folder that does not exist yields the same list as finding nothing at all.
  ASSERT_EQ(BuildSkinList({}), FillSkinList({dir.File("Skins")}));  // no folder

  ASSERT_EQ(::mkdir(user.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(shipped.c_str(), 0700), 0);
  std::string error;
  auto write = [&](const std::string& path, const std::string& name) {
    Skin s = Sample();
    s.name = name;
    ASSERT_EQ(WriteSkin(path, s, error), SkinWriteResult::kDone);
  };
  write(user + "/b.zltskin", W("Ночь"));
  write(user + "/a.ZLTSKIN", "Day");
  // c.txt is a sound skin but lacks the skin extension, so it never appears. a.ZLTSKIN shows that
  // the extension match ignores case.
  write(user + "/c.txt", "Text");
  // The shipped Ночь repeats a name already found in the user folder, which is passed first, so
  // the user's file wins.
  write(shipped + "/a.zltskin", W("Ночь"));
  write(shipped + "/d.zltskin", "Bad");
  std::string bad = ReadFileBytes(shipped + "/d.zltskin");
  // With its first byte zeroed, d.zltskin is unsound, so Bad is left out of the list.
  bad[0] = 0;
  WriteFileBytes(shipped + "/d.zltskin", bad);

  const std::vector<std::string> list = FillSkinList({user, shipped});
  EXPECT_EQ(list, (std::vector<std::string>{W("Нет="), "Day=" + user + "/a.ZLTSKIN",
                                            W("Ночь=") + user + "/b.zltskin"}));
  EXPECT_EQ(SkinEntryName(list[2]), W("Ночь"));
  EXPECT_EQ(SkinEntryPath(list[2]), user + "/b.zltskin");
  // ChooseSkin matches names regardless of case and returns an index into the list. Стандартный,
  // which this list lacks, gives 1, and Нет gives 0.
  EXPECT_EQ(ChooseSkin(list, W("ночь")), 2);
  EXPECT_EQ(ChooseSkin(list, W("Стандартный")), 1);
  EXPECT_EQ(ChooseSkin(list, W("Нет")), 0);
}

}  // namespace
}  // namespace zlt::test
