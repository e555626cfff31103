#include "shell/logic/language_in_effect.h"

#include <gtest/gtest.h>

#include "base/cp1251.h"

namespace zlt {
namespace {

std::string W(const char* utf8) { return Utf8ToCp1251(utf8); }

// A language from a file's text (UTF-8 here, Windows-1251 in the file).
lang::Language LanguageOf(const char* utf8) {
  IniFile file;
  EXPECT_EQ(lang::ParseLanguageText(W(utf8), file), lang::ReadResult::kOk);
  return lang::Language(file);
}

class LanguageInEffectTest : public ::testing::Test {
 protected:
  void TearDown() override { SetLanguageInEffect(lang::Language()); }
};

// Messages of the lower layers come out in the language in effect; short
// texts of the section and anything that is not one of its messages stay.
TEST_F(LanguageInEffectTest, MessagesOfLowerLayersAreTranslated) {
  const std::string bad_file = lang::BuiltInText(lang::kConstBadUpdateFile);
  const std::string transfer = lang::BuiltInText(lang::kConstDownloadError);
  SetLanguageInEffect(LanguageOf(
      "[Info]\nApplication=Zeltravia VURE\nLanguage=English\nLangID=1033\n"
      "[Constants]\n"
      "Неверный формат данных в выбранном файле с телепрограммой.=Bad update file.\n"
      "ошибка при скачивании данных.=Download error.\n"
      "Нет=No\n"));
  const struct {
    std::string message, expected;
  } cases[] = {
      {bad_file, "Bad update file."},
      // a message with a detail after it, as the proxy's error has
      {transfer + "\r407: Proxy", "Download error.\r407: Proxy"},
      {transfer + " " + transfer, "Download error. Download error."},
      // a short text of the section is a word, not a message
      {W("Нет соединения"), W("Нет соединения")},
      // a message the file lacks, and the server's own words, stay
      {lang::BuiltInText(lang::kConstBadAnswer), lang::BuiltInText(lang::kConstBadAnswer)},
      {W("Неверный логин"), W("Неверный логин")},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TranslateMessage(c.message), c.expected) << Cp1251ToUtf8(c.message);
  EXPECT_EQ(LangText(lang::kConstNo), "No");

  SetLanguageInEffect(lang::Language());
  EXPECT_EQ(TranslateMessage(bad_file), bad_file);
  EXPECT_EQ(LangText(lang::kConstNo), W("Нет"));
}

}  // namespace
}  // namespace zlt
