// The language in effect: texts key by key with their fallback, the number,
// the print day list, damaged and foreign files, and the shipped files.
#include "appearance/language.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "appearance/language_list.h"
#include "base/cp1251.h"
#include "engine/tests/test_util.h"

namespace zlt::lang {
namespace {

using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

std::string W(const std::string& utf8) { return Utf8ToCp1251(utf8); }

Language FromText(const std::string& cp1251) {
  IniFile file;
  EXPECT_EQ(ParseLanguageText(cp1251, file), ReadResult::kOk);
  return Language(file);
}

TEST(LanguageTest, TextsComeKeyByKeyFromTheirSectionAndFallBackToTheBuiltIn) {
  const Language language = FromText(W(
      "[Constants]\n"
      "НЕТ=No\n"          // another letter case than the key "Нет"
      "[Main]\n"
      "неделя=week\n"
      "Время:=\n"         // present and empty: stays empty
      "Да=Yes\n"          // a key of Constants in the wrong section
      "[SETUP]\n"
      "логин:=Login:\n"));
  const struct {
    TextId id;
    const char* utf8;
  } cases[] = {
      {kConstNo, "No"},
      {kMainWeek, "week"},
      {kMainTime, ""},
      {kConstYes, "Да"},
      {kMainToday, "Сегодня:"},
      {kSetupLogin, "Login:"},
      {kSetupProxyLogin, "Login:"},  // the same key in the same section
      {kUpdateLogin, "Логин:"},      // the same text in another section
  };
  for (const auto& c : cases) EXPECT_EQ(Cp1251ToUtf8(language.Text(c.id)), c.utf8);
  EXPECT_FALSE(language.built_in());
}

TEST(LanguageTest, NumberIsLangIdAsItStands) {
  const struct {
    const char* info;
    int number;
  } cases[] = {
      {"", kBuiltInNumber},
      {"[Info]\nLangID=1033\n", 1033},
      {"[Info]\nLangID=6049\n", 6049},
      {"[Info]\nLangID=abc\n", kBuiltInNumber},
      {"[info]\nlangid=1058\n", 1058},
  };
  for (const auto& c : cases) EXPECT_EQ(FromText(c.info).number(), c.number) << c.info;
  EXPECT_EQ(Language().number(), kBuiltInNumber);

  EXPECT_EQ(HelpFileNames(6049), (std::array<std::string, 2>{"Zeltravia_VEDE_6049.chm", "Zeltravia_VEDE.chm"}));
  EXPECT_EQ(TipsFileNames(1033), (std::array<std::string, 2>{"zeltravia_1033.tip", "zeltravia.tip"}));
}

TEST(LanguageTest, PrintDayListIsSplitAtSlashes) {
  using Days = std::array<std::string, 7>;
  const struct {
    const char* value;
    Days days;
  } cases[] = {
      {"Mo/Tu/We/Th/Fr/Sa/Su", {"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"}},
      // Past the sixth "/" everything is the seventh name.
      {"1/2/3/4/5/6/7/8", {"1", "2", "3", "4", "5", "6", "7/8"}},
      // Fewer parts: the rest after the last "/" is the seventh.
      {"A/B/C", {"A", "B", "", "", "", "", "C"}},
      {"Week", {"", "", "", "", "", "", "Week"}},
      {"", {"", "", "", "", "", "", ""}},
  };
  for (const auto& c : cases) {
    const std::string file = W("[Print]\nПонедельник/Вторник/Среда/Четверг/Пятница/Суббота/Воскресенье=") + c.value;
    EXPECT_EQ(FromText(file).PrintDayNames(), c.days) << c.value;
  }
  const Days russian = Language().PrintDayNames();
  EXPECT_EQ(russian[0], W("Понедельник"));
  EXPECT_EQ(russian[6], W("Воскресенье"));
}

// Files that are damaged, foreign or too big: the built-in texts, key by
// key or as a whole, never a crash.
TEST(LanguageTest, DamagedAndForeignFilesFallBack) {
  TempDir dir;
  const std::string good = W("[Main]\nнеделя=week\n");
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary += char((i * 7919) % 256);
  const struct {
    const char* name;
    std::string bytes;
    bool translated;  // whether "неделя" comes out as "week"
  } cases[] = {
      {"binary", binary, false},
      {"binary around a good line", binary + "\n" + good + binary, true},
      {"utf8", "[Main]\nнеделя=week\n", true},
      {"utf8 with mark", "\xEF\xBB\xBF[Main]\nнеделя=week\n", true},
      {"utf16", std::string("\xFF\xFE[\0M\0", 6), false},
      {"no sections", W("неделя=week\n"), false},
      {"long line", good + std::string(kMaxLineBytes + 1, 'x') + "\n", false},
      {"long last line", good + std::string(kMaxLineBytes + 1, 'x'), false},
      {"line at the bound", good + std::string(kMaxLineBytes, 'x') + "\n", true},
      {"too big", good + std::string(kMaxFileBytes, '\n'), false},
  };
  for (const auto& c : cases) {
    const std::string path = dir.File("file.zltlang");
    WriteFileBytes(path, c.bytes);
    const Language language = Language::FromFile(path);
    EXPECT_EQ(language.Text(kMainWeek), c.translated ? "week" : W("неделя")) << c.name;
    EXPECT_EQ(language.Text(kMainToday), W("Сегодня:")) << c.name;
  }
  // Not there, or not a file: the built-in language.
  for (const std::string& path : {dir.File("missing.zltlang"), dir.path()}) {
    IniFile file;
    EXPECT_EQ(ReadLanguageFile(path, file), ReadResult::kUnreadable);
    EXPECT_TRUE(Language::FromFile(path).built_in());
  }
  IniFile file;
  WriteFileBytes(dir.File("big.zltlang"), std::string(kMaxFileBytes + 1, ' '));
  EXPECT_EQ(ReadLanguageFile(dir.File("big.zltlang"), file), ReadResult::kRefused);
  EXPECT_TRUE(Language::FromFile(dir.File("big.zltlang")).built_in());
}

// The shipped Russian file is the key table itself, made at build time.
TEST(LanguageTest, ShippedRussianFileIsTheBuiltInTexts) {
  const std::string path = std::string(ZLT_LANGUAGE_DIR) + "/russian.zltlang";
  EXPECT_EQ(ReadFileBytes(path), BuiltInLanguageFile().Text());
  IniFile file;
  ASSERT_EQ(ReadLanguageFile(path, file), ReadResult::kOk);
  EXPECT_EQ(LanguageEntry(file, "russian.zltlang"), W("1049 - Русский=russian.zltlang"));
  const Language language(file);
  for (int i = 0; i < kTextCount; ++i) EXPECT_EQ(language.Text(TextId(i)), BuiltInText(TextId(i)));
}

// The English file holds every key of every section and nothing else, and
// no Russian letter is left in its translations.
TEST(LanguageTest, EnglishFileTranslatesEveryKeyAndOnlyThose) {
  IniFile file;
  ASSERT_EQ(ReadLanguageFile(ZLT_ENGLISH_LANGUAGE, file), ReadResult::kOk);
  EXPECT_EQ(LanguageEntry(file, "english.zltlang"), "1033 - English (Zeltravia VURE team)=english.zltlang");
  std::set<std::string> sections{kInfoSection};
  for (Section section : FileSectionOrder()) {
    const std::string name(SectionName(section));
    sections.insert(name);
    std::set<std::string> table, in_file;
    for (TextId id : SectionTexts(section)) table.insert(UpperCase(BuiltInText(id)));
    for (const std::string& key : file.Keys(name)) in_file.insert(UpperCase(key));
    EXPECT_EQ(in_file, table) << name;
    for (const std::string& key : file.Keys(name)) {
      const std::string value = file.ReadString(name, key, "");
      EXPECT_FALSE(value.empty()) << Cp1251ToUtf8(key);
      for (char c : value) {
        // Windows-1251 puts its Cyrillic letters at 0x80-0xBF (some) and
        // 0xC0-0xFF (all of Russian); a translation is plain ASCII.
        EXPECT_LT(static_cast<unsigned char>(c), 0x80) << Cp1251ToUtf8(key) << " = " << Cp1251ToUtf8(value);
      }
    }
  }
  const auto all = file.Sections();
  EXPECT_EQ(std::set<std::string>(all.begin(), all.end()), sections);
  EXPECT_EQ(Language(file).Text(kConstNo), "No");
}

}  // namespace
}  // namespace zlt::lang
