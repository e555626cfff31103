// The language list: which files are listed and how, the built-in entry,
// folders in order, and the choice by the setting "Lang".
#include "appearance/language_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "appearance/language.h"
#include "base/cp1251.h"
#include "engine/tests/test_util.h"

namespace zlt::lang {
namespace {

using test::TempDir;
using test::WriteFileBytes;
using List = std::vector<std::string>;

std::string W(const std::string& utf8) { return Utf8ToCp1251(utf8); }

// Builds an [Info] section with CR LF line ends. The Author line is added only when an author is
// given, and the default Application is the name the list accepts.
std::string Info(const std::string& language, const std::string& id, const std::string& author = "",
                 const std::string& application = "Zeltravia VURE") {
  return "[Info]\r\nApplication=" + application + "\r\nLanguage=" + language + "\r\nLangID=" + id +
         (author.empty() ? "" : "\r\nAuthor=" + author) + "\r\n";
}

class LanguageListTest : public ::testing::Test {
 protected:
  // A "Language" folder below the temporary folder, made on first use.
  std::string Folder(const std::string& sub = "Language") {
    const std::string folder = dir_.File(sub);
    ::mkdir(folder.c_str(), 0700);
    return folder;
  }
  void Put(const std::string& name, const std::string& text, const std::string& sub = "Language") {
    WriteFileBytes(Folder(sub) + "/" + name, text);
  }

  TempDir dir_;
};

TEST_F(LanguageListTest, NoFolderOrNoFileGivesOnlyTheBuiltInEntry) {
  // The built-in entry has the form "<LangID> - <name>=" with an empty file name after "=".
  const List only{W("1049 - Русский=")};
  EXPECT_EQ(FillLanguageList({dir_.File("Language")}), only);
  Folder();
  // A trailing "/" on the folder path gives the same result.
  EXPECT_EQ(FillLanguageList({dir_.File("Language/")}), only);
  EXPECT_EQ(ChooseLanguage(only, ""), 0u);
  EXPECT_EQ(EntryDisplayText(only[0]), W("1049 - Русский"));
  EXPECT_EQ(EntryFileName(only[0]), "");
}

TEST_F(LanguageListTest, OneEnglishFileReplacesTheBuiltInEntryAndIsChosen) {
  Put("english.zltlang", Info("English", "1033", "A=B"));
  const List list = FillLanguageList({Folder()});
  ASSERT_EQ(list, List{"1033 - English (A B)=english.zltlang"});
  // The Russian entry of an earlier run is gone, and nothing begins with 1049.
  EXPECT_EQ(ChooseLanguage(list, W("1049 - Русский=")), 0u);
  EXPECT_EQ(EntryFileName(list[0]), "english.zltlang");
}

TEST_F(LanguageListTest, FilesWithoutTheRightInfoAreLeftOut) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"other program", Info("English", "1033", "", "Zeltravia")},
      {"application in other case", Info("English", "1033", "", "zeltravia vure")},
      {"no language name", Info("", "1033")},
      {"number 0", Info("English", "0")},
      {"negative number", Info("English", "-1033")},
      {"number not a number", Info("English", "english")},
      {"no info", "[Main]\r\n" + W("неделя=week\r\n")},
      {"too big", Info("English", "1033") + std::string(kMaxFileBytes, ';')},
  };
  for (const auto& c : cases) {
    // Each case overwrites the same file name, so the folder holds only one language file at a
    // time.
    Put("lang.zltlang", c.text);
    EXPECT_EQ(FillLanguageList({Folder()}), List{BuiltInLanguageEntry()}) << c.name;
  }
  // Other extensions are not language files; the extension's case does not
  // matter.
  Put("lang.zltlang", Info("English", "1033"));
  Put("notes.txt", Info("French", "1036"));
  Put("old.zltlang.bak", Info("German", "1031"));
  Put("UPPER.ZLTLANG", Info("Ukrainian", "1058"));
  List list = FillLanguageList({Folder()});
  // The list is sorted before comparing, since the order of files within a folder is not fixed.
  std::sort(list.begin(), list.end());
  EXPECT_EQ(list, (List{"1033 - English=lang.zltlang", "1058 - Ukrainian=UPPER.ZLTLANG"}));
}

TEST_F(LanguageListTest, ChoiceByTheSettingAndTransliteratedNumbers) {
  // The built-in language file, saved as a file, is listed as 1049.
  Put("russian.zltlang", BuiltInLanguageFile().Text());
  Put("english.zltlang", Info("English", "1033"));
  Put("translit.zltlang", Info("Russkij", "6049"));
  List list = FillLanguageList({Folder()});
  std::sort(list.begin(), list.end());
  ASSERT_EQ(list, (List{"1033 - English=english.zltlang", W("1049 - Русский=russian.zltlang"),
                        "6049 - Russkij=translit.zltlang"}));
  const struct {
    std::string setting;
    std::size_t chosen;
  } cases[] = {
      {"6049 - Russkij=translit.zltlang", 2},
      {"1033 - English=english.zltlang", 0},
      {"", 1},                                // none yet: the first beginning with 1049
      {"1033 - English=gone.zltlang", 1},     // not identical
      {W("1049 - Русский="), 1},
  };
  // Only an identical setting picks its entry; otherwise the first entry beginning with 1049 is
  // taken, and failing that, entry 0.
  for (const auto& c : cases) EXPECT_EQ(ChooseLanguage(list, c.setting), c.chosen) << c.setting;
  EXPECT_EQ(ChooseLanguage({"1033 - English=e.zltlang", "1058 - Ukrainian=u.zltlang"}, "x"), 0u);
}

TEST_F(LanguageListTest, AnEarlierFolderOverridesAFileOfTheSameName) {
  Put("english.zltlang", Info("English", "1033", "user"), "user");
  Put("english.zltlang", Info("English", "1033", "shipped"), "shipped");
  Put("german.zltlang", Info("Deutsch", "1031"), "shipped");
  // The earlier "user" folder wins for english.zltlang, while german.zltlang from the later folder
  // is still listed.
  List list = FillLanguageList({Folder("user"), Folder("shipped") + "/"});
  std::sort(list.begin(), list.end());
  EXPECT_EQ(list, (List{"1031 - Deutsch=german.zltlang", "1033 - English (user)=english.zltlang"}));
}

}  // namespace
}  // namespace zlt::lang
