// zltdb schema and roots on a database of another program that carries a
// schema: shown in its own word, refused in any other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/d_database.h"
#include "engine/d_value.h"
#include "engine/schema.h"
#include "engine/tests/test_util.h"
#include "tools/zltdb/tests/zltdb_run.h"

namespace zlt {
namespace {

// A database of `word` (none: texts kept plain) with two related classes
// and a root.
void WriteSchemaDatabase(const std::string& file, const std::string& word) {
  // Creates the file in `word`. A failing ASSERT_* returns only from this helper, and the calling
  // test goes on.
  ASSERT_TRUE(d_Database::CreateDatabaseFile(file, 9, 1, word));
  d_Database db;
  ASSERT_TRUE(db.OpenFile(file, word));
  SchemaBuilder b;
  int chanel = b.AddClass("tChanel");
  int per = b.AddClass("tPer");
  b.AddAttribute(chanel, {.name = "name", .code = 8});
  // List and chanel name each other as inverses, the relation between the two classes that the
  // schema output shows as "<-> tPer.chanel".
  b.AddAttribute(chanel, {.name = "List", .code = 19, .relation_class = per, .inverse = "chanel"});
  b.AddAttribute(per, {.name = "dBegin", .code = 25});
  b.AddAttribute(per, {.name = "chanel", .code = 21, .relation_class = chanel, .inverse = "List"});
  b.AddVariable({.name = "lChanel", .code = 19, .root_name = "lChanel"});
  b.Write(db, "tv");
  d_String s(&db);
  s.SetValue("Первый канал");
  s.CreatePersistent();
  // The root lChanel refers to the single d_String, which is why the roots run expects "type 21
  // (d_String)".
  ASSERT_TRUE(db.AddRoot("lChanel", s.oid()));
  db.CloseFile(true);
}

TEST(ZltdbSchemaTest, PrintsClassesAttributesAndRoots) {
  test::TempDir dir;
  std::string file = dir.File("tv.qdb");
  // The file's own word, so the names decipher and both commands succeed.
  WriteSchemaDatabase(file, "abcdefghi");
  const test::ZltdbRun schema_run = test::RunZltdb({"schema", file, "--word", "abcdefghi"});
  const std::string& schema = schema_run.out;
  EXPECT_EQ(schema_run.status, 0) << schema_run.err;
  EXPECT_NE(schema.find("project tv"), std::string::npos) << schema;
  // The exact strings, including the double spaces and column padding, must match zltdb's schema
  // output.
  EXPECT_NE(schema.find("class 1 tChanel  (record 8 bytes)"), std::string::npos) << schema;
  EXPECT_NE(schema.find("class 2 tPer  (record 12 bytes)"), std::string::npos) << schema;
  EXPECT_NE(schema.find("dBegin               code 25 offset 1    width 8"), std::string::npos) << schema;
  EXPECT_NE(schema.find("<-> tPer.chanel"), std::string::npos) << schema;
  EXPECT_NE(schema.find("root lChanel (variable lChanel, code 19)"), std::string::npos) << schema;
  const test::ZltdbRun roots = test::RunZltdb({"roots", file, "--word", "abcdefghi"});
  EXPECT_EQ(roots.status, 0) << roots.err;
  EXPECT_NE(roots.out.find("lChanel"), std::string::npos) << roots.out;
  EXPECT_NE(roots.out.find("type 21 (d_String)"), std::string::npos) << roots.out;
  // The two commands only read, and no ".und" file is left beside the database.
  EXPECT_FALSE(test::FileExists(file + ".und"));
}

TEST(ZltdbSchemaTest, AnotherWordIsRefused) {
  test::TempDir dir;
  std::string file = dir.File("tv.qdb");
  // Each of these must be refused: no word (the guide's is used), a Cyrillic word, the right word
  // in capitals, and a wrong word passed to sql.
  WriteSchemaDatabase(file, "abcdefghi");
  // Without --word the guide's word is tried, which is not this file's.
  const std::vector<std::vector<std::string>> runs = {
      {"schema", file},         {"roots", file},         {"schema", file, "--word", "слово"},
      {"roots", file, "--word", "ABCDEFGHI"}, {"sql", file, "select tChanel from lChanel", "--word", "wrongword"},
  };
  for (const auto& args : runs) {
    const test::ZltdbRun run = test::RunZltdb(args);
    // Refusals exit 1 and print nothing on stdout; args.back() names the failing case.
    EXPECT_EQ(run.status, 1) << args[0] << " " << args.back() << ": " << run.out;
    EXPECT_EQ(run.out, "") << args[0] << " " << args.back();
    EXPECT_NE(run.err.find(file + ": the names do not decipher: wrong access word?"), std::string::npos)
        << args[0] << " " << args.back() << ": " << run.err;
  }
}

TEST(ZltdbSchemaTest, PlainTextsReadWithoutAWord) {
  test::TempDir dir;
  std::string file = dir.File("plain.qdb");
  // An empty word keeps the texts plain.
  WriteSchemaDatabase(file, "");
  // No --word, so the guide's word is used. The plain names still read as names, so the open is
  // not refused.
  const test::ZltdbRun run = test::RunZltdb({"schema", file});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("class 1 tChanel  (record 8 bytes)"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace zlt
