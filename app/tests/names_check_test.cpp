// Telling a wrong access word by the names it deciphers.
#include "app/names_check.h"

#include <gtest/gtest.h>

#include <string>

#include "app/app_core.h"
#include "base/cp1251.h"
#include "engine/d_database.h"
#include "engine/d_value.h"
#include "engine/schema.h"
#include "engine/tests/test_util.h"
#include "tvdata/tv_settings.h"

namespace zlt {
namespace {

class NamesCheckTest : public ::testing::Test {
 protected:
  // A database of `word` (none: texts kept plain) with a small schema and
  // a root, as a program other than the guide would make it.
  std::string SchemaDatabase(const std::string& name, const std::string& word) {
    const std::string path = dir_.File(name);
    EXPECT_TRUE(d_Database::CreateDatabaseFile(path, 9, 1, word));
    d_Database db;
    EXPECT_TRUE(db.OpenFile(path, word));
    SchemaBuilder b;
    const int note = b.AddClass("tNote");
    b.AddAttribute(note, {.name = "text", .code = 8});
    b.AddAttribute(note, {.name = "written_at", .code = 25});
    b.AddVariable({.name = "lNotes", .code = 19, .root_name = "lNotes"});
    b.Write(db, "Notebook");
    d_String s(&db);
    s.SetValue("заметка");
    s.CreatePersistent();
    EXPECT_TRUE(db.AddRoot("lNotes", s.oid()));
    db.CloseFile(true);
    return path;
  }

  // Opens `path` read-only with `word` as any database and checks its names.
  static bool Decipher(const std::string& path, const std::string& word) {
    d_Database db;
    if (!AppCore::OpenDatabase(db, path, DbAccess::kReadOnly, word)) {
      ADD_FAILURE() << path << " does not open";
      return false;
    }
    return NamesDecipher(db);
  }

  test::TempDir dir_;
};

TEST_F(NamesCheckTest, OnlyTheRightWordDeciphersTheNames) {
  const std::string tv = dir_.File("tv.zlt");
  AppCore::CreateTvFile(tv, false);
  const std::string notes = SchemaDatabase("notes.qdb", "abcdefghi");
  struct Case {
    std::string path, word;
    bool decipher;
  } cases[] = {
      {tv, std::string(kTvAccessWord), true},
      {tv, "wrongword", false},
      {tv, "", false},
      {tv, Utf8ToCp1251("слово"), false},
      {notes, "abcdefghi", true},
      {notes, std::string(kTvAccessWord), false},
      {notes, "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(Decipher(c.path, c.word), c.decipher) << c.path << " with '" << c.word << "'";
}

TEST_F(NamesCheckTest, WhatNoWordEnciphersReadsWithAnyWord) {
  // Plain texts: the word is not used.
  const std::string plain = SchemaDatabase("plain.qdb", "");
  EXPECT_TRUE(Decipher(plain, ""));
  EXPECT_TRUE(Decipher(plain, "anything"));
  // No names at all: nothing tells the word.
  const std::string empty = dir_.File("empty.qdb");
  ASSERT_TRUE(d_Database::CreateDatabaseFile(empty, 9, 1, "abcdefghi"));
  EXPECT_TRUE(Decipher(empty, "abcdefghi"));
  EXPECT_TRUE(Decipher(empty, "wrongword"));
}

TEST_F(NamesCheckTest, ANameIsAnIdentifier) {
  const std::string path = SchemaDatabase("odd.qdb", "");
  {
    d_Database db;
    ASSERT_TRUE(db.OpenFile(path, ""));
    d_String s(&db);
    s.SetValue("x");
    s.CreatePersistent();
    ASSERT_TRUE(db.AddRoot("two words", s.oid()));
    db.CloseFile(true);
  }
  EXPECT_FALSE(Decipher(path, ""));
}

}  // namespace
}  // namespace zlt
