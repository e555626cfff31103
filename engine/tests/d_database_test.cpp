// d_Database: opening and closing, element access checks, transaction
// levels with their hooks, root names and the factory.
#include "engine/d_database.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "engine/d_list.h"
#include "engine/d_value.h"
#include "engine/engine_hook.h"
#include "engine/file_format.h"
#include "engine/qdb_errors.h"
#include "engine/tests/test_util.h"

namespace zlt {
namespace {

using namespace qdbfmt;

// Records the level hooks as "b1", "c2", "a3" ...
class HookedDatabase : public d_Database {
 public:
  std::string calls;

 protected:
  void OnLevelBegun(int level) override { calls += "b" + std::to_string(level); }
  void OnLevelCommitted(int level) override { calls += "c" + std::to_string(level); }
  void OnLevelAborted(int level) override { calls += "a" + std::to_string(level); }
};

class DatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = dir_.File("db.qdb");
    ASSERT_TRUE(d_Database::CreateDatabaseFile(file_, 9, 1, "abcdefghi"));
    ASSERT_TRUE(db_.OpenFile(file_, "abcdefghi"));
  }
  Oid PutString(const std::string& text) {
    d_String s(&db_);
    s.SetValue(text);
    s.CreatePersistent();
    return s.oid();
  }
  std::string GetString(Oid oid) {
    d_String s(&db_);
    s.SetOid(oid);
    s.Load();
    return s.value();
  }
  template <typename Fn>
  std::string Message(Fn fn) {
    try {
      fn();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }

  test::TempDir dir_;
  std::string file_;
  HookedDatabase db_;
};

TEST_F(DatabaseTest, OdmgOpenAndCloseErrors) {
  EXPECT_EQ(Message([&] { db_.Open(file_); }), "Database already opened");
  db_.Close();
  EXPECT_FALSE(db_.IsOpen());
  EXPECT_EQ(Message([&] { db_.Close(); }), "Database already closed");
  EXPECT_THROW(db_.Close(), DatabaseClosed);
  EXPECT_EQ(Message([&] { db_.Open(dir_.File("missing.qdb")); }), "Error 82 while database opening");
  EXPECT_THROW(db_.Open(dir_.File("missing.qdb")), DatabaseNotFound);
  // A closed database refuses element access with engine error 69.
  EXPECT_EQ(Message([&] { db_.ElementSize(MakeOid(1, 2)); }), "Error number: 69");
  EXPECT_EQ(db_.LastError(), 69);
}

TEST_F(DatabaseTest, ReadOnlyModeRefusesWrites) {
  Oid s = PutString("text");
  db_.SetReadOnlyMode(true);
  d_String str(&db_);
  str.SetOid(s);
  str.Load();
  EXPECT_EQ(str.value(), "text");
  EXPECT_EQ(Message([&] { str.Store(); }), "writing " + OidText(s) + " on ReadOnly mode");
  EXPECT_EQ(Message([&] { PutString("x"); }), "creating on ReadOnly mode");
  EXPECT_EQ(Message([&] { str.DeletePersistent(); }), "deleting " + OidText(s) + " on ReadOnly mode");
  EXPECT_THROW(str.Store(), TqdbAccessExc);
}

TEST_F(DatabaseTest, ReadOnlyFileOpensInReadOnlyMode) {
  db_.CloseFile(true);
  ASSERT_EQ(::chmod(file_.c_str(), 0444), 0);
  d_Database db;
  ASSERT_TRUE(db.OpenFile(file_, "abcdefghi"));
  EXPECT_TRUE(db.ReadOnlyMode());
  EXPECT_FALSE(db.FileWritable());
}

TEST_F(DatabaseTest, LevelsRunTheHooksAndAbortLeavesLowerLevels) {
  Oid a = PutString("v0");
  auto set = [&](const std::string& v) {
    d_String s(&db_);
    s.SetOid(a);
    s.SetValue(v);
    s.Store();
  };
  db_.BeginLevel();
  set("v1");
  Oid made1 = PutString("made at 1");
  db_.BeginLevel();
  set("v2");
  db_.BeginLevel();
  set("v3");
  EXPECT_EQ(db_.Level(), 3);
  db_.CommitLevel();  // 3 into 2
  db_.AbortLevel();   // 2 dropped, with what came from 3
  EXPECT_EQ(GetString(a), "v1");
  db_.CommitLevel();
  EXPECT_FALSE(db_.InsideLevel());
  EXPECT_EQ(db_.calls, "b1b2b3c3a2c1");
  EXPECT_EQ(GetString(a), "v1");
  EXPECT_EQ(GetString(made1), "made at 1");
}

TEST_F(DatabaseTest, CloseWithoutSaveLeavesTheLastSave) {
  Oid a = PutString("saved");
  db_.Save();
  std::string saved = test::ReadFileBytes(file_);
  d_String s(&db_);
  s.SetOid(a);
  s.SetValue("changed and longer than before, to need more cells");
  s.Store();
  for (int i = 0; i < 2000; ++i) PutString("growing the file " + std::to_string(i));
  db_.CloseFile(false);
  EXPECT_EQ(test::ReadFileBytes(file_), saved);
}

TEST_F(DatabaseTest, RootNamesAreExactAndKeepTheirOrder) {
  Oid a = PutString("a"), b = PutString("b");
  EXPECT_TRUE(db_.AddRoot("lChanel", a));
  EXPECT_TRUE(db_.AddRoot("lGroup", b));
  EXPECT_TRUE(db_.AddRoot("lChanel", b));  // a second entry with the same name
  EXPECT_EQ(db_.LookupRoot("lChanel"), a);  // the first one added
  EXPECT_EQ(db_.LookupRoot("lchanel"), kNullOid);
  auto roots = db_.Roots();
  ASSERT_EQ(roots.size(), 3u);
  EXPECT_EQ(roots[1].first, "lGroup");
  EXPECT_TRUE(db_.RemoveRoot("lChanel"));
  EXPECT_EQ(db_.LookupRoot("lChanel"), b);
  EXPECT_FALSE(db_.RemoveRoot("nothing"));
  // Names survive a save and a new open, enciphered or not.
  db_.CloseFile(true);
  d_Database again;
  ASSERT_TRUE(again.OpenFile(file_, "abcdefghi"));
  EXPECT_EQ(again.LookupRoot("lGroup"), b);
}

TEST_F(DatabaseTest, ObjectNamesAndTheFactory) {
  d_String s(&db_);
  s.SetValue("named");
  db_.SetObjectName(s, "root");  // created persistent on the way
  ASSERT_NE(s.oid(), kNullOid);
  EXPECT_THROW(db_.SetObjectName(s, "root"), ObjectNameNotUnique);
  std::unique_ptr<d_Object> found = db_.LookupObject("root");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->ElementType(), kTypeString);
  EXPECT_EQ(found->Text(), "\"named\"");
  EXPECT_THROW(db_.LookupObject("Root"), ObjectNameNotFound);
  std::unique_ptr<d_Object> taken = db_.TakeObjectName("root");
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->oid(), s.oid());
  EXPECT_THROW(db_.TakeObjectName("root"), ObjectNameNotFound);
  // Element types the engine cannot make give nothing.
  EXPECT_FALSE(db_.MakeObject(MakeOid(1, 2)));  // the statistics record
  EXPECT_FALSE(db_.MakeObject(kNullOid));
}

