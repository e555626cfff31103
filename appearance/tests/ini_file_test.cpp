// IniFile: lookups without regard to case, the file's order and foreign
// lines kept, where new keys and sections go, numbers, and loading and
// saving without ever losing the old file.
#include "appearance/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/cp1251.h"
#include "engine/tests/test_util.h"

namespace zlt::test {
namespace {

// Source literals are UTF-8; the file holds Windows-1251.
std::string W(const std::string& utf8) { return Utf8ToCp1251(utf8); }

// `text` with every LF turned into CR LF, as Text() ends its lines.
std::string CrLf(const std::string& text) {
  // The expected output of Text() is built from an LF literal by adding CR before every LF.
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Only the permission bits are kept (07777 drops the file type); a failed stat gives 0.
mode_t ModeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(IniFileTest, NamesMatchWithoutRegardToLatinAndCyrillicCase) {
  // Names and values are trimmed, and a section line may carry a ";" comment after its "]", so " [
  // Main ] ; the window" names the section "Main".
  const IniFile ini = IniFile::Parse(W(
      "[Настройки]\n"
      "Ёлка=зелёная\n"
      "  Шрифт  =  Arial  \n"
      " [ Main ] ; the window\n"
      "Width=737\n"));
  struct Case {
    const char* section;
    const char* key;
    const char* value;  // nullptr: not found
  } cases[] = {
      {"Настройки", "Ёлка", "зелёная"},
      {"НАСТРОЙКИ", "ёЛКА", "зелёная"},
      {"настройки", "ШРИФТ", "Arial"},
      {" настройки ", "шрифт", "Arial"},
      {"MAIN", "width", "737"},
      {"main", "WIDTH", "737"},
      {"Main", "Шрифт", nullptr},
      {"Настройка", "Ёлка", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + " / " + c.key);
    // Ё and ё lie outside the main run of Cyrillic letters in Windows-1251, yet they still match
    // each other.
    EXPECT_EQ(ini.ValueExists(W(c.section), W(c.key)), c.value != nullptr);
    EXPECT_EQ(ini.ReadString(W(c.section), W(c.key), "?"), W(c.value ? c.value : "?"));
  }
  EXPECT_TRUE(ini.SectionExists(W("НАСТРОЙКИ")));
  // Sections and Keys keep the spelling and order of the file, not the case used in the query.
  EXPECT_EQ(ini.Sections(), (std::vector<std::string>{W("Настройки"), "Main"}));
  EXPECT_EQ(ini.Keys(W("настройки")), (std::vector<std::string>{W("Ёлка"), W("Шрифт")}));

  IniFile edited = ini;
  // The write keeps the file's own spelling of the names. Text() writes every line in its
  // normalised form, so "  Шрифт  =  Arial  " becomes "Шрифт=Arial" and the comment after "[Main]"
  // is dropped.
  edited.WriteString(W("НАСТРОЙКИ"), W("ЁЛКА"), W("синяя"));
  EXPECT_EQ(edited.Text(), CrLf(W("[Настройки]\nЁлка=синяя\nШрифт=Arial\n[Main]\nWidth=737\n")));
}

TEST(IniFileTest, RoundTripKeepsOrderAndEveryOtherLine) {
  // The text is already in normalised form, with comments, a key before any section, a line
  // without "=", and a line with an empty key, so Text() must give it back line for line.
  const std::string text =
      "; written by hand\n"
      "loose=before any section\n"
      "\n"
      "[Main]\n"
      "Zeta=1\n"
      "; the alphabet does not matter\n"
      "Alpha=2\n"
      "a line without an equals sign\n"
      "=no key\n"
      "Empty=\n"
      "\n"
      "[Print]\n"
      "Font=MS Sans Serif\n"
      "Url=http://x/?a=b\n";
  const IniFile ini = IniFile::Parse(text);
  EXPECT_EQ(ini.Text(), CrLf(text));
  // Parsing the output of Text() again gives the same text, so the form is stable after one round.
  EXPECT_EQ(IniFile::Parse(ini.Text()).Text(), CrLf(text));
  // Neither the loose key before the first section, nor the line without "=", nor "=no key" counts
  // as a key of Main.
  EXPECT_EQ(ini.Keys("Main"), (std::vector<std::string>{"Zeta", "Alpha", "Empty"}));
  EXPECT_FALSE(ini.ValueExists("Main", ""));
  EXPECT_EQ(ini.ReadString("Main", "Empty", "def"), "");  // present but empty is not missing
  // Only the first "=" splits the line, so the value keeps "a=b".
  EXPECT_EQ(ini.ReadString("Print", "Url", ""), "http://x/?a=b");
  EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"Main", "Print"}));
}

