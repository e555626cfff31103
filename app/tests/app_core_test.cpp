// The application core: opening the guide's database (existing, made from
// the template, read-only or writable), what it installs for the process
// (hook, external-reference runner, clock), closing with and without save.
#include "app/app_core.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/cp1251.h"
#include "engine/d_database.h"
#include "engine/d_list.h"
#include "engine/engine_hook.h"
#include "engine/ext_obj.h"
#include "engine/qdb_errors.h"
#include "engine/tests/test_util.h"
#include "query/oql_query.h"
#include "query/v_collection.h"
#include "tvdata/tv_base.h"
#include "tvdata/tv_classes.h"
#include "tvdata/tv_template.h"

namespace zlt {
namespace {

struct CaptureHook : EngineHook {
  std::vector<std::string> texts;
  void ShowMessage(const std::string&, const std::string& text, EngineMessageKind) override { texts.push_back(text); }
};

class AppCoreTest : public ::testing::Test {
 protected:
  // A copy of the template at `name` in the test's folder.
  std::string Template(const std::string& name) {
    const std::string path = dir_.File(name);
    AppCore::CreateTvFile(path, false);
    return path;
  }

  // The channel names of a TV database, read straight through TTVBase.
  static std::vector<std::string> ChannelNames(TTVBase& db) {
    std::vector<std::string> names;
    for (Oid oid : db.lChanel().ElementOids()) names.push_back(LoadTvObject<tChanel>(db, oid)->name);
    return names;
  }

  // Appends a group named `name` to an open writable TV database.
  static void AddGroup(TTVBase& db, const std::string& name) {
    tGroup g(&db);
    g.name = name;
    g.CreatePersistent();
    db.lGroup().Append(g);
  }

  static std::vector<std::string> GroupNames(TTVBase& db) {
    std::vector<std::string> names;
    for (Oid oid : db.lGroup().ElementOids()) names.push_back(LoadTvObject<tGroup>(db, oid)->name);
    return names;
  }

