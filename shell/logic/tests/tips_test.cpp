// Where the tips come from and the tip number's wrap-around.
#include "shell/logic/tips.h"

#include <gtest/gtest.h>

#include "base/cp1251.h"
#include "engine/tests/test_util.h"

namespace zlt::test {
namespace {

class TipsTest : public ::testing::Test {
 protected:
  void Write(const std::string& name, const std::string& text) { WriteFileBytes(dir_.File(name), text); }
  std::vector<std::string> Load(int language = kDefaultLanguage) { return LoadTips(dir_.path(), language); }

  TempDir dir_;
};

TEST_F(TipsTest, NoFileGivesTheBuiltInTips) {
  const std::vector<std::string> tips = Load();
  ASSERT_EQ(tips.size(), 2u);
  EXPECT_EQ(tips, BuiltInTips());
  EXPECT_EQ(Cp1251ToUtf8(tips[0]).rfind("пользуясь ТВ программой", 0), 0u);
  EXPECT_EQ(Cp1251ToUtf8(tips[1]).rfind("в программе существует файл справки", 0), 0u);
}

TEST_F(TipsTest, OneTipPerLineBlankLinesSkipped) {
  Write("zeltravia.tip", Utf8ToCp1251("первый <b>совет</b>\r\n\r\n  \nвторой\nтретий"));
  const std::vector<std::string> tips = Load();
  ASSERT_EQ(tips.size(), 3u);
  EXPECT_EQ(Cp1251ToUtf8(tips[0]), "первый <b>совет</b>");
  EXPECT_EQ(Cp1251ToUtf8(tips[1]), "второй");
  EXPECT_EQ(Cp1251ToUtf8(tips[2]), "третий");
}

TEST_F(TipsTest, TheLanguagesFileComesFirst) {
  Write("zeltravia.tip", "general\n");
  Write("zeltravia_1033.tip", "english one\nenglish two\n");
  EXPECT_EQ(Load(1033), (std::vector<std::string>{"english one", "english two"}));
  EXPECT_EQ(Load(1049), std::vector<std::string>{"general"});
  // A language file without tips is not topped up from the general file.
  Write("zeltravia_1058.tip", "\r\n");
  EXPECT_EQ(Load(1058), BuiltInTips());
}

TEST_F(TipsTest, NumbersWrapBothWays) {
  struct Case {
    int count, current;
    int next, previous;
  } cases[] = {
      {3, 0, 1, 3},  // nothing shown yet
      {3, 1, 2, 3},
      {3, 2, 3, 1},
      {3, 3, 1, 2},
      {3, 7, 1, 2},  // left from a longer file: the last
      {1, 1, 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TipCycle(c.count, c.current).Next(), c.next) << c.count << " " << c.current;
    EXPECT_EQ(TipCycle(c.count, c.current).Previous(), c.previous) << c.count << " " << c.current;
  }
}

TEST_F(TipsTest, EachOpeningShowsTheTipAfterTheLast) {
  // An opening presses "next" once and keeps the number for the next one.
  int saved = 0;
  std::vector<int> shown;
  for (int opening = 0; opening < 3; ++opening) {
    TipCycle cycle(static_cast<int>(Load().size()), saved);
    shown.push_back(cycle.Next());
    saved = cycle.current();
  }
  EXPECT_EQ(shown, (std::vector<int>{1, 2, 1}));
}

}  // namespace
}  // namespace zlt::test
