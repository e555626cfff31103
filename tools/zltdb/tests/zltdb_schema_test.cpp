// zltdb schema and roots on a database that carries a schema.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/d_database.h"
#include "engine/d_value.h"
#include "engine/schema.h"
#include "engine/tests/test_util.h"

namespace zlt {
namespace {

std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

TEST(ZltdbSchemaTest, PrintsClassesAttributesAndRoots) {
  const char* bin = std::getenv("ZLT_TEST_BIN_DIR");
  ASSERT_NE(bin, nullptr);
  test::TempDir dir;
  std::string file = dir.File("tv.qdb");
  ASSERT_TRUE(d_Database::CreateDatabaseFile(file, 9, 1, "abcdefghi"));
  {
    d_Database db;
    ASSERT_TRUE(db.OpenFile(file, "abcdefghi"));
    SchemaBuilder b;
    int chanel = b.AddClass("tChanel");
    int per = b.AddClass("tPer");
    b.AddAttribute(chanel, {.name = "name", .code = 8});
    b.AddAttribute(chanel, {.name = "List", .code = 19, .relation_class = per, .inverse = "chanel"});
    b.AddAttribute(per, {.name = "dBegin", .code = 25});
    b.AddAttribute(per, {.name = "chanel", .code = 21, .relation_class = chanel, .inverse = "List"});
    b.AddVariable({.name = "lChanel", .code = 19, .root_name = "lChanel"});
    b.Write(db, "tv");
    d_String s(&db);
    s.SetValue("Первый канал");
    s.CreatePersistent();
    ASSERT_TRUE(db.AddRoot("lChanel", s.oid()));
    db.CloseFile(true);
  }
  std::string zltdb = std::string(bin) + "/zltdb";
  std::string schema = RunCommand(zltdb + " schema " + file + " --word abcdefghi");
  EXPECT_NE(schema.find("project tv"), std::string::npos) << schema;
  EXPECT_NE(schema.find("class 1 tChanel  (record 8 bytes)"), std::string::npos) << schema;
  EXPECT_NE(schema.find("class 2 tPer  (record 12 bytes)"), std::string::npos) << schema;
  EXPECT_NE(schema.find("dBegin               code 25 offset 1    width 8"), std::string::npos) << schema;
  EXPECT_NE(schema.find("<-> tPer.chanel"), std::string::npos) << schema;
  EXPECT_NE(schema.find("root lChanel (variable lChanel, code 19)"), std::string::npos) << schema;
  std::string roots = RunCommand(zltdb + " roots " + file + " --word abcdefghi");
  EXPECT_NE(roots.find("lChanel"), std::string::npos) << roots;
  EXPECT_NE(roots.find("type 21 (d_String)"), std::string::npos) << roots;
  EXPECT_FALSE(test::FileExists(file + ".und"));
}

}  // namespace
}  // namespace zlt
