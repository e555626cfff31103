// What zltdb writes to the terminal is UTF-8: the engine's messages and the
// errors it reports carry CP1251 texts and are converted on the way out.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "app/app_core.h"
#include "base/cp1251.h"
#include "engine/d_list.h"
#include "engine/ext_obj.h"
#include "engine/tests/test_util.h"
#include "tools/zltdb/tests/zltdb_run.h"
#include "tvdata/tv_base.h"
#include "tvdata/tv_settings.h"

namespace zlt {
namespace {

class ZltdbTerminalTest : public ::testing::Test {
 protected:
  // The template in a folder with a Russian name, holding an external
  // reference to a database that does not exist, by a query with a
  // Russian text: every open warns about it through the engine hook.
  std::string TemplateWithUnresolvedReference() {
    const std::string folder = dir_.File("Телепрограмма");
    EXPECT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string path = folder + "/tv.zlt";
    AppCore::CreateTvFile(path, false);
    TTVBase db;
    EXPECT_TRUE(db.OpenFile(path, std::string(kTvAccessWord)));
    d_List exol(&db);
    exol.CreatePersistent();
    TqdbExtObj ref(&db);
    ref.set_reference(Utf8ToCp1251("АРХИВ"), Utf8ToCp1251("SELECT tChanel FROM lChanel WHERE name = 'Панорама'"));
    ref.CreatePersistent();
    exol.Append(ref);
    EXPECT_TRUE(db.AddRoot("__EXOL", exol.oid()));
    db.CloseFile(true);
    return path;
  }

  test::TempDir dir_;
};

TEST_F(ZltdbTerminalTest, EngineMessagesAreUtf8) {
  const std::string path = TemplateWithUnresolvedReference();
  const test::ZltdbRun run = test::RunZltdb({"channels", path});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(IsUtf8(run.err)) << run.err;
  // The caption is the file name as given, the text the engine's.
  EXPECT_NE(run.err.find(path + ": Unresolved external reference"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("WHERE name = 'Панорама'"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("АРХИВ.qdb not found"), std::string::npos) << run.err;
}

TEST_F(ZltdbTerminalTest, ErrorsKeepTheFileNameAsGiven) {
  // The engine's error names the file as zltdb was given it (UTF-8); the
  // conversion leaves it whole.
  const std::string folder = dir_.File("Архив");
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  const std::string path = folder + "/повреждённая.qdb";
  test::WriteFileBytes(path, std::string(32769, '\0'));
  const test::ZltdbRun run = test::RunZltdb({"dump", path});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(IsUtf8(run.err)) << run.err;
  EXPECT_NE(run.err.find(path + ": qdb_Error 84 at (0,0)"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace zlt