TEST(IniFileTest, CrLfAndLfReadAlike) {
  const std::string lf = "[A]\nk=v\n; c\n[B]\nx= 1 \n";
  // LF, CR LF and a mixed text with no final line break all parse alike, and " 1 " is trimmed to
  // "1".
  for (const std::string& text : {lf, CrLf(lf), std::string("[A]\r\nk=v\n; c\r\n[B]\nx= 1 ")}) {
    const IniFile ini = IniFile::Parse(text);
    EXPECT_EQ(ini.ReadString("A", "k", ""), "v");
    EXPECT_EQ(ini.ReadString("B", "x", ""), "1");
    EXPECT_EQ(ini.Text(), "[A]\r\nk=v\r\n; c\r\n[B]\r\nx=1\r\n");
  }
}

TEST(IniFileTest, TheFirstOfDuplicatesCountsAndTheOthersStay) {
  IniFile ini = IniFile::Parse(
      "[A]\n"
      "k=1\n"
      "K=2\n"
      "[B]\n"
      "x=1\n"
      "[a]\n"
      "k=3\n"
      "m=4\n");
  // Reads use the first matching key in the first matching section: "K=2" and the whole later
  // section "[a]" are ignored.
  EXPECT_EQ(ini.ReadInteger("A", "k", 0), 1);
  EXPECT_FALSE(ini.ValueExists("A", "m"));
  EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(ini.Keys("A"), (std::vector<std::string>{"k"}));

  ini.WriteInteger("a", "K", 9);
  // "m" is missing from the first "A" section, so it is added after that section's last key, even
  // though "[a]" further down has an "m".
  ini.WriteInteger("A", "m", 5);
  EXPECT_EQ(ini.Text(), CrLf("[A]\nk=9\nK=2\nm=5\n[B]\nx=1\n[a]\nk=3\nm=4\n"));
}

TEST(IniFileTest, NewKeysGoAfterTheSectionsLastKeyAndNewSectionsAtTheEnd) {
  IniFile ini = IniFile::Parse(
      "top=kept\n"
      "[A]\n"
      "k=1\n"
      "; closing note of A\n"
      "\n"
      "[Empty]\n"
      "; nothing yet\n"
      "[B]\n"
      "x=1\n");
  // A new key goes straight after the last key line of its section, before the trailing comment
  // and blank line. In a section with no keys it goes straight after the header, so "First" comes
  // before "; nothing yet".
  ini.WriteString("a", "New", "2");
  ini.WriteBool("Empty", "First", true);
  ini.WriteBool("Empty", "Second", false);
  // A section that does not exist is added at the end, followed by its keys.
  ini.WriteInteger("C", "n", -5);
  ini.WriteString("C", "Broken", "one\r\ntwo");  // the break would end the line
  ini.WriteString("top", "x", "y");              // "top" is no section
  EXPECT_EQ(ini.Text(), CrLf(
                            "top=kept\n"
                            "[A]\n"
                            "k=1\n"
                            "New=2\n"
                            "; closing note of A\n"
                            "\n"
                            "[Empty]\n"
                            "First=1\n"
                            "Second=0\n"
                            "; nothing yet\n"
                            "[B]\n"
                            "x=1\n"
                            "[C]\n"
                            "n=-5\n"
                            "Broken=one\n"
                            "[top]\n"
                            "x=y\n"));
  // Only the part before the line break is stored, so only that reads back.
  EXPECT_EQ(ini.ReadString("C", "Broken", ""), "one");
}

