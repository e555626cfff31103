// Reading a plug-in's description from real libraries built for the tests
// (tests/info_plugin.c, one variation per library), and the texts made of
// it: the hint and the shortcut.

#include "plugins/plugin_description.h"

#include <gtest/gtest.h>

#include "base/cp1251.h"
#include "engine/tests/test_util.h"
#include "plugins/include/zlt_plugin.h"
#include "plugins/plugin_library.h"

namespace zlt {
namespace {

// The build's plug-in folder plus the name and ".plg"; "info_full" gives ZLT_TEST_PLUGIN_DIR +
// "/info_full.plg".
std::string TestPlugin(const std::string& name) { return std::string(ZLT_TEST_PLUGIN_DIR) + "/" + name + ".plg"; }

TEST(PluginDescriptionTest, ReadsEveryFieldOfAGoodPlugin) {
  std::string problem;
  const auto d = DescribePlugin(TestPlugin("info_full"), &problem);
  ASSERT_TRUE(d) << problem;
  EXPECT_EQ(d->path, TestPlugin("info_full"));
  // The caption comes back as the plug-in's CP1251 bytes and is compared after conversion to
  // UTF-8.
  EXPECT_EQ(Cp1251ToUtf8(d->caption), "Альфа");
  EXPECT_EQ(d->hint, "Hint\nOne\nThree\nTwo");  // Text1, Text3, Text2
  EXPECT_FALSE(d->auto_start);
  EXPECT_EQ(d->short_cut, ZLT_SC_CTRL | ZLT_SC_SHIFT | ZLT_KEY_F(5));
}

// This library reports AutoStart only from its second PluginInfo call, so a true value shows that
// the second record is the one read. Finding its counter at zero after a fresh open shows that the
// library was unloaded in between.
TEST(PluginDescriptionTest, TheSecondCallDecidesAutoStartAndTheLibraryIsLetGo) {
  const std::string path = TestPlugin("info_autostart");
  const auto d = DescribePlugin(path, nullptr);
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->auto_start);
  // Loaded again from scratch, the library counts calls from zero: the
  // description let it go.
  std::string error;
  PluginLibrary library = PluginLibrary::Open(path, &error);
  ASSERT_TRUE(library.loaded()) << error;
  // The counter is a C function exported by the test library that takes nothing and returns int.
  auto calls = reinterpret_cast<int (*)()>(library.Symbol("TestPluginInfoCalls"));
  ASSERT_NE(calls, nullptr);
  EXPECT_EQ(calls(), 0);
}

TEST(PluginDescriptionTest, WithoutTextsTheFileNameIsTheCaptionAndTheHint) {
  const auto d = DescribePlugin(TestPlugin("info_bare"), nullptr);
  ASSERT_TRUE(d);
  // With no texts at all, caption and hint fall back to the file name without its folder or
  // ".plg", and the shortcut stays zero.
  EXPECT_EQ(d->caption, "info_bare");
  EXPECT_EQ(d->hint, "info_bare");
  EXPECT_EQ(d->short_cut, 0);
}

TEST(PluginDescriptionTest, VersionOneOrLowerIsTaken) {
  // info_version0 reports version 0 and info_full the header's version; both must be accepted.
  EXPECT_TRUE(DescribePlugin(TestPlugin("info_version0"), nullptr));
  EXPECT_TRUE(DescribePlugin(TestPlugin("info_full"), nullptr));
}

TEST(PluginDescriptionTest, BadPluginsAreRefusedWithOneLine) {
  test::TempDir dir;
  const std::string text_file = dir.File("notes.plg");
  test::WriteFileBytes(text_file, "not a library\n");
  const struct {
    std::string path;
    std::string problem;  // how the line starts
  } cases[] = {
      {TestPlugin("info_version2"), "reports interface version 2, the guide takes 1 or lower"},
      {TestPlugin("info_missing"), "has no PluginInfo"},
      {TestPlugin("info_unresolved"), "cannot be loaded: "},
      {text_file, "cannot be loaded: "},
      {dir.File("absent.plg"), "cannot be loaded: "},
  };
  for (const auto& c : cases) {
    std::string problem;
    EXPECT_FALSE(DescribePlugin(c.path, &problem)) << c.path;
    // Only the start is fixed, since the loader's own reason after "cannot be loaded: " varies.
    EXPECT_EQ(problem.substr(0, c.problem.size()), c.problem) << c.path;
    EXPECT_EQ(problem.find('\n'), std::string::npos) << problem;
    // The loader's reason follows, without the path the caller names itself.
    if (c.problem == "cannot be loaded: ") {
      // A load failure must carry a non-empty reason that does not repeat the path.
      EXPECT_GT(problem.size(), c.problem.size()) << problem;
      EXPECT_EQ(problem.find(c.path), std::string::npos) << problem;
    }
  }
}

TEST(PluginDescriptionTest, HintLinesFollowTheirOrder) {
  PluginInfoRecord r;
  r.caption = "Cap";
  // With only a caption the hint is the caption; text2 follows it; a set hint replaces the caption
  // as the first line; text1 comes before text3, then text2.
  EXPECT_EQ(DescriptionOf("/p/x.plg", r).hint, "Cap");
  r.text2 = "2";
  EXPECT_EQ(DescriptionOf("/p/x.plg", r).hint, "Cap\n2");
  r.text3 = "3";
  r.hint = "H";
  EXPECT_EQ(DescriptionOf("/p/x.plg", r).hint, "H\n3\n2");
  r.text1 = "1";
  EXPECT_EQ(DescriptionOf("/p/x.plg", r).hint, "H\n1\n3\n2");
  r.caption.reset();
  // With no caption the file name is used and converted to CP1251; only the final ".plg" is cut,
  // so the inner dot stays.
  EXPECT_EQ(DescriptionOf("/p/Мой.модуль.plg", r).caption, Utf8ToCp1251("Мой.модуль"));
}

// Modifiers print as Ctrl, Alt, Shift whatever the bit order. Keys are upper-case letters, digits,
// F1 to F24 and named keys such as Del and PgDown; a code with no key, a lower-case letter or one
// past F24 gives an empty text.
TEST(PluginDescriptionTest, ShortCutTexts) {
  const struct {
    uint16_t short_cut;
    const char* text;
  } cases[] = {
      {0, ""},
      {'R', "R"},
      {ZLT_SC_CTRL | 'R', "Ctrl+R"},
      {ZLT_SC_SHIFT | ZLT_SC_ALT | ZLT_SC_CTRL | '7', "Ctrl+Alt+Shift+7"},
      {ZLT_SC_ALT | ZLT_KEY_F(1), "Alt+F1"},
      {ZLT_KEY_F(24), "F24"},
      {ZLT_SC_CTRL | ZLT_KEY_DELETE, "Ctrl+Del"},
      {ZLT_KEY_PAGE_DOWN, "PgDown"},
      {ZLT_SC_CTRL, ""},         // a modifier without a key
      {ZLT_SC_CTRL | 'a', ""},   // lower-case letters are not key codes
      {ZLT_SC_CTRL | 0x88, ""},  // past F24
  };
  // std::hex prints the failing code in hexadecimal.
  for (const auto& c : cases) EXPECT_EQ(ShortCutText(c.short_cut), c.text) << std::hex << c.short_cut;
}

}  // namespace
}  // namespace zlt
