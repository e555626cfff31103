// The key table: the sections and their sizes, texts that keep their exact
// bytes, and keys that survive a trip through a language file.
#include "appearance/language_keys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "appearance/ini_file.h"
#include "appearance/language.h"
#include "base/cp1251.h"

namespace zlt::lang {
namespace {

std::string W(const std::string& utf8) { return Utf8ToCp1251(utf8); }

TEST(LanguageKeysTest, ThirteenSectionsInFileOrderWithTheirKeyCounts) {
  const struct {
    const char* name;
    const char* display;
    std::size_t keys;
  } expected[] = {
      {"Constants", "Константы", 61},          {"About", "Диалог \"О программе...\"", 24},
      {"Main", "Главная форма", 72},           {"Setup", "Настройки", 59},
      {"Tips", "Совет дня", 7},                {"Manager", "Менеджер каналов", 31},
      {"InfoCh", "Информация о канале", 5},    {"Delete", "Удаление", 7},
      {"Zone", "Часовые пояса", 4},            {"Enter", "Ввод", 5},
      {"Base", "Создание базы", 4},            {"Print", "Печать программы", 64},
      {"Update", "Обновление", 29},
  };
  ASSERT_EQ(std::size(expected), FileSectionOrder().size());
  std::size_t total = 0;
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const Section section = FileSectionOrder()[i];
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(SectionName(section), expected[i].name);
    EXPECT_EQ(SectionDisplayName(section), W(expected[i].display));
    ASSERT_EQ(SectionTexts(section).size(), expected[i].keys);
    for (TextId id : SectionTexts(section)) EXPECT_EQ(SectionOf(id), section);
    total += expected[i].keys;
  }
  EXPECT_EQ(total, std::size_t(kTextCount));
  // The editor lists the same thirteen, in its own order.
  const auto& editor = EditorSectionOrder();
  EXPECT_EQ(std::set<Section>(editor.begin(), editor.end()).size(), std::size_t(kSectionCount));
  EXPECT_EQ(SectionDisplayName(editor.front()), W("Главная форма"));
  EXPECT_EQ(SectionDisplayName(editor.back()), W("Диалог \"О программе...\""));
}

TEST(LanguageKeysTest, TextsKeepTheirExactCharacters) {
  const struct {
    TextId id;
    const char* utf8;
  } cases[] = {
      {kConstDateFormat, "dd.mm.yyyy"},
      // The now-showing page's empty text begins with a Latin C.
      {kConstNothingNow, "CЕЙЧАС НИЧЕГО НЕ ИДЕТ"},
      {kConstDeleteGroupQuestion, "Вы действительно хотите удалить группу каналов \"%s\"?"},
      {kMainWeek, "неделя"},
      {kSetupOk, "Ok"},
      {kEnterOk, "ОК"},  // Cyrillic, unlike the other dialogs' "OK"
      {kPrintCaption, "Zeltravi VURE - Печать телепрограммы"},
      {kPrintDays, "Понедельник/Вторник/Среда/Четверг/Пятница/Суббота/Воскресенье"},
      {kUpdateLanguage, "По возможности принимать телепрограмму на выбранном языке."},
  };
  for (const auto& c : cases) EXPECT_EQ(BuiltInText(c.id), W(c.utf8)) << c.utf8;
  EXPECT_EQ(BuiltInText(kConstNothingNow)[0], 'C');
}

// Every key must come back from a file as itself: no "=", no line break, no
// blanks at either end (the reader trims them), no "[" or ";" in front
// (a section or comment line). And a text occurs twice in a section only
// where two places share one translation: the service's and the proxy's
// login and password in the settings dialog.
TEST(LanguageKeysTest, EveryKeySurvivesAFileAndOnlyTheSharedOnesRepeat) {
  std::set<std::string> repeated;
  for (Section section : FileSectionOrder()) {
    std::set<std::string> seen;
    for (TextId id : SectionTexts(section)) {
      const std::string& key = BuiltInText(id);
      SCOPED_TRACE(Cp1251ToUtf8(key));
      ASSERT_FALSE(key.empty());
      EXPECT_EQ(key.find_first_of("=\r\n"), std::string::npos);
      EXPECT_NE(key.front(), ' ');
      EXPECT_NE(key.back(), ' ');
      EXPECT_NE(key.front(), '[');
      EXPECT_NE(key.front(), ';');
      if (!seen.insert(UpperCase(key)).second) repeated.insert(std::string(SectionName(section)) + ":" + key);
    }
  }
  EXPECT_EQ(repeated, (std::set<std::string>{W("Setup:Логин:"), W("Setup:Пароль:")}));

  const IniFile file = IniFile::Parse(BuiltInLanguageFile().Text());
  for (Section section : FileSectionOrder()) {
    for (TextId id : SectionTexts(section)) {
      EXPECT_EQ(file.ReadString(SectionName(section), BuiltInText(id), "?"), BuiltInText(id));
    }
  }
}

}  // namespace
}  // namespace zlt::lang