TEST(IniFileTest, EraseSectionAndDeleteKey) {
  IniFile ini = IniFile::Parse(
      "[A]\n"
      "k=1\n"
      "j=2\n"
      "k=3\n"
      "[B]\n"
      "k=1\n"
      "; about B\n"
      "[PrintOld]\n"
      "Col=3\n"
      "[b]\n"
      "k=2\n");
  // Every "k" line of the first "A" section is removed (both k=1 and k=3), while a missing key or
  // section changes nothing.
  ini.DeleteKey("a", "K");
  ini.DeleteKey("A", "missing");
  ini.DeleteKey("Missing", "k");
  // Unlike reads and writes, erasing takes every section that matches, so "[b]" goes too, and so
  // do the comment lines inside "[B]".
  ini.EraseSection("B");
  EXPECT_EQ(ini.Text(), CrLf("[A]\nj=2\n[PrintOld]\nCol=3\n"));
  EXPECT_FALSE(ini.ValueExists("A", "k"));
  EXPECT_FALSE(ini.SectionExists("b"));
}

// An optional sign, decimal digits and surrounding spaces or tabs are accepted. Anything else, or
// a value outside 32-bit int (for example 2147483648, which is one above the largest), gives the
// default.
TEST(IniFileTest, ReadIntegerTakesWholeDecimalIntsOnly) {
  struct Case {
    const char* value;
    int expected;  // 42: the default
  } cases[] = {
      {"12", 12},
      {"0", 0},
      {" -7 ", -7},
      {"+5", 5},
      {"\t8\t", 8},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", 42},
      {"99999999999", 42},
      {"-99999999999", 42},
      {"", 42},
      {"   ", 42},
      {"12abc", 42},
      {"abc", 42},
      {"0x10", 42},
      {"1.5", 42},
      {"1 2", 42},
      {"-", 42},
      {"+", 42},
      {"--1", 42},
      {"+-1", 42},
      {"- 1", 42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.value + "\"");
    IniFile ini;
    ini.WriteString("S", "k", c.value);
    EXPECT_EQ(ini.ReadInteger("S", "k", 42), c.expected);
  }
  // An empty IniFile gives the default.
  EXPECT_EQ(IniFile().ReadInteger("S", "k", 42), 42);
}

TEST(IniFileTest, ReadBoolIsANonZeroInteger) {
  struct Case {
    const char* value;
    int expected;  // -1: the default
  } cases[] = {
      {"0", 0},  {"1", 1},      {"-1", 1},    {"2", 1},    {" 0 ", 0}, {"+0", 0},
      {"", -1},  {"true", -1},  {"yes", -1},  {"1x", -1},  {"99999999999", -1},
  };
  for (const Case& c : cases) {
    for (const bool def : {false, true}) {
      SCOPED_TRACE(std::string("\"") + c.value + "\" default " + (def ? "true" : "false"));
      IniFile ini;
      ini.WriteString("S", "k", c.value);
      // The rules of ReadInteger apply: any non-zero number is true, zero is false, and text that
      // is not a number, such as "true", gives the default.
      EXPECT_EQ(ini.ReadBool("S", "k", def), c.expected < 0 ? def : c.expected == 1);
    }
  }
}

TEST(IniFileTest, LoadReadsARegularFileAndNothingElse) {
  TempDir dir;
  const std::string file = dir.File("Zeltravia.ini");
  WriteFileBytes(file, "[Main]\r\nWidth=800\r\n");
  IniFile ini;
  ASSERT_TRUE(ini.Load(file));
  EXPECT_EQ(ini.ReadInteger("Main", "Width", 0), 800);

  WriteFileBytes(dir.File("locked.ini"), "[Main]\r\nWidth=900\r\n");
  // Mode 0 makes the file unreadable for anyone but root.
  ASSERT_EQ(::chmod(dir.File("locked.ini").c_str(), 0), 0);
  ASSERT_EQ(::mkdir(dir.File("folder").c_str(), 0755), 0);
  std::vector<std::string> refused = {dir.File("missing.ini"), dir.File("folder")};
  if (::geteuid() != 0) refused.push_back(dir.File("locked.ini"));  // root reads it all the same
  for (const std::string& path : refused) {
    SCOPED_TRACE(path);
    // The good file is loaded again before each refusal, to show that a failed Load clears what
    // was loaded before.
    ASSERT_TRUE(ini.Load(file));
    EXPECT_FALSE(ini.Load(path));
    EXPECT_EQ(ini.Text(), "");
    EXPECT_FALSE(ini.SectionExists("Main"));
  }
}