  test::TempDir dir_;
};

TEST_F(AppCoreTest, OpensAnExistingTvDatabase) {
  const std::string path = Template("tv.zlt");
  std::vector<std::string> expected;
  {
    TTVBase direct;
    ASSERT_TRUE(direct.OpenFile(path, std::string(kTvAccessWord)));
    expected = ChannelNames(direct);
  }
  ASSERT_FALSE(expected.empty());
  for (DbAccess access : {DbAccess::kReadOnly, DbAccess::kWritable}) {
    AppCore core;
    ASSERT_TRUE(core.OpenTv(path, access));
    EXPECT_TRUE(core.IsTv());
    EXPECT_EQ(core.writable(), access == DbAccess::kWritable);
    EXPECT_EQ(&core.db(), static_cast<d_Database*>(&core.tv()));
    EXPECT_EQ(ChannelNames(core.tv()), expected);
    EXPECT_EQ(core.db().ReadOnlyMode(), access == DbAccess::kReadOnly);
  }
}

TEST_F(AppCoreTest, RefusedOpensLeaveNothingOpen) {
  AppCore core;
  EXPECT_FALSE(core.OpenTv(dir_.File("missing.zlt")));
  EXPECT_FALSE(core.IsOpen());
  EXPECT_FALSE(core.open_error().empty());
  EXPECT_THROW(core.db(), std::logic_error);

  // Another schema: error 81 from OpenTv, a plain open from OpenTvOrAny.
  const std::string plain = dir_.File("plain.qdb");
  ASSERT_TRUE(d_Database::CreateDatabaseFile(plain, 9, 1, "word"));
  try {
    core.OpenTv(plain, DbAccess::kWritable, "word");
    ADD_FAILURE() << "no error";
  } catch (const qdb_Error& e) {
    EXPECT_EQ(e.number(), 81);
  }
  EXPECT_FALSE(core.IsOpen());
  ASSERT_TRUE(core.OpenTvOrAny(plain, DbAccess::kReadOnly, "word"));
  EXPECT_TRUE(core.IsOpen());
  EXPECT_FALSE(core.IsTv());
  EXPECT_THROW(core.tv(), std::logic_error);
  // And a TV database stays one.
  ASSERT_TRUE(core.OpenTvOrAny(Template("tv.zlt"), DbAccess::kReadOnly, std::string(kTvAccessWord)));
  EXPECT_TRUE(core.IsTv());
}

TEST_F(AppCoreTest, CreatesAMissingDatabaseFromTheTemplate) {
  const std::string path = dir_.File("new.zlt");
  {
    AppCore core;
    ASSERT_TRUE(core.OpenOrCreateTv(path, DbAccess::kReadOnly));
    EXPECT_TRUE(core.IsTv());
  }
  EXPECT_EQ(test::ReadFileBytes(path), std::string(TvTemplateImage()));

  // An existing file is opened as it is, never replaced.
  {
    AppCore core;
    ASSERT_TRUE(core.OpenOrCreateTv(path));
    AddGroup(core.tv(), "mine");
    core.Close();
  }
  AppCore core;
  ASSERT_TRUE(core.OpenOrCreateTv(path));
  EXPECT_EQ(GroupNames(core.tv()).back(), "mine");
  EXPECT_THROW(AppCore::CreateTvFile(path, false), std::runtime_error);
}

TEST_F(AppCoreTest, ReadOnlyRefusesWritesAndLeavesTheFileAlone) {
  const std::string path = Template("tv.zlt");
  const std::string before = test::ReadFileBytes(path);
  {
    AppCore core;
    ASSERT_TRUE(core.OpenTv(path, DbAccess::kReadOnly));
    EXPECT_THROW(AddGroup(core.tv(), "never"), TqdbAccessExc);
    core.Close();
  }
  EXPECT_EQ(test::ReadFileBytes(path), before);
  EXPECT_FALSE(test::FileExists(path + ".und"));
}

TEST_F(AppCoreTest, CloseSavesAndTheEndDiscards) {
  const std::string path = Template("tv.zlt");
  {
    AppCore core;
    ASSERT_TRUE(core.OpenTv(path));
    AddGroup(core.tv(), "saved");
    core.Close();
    EXPECT_FALSE(core.IsOpen());
    ASSERT_TRUE(core.OpenTv(path));
    EXPECT_EQ(GroupNames(core.tv()).back(), "saved");
    AddGroup(core.tv(), "dropped");
  }  // ends without Close: rolled back
  AppCore core;
  ASSERT_TRUE(core.OpenTv(path, DbAccess::kReadOnly));
  const std::vector<std::string> groups = GroupNames(core.tv());
  EXPECT_EQ(groups.back(), "saved");
  EXPECT_EQ(std::count(groups.begin(), groups.end(), "dropped"), 0);
}

TEST_F(AppCoreTest, ExternalReferencesResolveInAQuery) {
  // OTHER.qdb is a second guide database; the main one refers to its first
  // channel by an SQL query under "__EXOL".
  const std::string folder = dir_.File("ext");
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  const std::string other = folder + "/OTHER.qdb";
  AppCore::CreateTvFile(other, false);
  Oid target = kNullOid;
  std::string name;
  {
    TTVBase db;
    ASSERT_TRUE(db.OpenFile(other, std::string(kTvAccessWord)));
    target = db.lChanel().ElementOids().at(0);
    name = LoadTvObject<tChanel>(db, target)->name;
  }
  const std::string main = Template("main.zlt");
  {
    TTVBase db;
    ASSERT_TRUE(db.OpenFile(main, std::string(kTvAccessWord)));
    d_List exol(&db);
    exol.CreatePersistent();
    TqdbExtObj ref(&db);
    ref.set_reference("OTHER", "SELECT tChanel FROM lChanel WHERE name = '" + name + "'");
    ref.CreatePersistent();
    exol.Append(ref);
    ASSERT_TRUE(db.AddRoot("__EXOL", exol.oid()));
    db.CloseFile(true);
  }

  SetExternalQueryRunner({});  // whatever ran before: the core installs it
  CaptureHook hook;
  AppCore core(&hook);
  core.SetExternalFolders(folder);
  ASSERT_TRUE(core.OpenTv(main, DbAccess::kReadOnly));
  EXPECT_TRUE(hook.texts.empty()) << ::testing::PrintToString(hook.texts);
  std::unique_ptr<d_Object> list = core.db().MakeObject(core.db().LookupRoot("__EXOL"));
  ASSERT_NE(list, nullptr);
  const std::shared_ptr<v_d_Collection> found = Query(*list, "select X from THIS.X;");
  ASSERT_EQ(found->elements().size(), 1u);
  EXPECT_EQ(found->elements()[0]->oid(), target);
  EXPECT_EQ(core.db().ExternalDatabases().size(), 1u);
}

TEST_F(AppCoreTest, InstallsTheHookAndTheClockForItsLifetimeOnly) {
  EngineHook* before = &GetEngineHook();
  CaptureHook hook;
  {
    AppCore core(&hook);
    EXPECT_EQ(&GetEngineHook(), &hook);
    EXPECT_THROW(AppCore second, std::logic_error);
    EXPECT_EQ(&GetEngineHook(), &hook);
    // Far from the real clock, so that the two cannot be taken for each other.
    const TDateTime t = EncodeDateTime(2000, 1, 3, 12, 0, 0);
    core.SetNow(t);
    EXPECT_EQ(Now(), t);
    core.SetNow(t + 1);
    EXPECT_EQ(Now(), t + 1);
    core.UseSystemClock();
    EXPECT_GT(Now(), t + 365);
    core.SetNow(t);
  }
  EXPECT_EQ(&GetEngineHook(), before);
  EXPECT_GT(Now(), EncodeDateTime(2001, 1, 1, 0, 0, 0));
}

}  // namespace
}  // namespace zlt