TEST_F(DatabaseTest, DeleteByOidTakesAListsElementsWithIt) {
  d_List list(&db_);
  list.CreatePersistent();
  std::vector<Oid> elements;
  for (int i = 0; i < 3; ++i) {
    d_String s(&db_);
    s.SetValue("element " + std::to_string(i));
    list.Append(s);
    elements.push_back(s.oid());
  }
  Oid kept = PutString("not in the list");
  db_.DeleteByOid(list.oid());
  for (Oid e : elements) EXPECT_EQ(db_.ElementType(e), kTypeDeleted);
  EXPECT_EQ(db_.ElementType(list.oid()), kTypeDeleted);
  EXPECT_EQ(GetString(kept), "not in the list");
}

class RecordingHook : public EngineHook {
 public:
  void ShowMessage(const std::string& caption, const std::string& text, EngineMessageKind) override {
    shown += caption + "|" + text + "\n";
  }
  std::string shown;
};

TEST_F(DatabaseTest, UnsupportedVersionIsRefused) {
  std::string v10 = dir_.File("v10.qdb");
  ASSERT_TRUE(d_Database::CreateDatabaseFile(v10, 9, 1, ""));
  test::PatchFile(v10, test::CellOffset(MakeOid(1, 1)) + kHdrVersion, std::string(1, '\x0a'));
  RecordingHook hook;
  SetEngineHook(&hook);
  d_Database db;
  EXPECT_FALSE(db.OpenFile(v10, ""));
  db.ShowWarning("careful");
  SetEngineHook(nullptr);
  EXPECT_EQ(db.LastError(), 82);
  EXPECT_EQ(hook.shown,
            "Database opening error|The program works with database version in [0,7..9,80..81] required, but "
            "database version is 10\n" +
                v10 + "|qdBase ver. 8: careful\n");
}

}  // namespace
}  // namespace zlt