TEST(IniFileTest, SaveWritesTheTextAndLoadReadsItBack) {
  TempDir dir;
  const std::string file = dir.File("Zeltravia.ini");
  IniFile ini = IniFile::Parse(W("; кириллица\n[Setup]\nSkin=Стандартный\n"));
  ini.WriteInteger("Main", "Width", 737);
  ASSERT_TRUE(ini.Save(file));
  EXPECT_EQ(ReadFileBytes(file), ini.Text());
  EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"Zeltravia.ini"});
  // umask can only be read by setting it, so the old mask is put back at once.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(ModeOf(file), 0644 & ~mask);

  IniFile back;
  ASSERT_TRUE(back.Load(file));
  EXPECT_EQ(back.Text(), ini.Text());
  EXPECT_EQ(back.ReadString("setup", "skin", ""), W("Стандартный"));
}

// A read-only file is still replaced; the owner's write bit is added (0444 becomes 0644, 0400
// becomes 0600) and the other bits are kept.
TEST(IniFileTest, SaveReplacesAReadOnlyFileKeepingItsPermissionsWritable) {
  TempDir dir;
  struct Case {
    mode_t before, after;
  } cases[] = {{0444, 0644}, {0400, 0600}, {0600, 0600}, {0640, 0640}};
  const std::string file = dir.File("Zeltravia.ini");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    WriteFileBytes(file, "[Main]\r\nWidth=1\r\n");
    ASSERT_EQ(::chmod(file.c_str(), c.before), 0);
    IniFile ini = IniFile::Parse("[Main]\nWidth=2\n");
    ASSERT_TRUE(ini.Save(file));
    EXPECT_EQ(ReadFileBytes(file), "[Main]\r\nWidth=2\r\n");
    EXPECT_EQ(ModeOf(file), c.after);
    // Only the saved file is left in the folder, so no temporary file stays behind.
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"Zeltravia.ini"});
  }
}

TEST(IniFileTest, AFailedSaveLeavesTheOldFileAndNoTemporaryFile) {
  TempDir dir;
  const std::string old_text = "[Main]\r\nWidth=1\r\n; old\r\n";
  const IniFile ini = IniFile::Parse("[Main]\nWidth=2\n");

  // The path is a folder: it stays an empty folder.
  ASSERT_EQ(::mkdir(dir.File("folder.ini").c_str(), 0755), 0);
  EXPECT_FALSE(ini.Save(dir.File("folder.ini")));
  // The folder is not replaced and nothing is created inside it.
  EXPECT_EQ(FolderEntries(dir.File("folder.ini")), std::vector<std::string>{});
  // The folder does not exist.
  EXPECT_FALSE(ini.Save(dir.File("missing/Zeltravia.ini")));
  // FolderEntries marks a folder with a trailing "/"; the failed save created nothing else.
  EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"folder.ini/"});

  // The folder is not writable (root writes it all the same).
  if (::geteuid() == 0) return;
  const std::string locked = dir.File("locked");
  ASSERT_EQ(::mkdir(locked.c_str(), 0755), 0);
  const std::string file = locked + "/Zeltravia.ini";
  WriteFileBytes(file, old_text);
  // The folder becomes read-only while the file itself stays writable, so Save fails without
  // rewriting the old file in place.
  ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
  EXPECT_FALSE(ini.Save(file));
  EXPECT_EQ(ReadFileBytes(file), old_text);
  EXPECT_EQ(FolderEntries(locked), std::vector<std::string>{"Zeltravia.ini"});
  // Write access is restored so that TempDir can remove the folder.
  ASSERT_EQ(::chmod(locked.c_str(), 0755), 0);
}

}  // namespace
}  // namespace zlt::test
