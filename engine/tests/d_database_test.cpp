// d_Database: opening and closing, element access checks, transaction
// levels with their hooks, root names and the name operations' guard, the
// factory, triggers, external references and the external folder list.
#include "engine/d_database.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <thread>

#include "base/le_bytes.h"
#include "engine/d_list.h"
#include "engine/d_transaction.h"
#include "engine/d_value.h"
#include "engine/engine_hook.h"
#include "engine/ext_obj.h"
#include "engine/file_format.h"
#include "engine/list_iterators.h"
#include "engine/qdb_errors.h"
#include "engine/qdb_ph.h"
#include "engine/tests/db_test_util.h"
#include "engine/tests/test_util.h"
#include "engine/triggers.h"

namespace zlt {
namespace {

using namespace qdbfmt;

class DatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = dir_.File("db.qdb");
    // Both calls sit in SetUp under ASSERT, so a test body runs only on a freshly created file
    // that opened with the same access word it was created with.
    ASSERT_TRUE(d_Database::CreateDatabaseFile(file_, 9, 1, "abcdefghi"));
    ASSERT_TRUE(db_.OpenFile(file_, "abcdefghi"));
  }
  Oid PutString(const std::string& text) { return test::NewString(db_, text); }
  std::string GetString(Oid oid) { return test::StringAt(db_, oid); }
  template <typename Fn>
  std::string Message(Fn fn) {
    return test::ErrorMessage(fn);
  }

  test::TempDir dir_;
  std::string file_;
  // A HookedDatabase, so the level hooks leave their trace in calls, which the level test compares
  // letter by letter.
  test::HookedDatabase db_;
};

// Each refusal is checked twice, once for its message and once for its exception type, because
// Message swallows the exception it reads.
TEST_F(DatabaseTest, OdmgOpenAndCloseErrors) {
  EXPECT_EQ(Message([&] { db_.Open(file_); }), "Database already opened");
  db_.Close();
  EXPECT_FALSE(db_.IsOpen());
  EXPECT_EQ(Message([&] { db_.Close(); }), "Database already closed");
  EXPECT_THROW(db_.Close(), DatabaseClosed);
  // The path does not exist, so the open fails; the message carries engine error 82 and the
  // exception is DatabaseNotFound.
  EXPECT_EQ(Message([&] { db_.Open(dir_.File("missing.qdb")); }), "Error 82 while database opening");
  EXPECT_THROW(db_.Open(dir_.File("missing.qdb")), DatabaseNotFound);
  // A closed database refuses element access with engine error 69.
  EXPECT_EQ(Message([&] { db_.ElementSize(MakeOid(1, 2)); }), "Error number: 69");
  EXPECT_EQ(db_.LastError(), 69);
}

// Read-only mode still lets Load read the element, while each write path is refused with its own
// message, and the two that touch an existing element name its OID.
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
  // Saving and closing first releases the file, so the chmod below is the only thing that makes
  // the next open read-only.
  db_.CloseFile(true);
  ASSERT_EQ(::chmod(file_.c_str(), 0444), 0);
  d_Database db;
  ASSERT_TRUE(db.OpenFile(file_, "abcdefghi"));
  EXPECT_TRUE(db.ReadOnlyMode());
  EXPECT_FALSE(db.FileWritable());
}

// A file this user may read but not write (another owner's, on a read-only
// mount) is read-only as one with the attribute is, and says so the same way.
TEST_F(DatabaseTest, FileThatCannotBeWrittenOpensInReadOnlyMode) {
  Oid s = PutString("kept");
  db_.CloseFile(true);
  const std::string before = test::ReadFileBytes(file_);
  struct Case {
    const char* what;
    int refusal;  // 0: the attribute
  } cases[] = {{"read-only attribute", 0}, {"no permission", EACCES}, {"read-only file system", EROFS}};
  for (const Case& c : cases) {
    ASSERT_EQ(::chmod(file_.c_str(), c.refusal ? 0644 : 0444), 0);
    test::RefuseWritingOpens(c.refusal);
    {
      d_Database db;
      bool opened = db.OpenFile(file_, "abcdefghi");
      // The refusal is lifted before the ASSERT, so a failed open cannot return from the test with
      // writing opens still refused.
      test::RefuseWritingOpens(0);
      ASSERT_TRUE(opened) << c.what;
      EXPECT_TRUE(db.ReadOnlyMode()) << c.what;
      EXPECT_FALSE(db.FileWritable()) << c.what;
      EXPECT_EQ(test::StringAt(db, s), "kept") << c.what;
      EXPECT_EQ(Message([&] { test::NewString(db, "no"); }), "creating on ReadOnly mode") << c.what;
    }
    // The bytes are compared after each session has ended, so neither the open nor the close of a
    // read-only session may write the file.
    EXPECT_EQ(test::ReadFileBytes(file_), before) << c.what;
  }
}

// The same with a real refusal: another owner's 0644 file, opened by a
// process that is not its owner. Only root can make such a file here.
TEST_F(DatabaseTest, AnotherOwnersFileOpensInReadOnlyMode) {
  // Only root can setuid to another user, so the test is skipped for anyone else.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand the file to another owner";
  Oid s = PutString("kept");
  db_.CloseFile(true);
  // The directory must be searchable by the other user, or the file could not be opened at all.
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(file_.c_str(), 0644), 0);
  // Leaves the access time alone (UTIME_OMIT) and sets the modification time to 1000000000
  // seconds; the check at the end shows that the open did not touch the file.
  struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file_.c_str(), times, 0), 0);
  const std::string before = test::ReadFileBytes(file_);
  // EXPECT_EXIT runs the block in a child process, so the setuid does not affect this process;
  // each failed check exits with its own code, 10 to 14, which shows which step failed.
  EXPECT_EXIT(
      {
        // nobody: the file stays root's.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) std::_Exit(10);
        d_Database db;
        if (!db.OpenFile(file_, "abcdefghi")) std::_Exit(11);
        if (!db.ReadOnlyMode() || db.FileWritable()) std::_Exit(12);
        if (test::StringAt(db, s) != "kept") std::_Exit(13);
        if (Message([&] { test::NewString(db, "no"); }) != "creating on ReadOnly mode") std::_Exit(14);
        db.CloseFile(false);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(test::ReadFileBytes(file_), before);
  struct stat st;
  ASSERT_EQ(::stat(file_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
}

// The hook trace b1b2b3c3a2c1 shows three begins, a commit of level 3, an abort of level 2 and a
// commit of level 1.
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
  // Aborting level 2 also drops v3, which was committed into it. It keeps v1 from level 1 and the
  // element made at level 1.
  db_.AbortLevel();   // 2 dropped, with what came from 3
  EXPECT_EQ(GetString(a), "v1");
  db_.CommitLevel();
  EXPECT_FALSE(db_.InsideLevel());
  EXPECT_EQ(db_.calls, "b1b2b3c3a2c1");
  EXPECT_EQ(GetString(a), "v1");
  EXPECT_EQ(GetString(made1), "made at 1");
}

// Each level keeps the modified state it began with: beginning clears it,
// committing gives the kept state OR the level's own, aborting the kept one.
TEST_F(DatabaseTest, LevelsStackTheModifiedState) {
  struct Case {
    const char* ops;    // b begin, m a change, c commit, a abort, r reported as not modified
    // Example "mbbmca" gives "100111": m sets 1, b keeps 1 and clears, b keeps 0 and clears, m
    // sets 1, c gives 0 OR 1 = 1, and a restores the 1 kept by the first begin.
    const char* after;  // the modified state after each step
  };
  const Case cases[] = {
      {"bmc", "011"},           {"bma", "010"},         {"bc", "00"},
      {"mbc", "101"},           {"mba", "101"},         {"mrbc", "1000"},
      {"bmbac", "01011"},       {"bbmca", "00110"},     {"mbbmca", "100111"},
      {"bmbcbac", "0101011"},   {"bmbmaa", "010110"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ops);
    // Reset before each case, so one case's changes do not show in the next case's first digit.
    db_.SetModifiedState(false);
    std::string after;
    for (const char* op = c.ops; *op; ++op) {
      switch (*op) {
        case 'b': db_.BeginLevel(); break;
        case 'm': PutString("a change"); break;
        case 'c': db_.CommitLevel(); break;
        case 'a': db_.AbortLevel(); break;
        case 'r': db_.SetModifiedState(false); break;
      }
      after += db_.ModifiedState() ? '1' : '0';
    }
    EXPECT_EQ(after, c.after);
    // Every ops string has a close for each begin, so no case leaves a level open.
    EXPECT_FALSE(db_.InsideLevel());
  }
}

TEST_F(DatabaseTest, CloseWithoutSaveLeavesTheLastSave) {
  Oid a = PutString("saved");
  db_.Save();
  std::string saved = test::ReadFileBytes(file_);
  d_String s(&db_);
  s.SetOid(a);
  s.SetValue("changed and longer than before, to need more cells");
  s.Store();
  // Enough new elements to grow the file past its saved size; the byte comparison then shows that
  // closing without a save also cuts the file back.
  for (int i = 0; i < 2000; ++i) PutString("growing the file " + std::to_string(i));
  db_.CloseFile(false);
  EXPECT_EQ(test::ReadFileBytes(file_), saved);
}

TEST_F(DatabaseTest, RootNamesAreExactAndKeepTheirOrder) {
  Oid a = PutString("a"), b = PutString("b");
  EXPECT_TRUE(db_.AddRoot("lChanel", a));
  EXPECT_TRUE(db_.AddRoot("lGroup", b));
  // A name already in use is accepted again as a second entry, not replaced.
  EXPECT_TRUE(db_.AddRoot("lChanel", b));  // a second entry with the same name
  EXPECT_EQ(db_.LookupRoot("lChanel"), a);  // the first one added
  EXPECT_EQ(db_.LookupRoot("lchanel"), kNullOid);
  auto roots = db_.Roots();
  // Roots lists every entry, duplicates included, in the order the entries were added.
  ASSERT_EQ(roots.size(), 3u);
  EXPECT_EQ(roots[1].first, "lGroup");
  // Only the first "lChanel" entry goes, so the later entry pointing at b becomes the one found.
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
  // t is held for the whole test, because the name operations need a transaction of the calling
  // thread.
  std::shared_ptr<d_Transaction> t = db_.NewTransaction();
  ASSERT_TRUE(t);
  d_String s(&db_);
  s.SetValue("named");
  // s has no OID yet, so naming it first makes it persistent.
  db_.SetObjectName(s, "root");  // created persistent on the way
  ASSERT_NE(s.oid(), kNullOid);
  EXPECT_THROW(db_.SetObjectName(s, "root"), ObjectNameNotUnique);
  std::unique_ptr<d_Object> found = db_.LookupObject("root");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->ElementType(), kTypeString);
  EXPECT_EQ(found->Text(), "\"named\"");
  // Lookups match case exactly: "Root" is not "root".
  EXPECT_THROW(db_.LookupObject("Root"), ObjectNameNotFound);
  // Taking a name returns the object and removes the name, so a second take finds nothing.
  std::unique_ptr<d_Object> taken = db_.TakeObjectName("root");
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->oid(), s.oid());
  EXPECT_THROW(db_.TakeObjectName("root"), ObjectNameNotFound);
  // Element types the engine cannot make give nothing.
  EXPECT_FALSE(db_.MakeObject(MakeOid(1, 2)));  // the statistics record
  EXPECT_FALSE(db_.MakeObject(kNullOid));
}

TEST_F(DatabaseTest, NameOperationsNeedTheCallingThreadsTransaction) {
  Oid named = PutString("x");
  ASSERT_TRUE(db_.AddRoot("n", named));
  d_String obj(&db_);
  obj.SetOid(named);
  const std::vector<std::pair<const char*, std::function<void()>>> ops = {
      {"set", [&] { db_.SetObjectName(obj, "m"); }},
      {"take", [&] { db_.TakeObjectName("n"); }},
      {"lookup", [&] { db_.LookupObject("n"); }},
  };
  // The refusal names the calling thread's id.
  std::string here = "Thread=" + std::to_string(CurrentThreadId());
  // No transaction object at all.
  for (auto& [name, op] : ops) {
    EXPECT_EQ(Message(op), here) << name;
    EXPECT_THROW(op(), TransactionNotInprogress) << name;
  }
  // One made by another thread does not count for this one.
  std::shared_ptr<d_Transaction> foreign;
  // The transaction is made on another thread, which is then joined, so this thread still has none
  // of its own.
  std::thread([&] { foreign = db_.NewTransaction(); }).join();
  ASSERT_TRUE(foreign);
  for (auto& [name, op] : ops) EXPECT_EQ(Message(op), here) << name;
  foreign.reset();
  // A closed database is refused before anything else.
  db_.CloseFile(true);
  for (auto& [name, op] : ops) {
    EXPECT_EQ(Message(op), "Database is closed") << name;
    EXPECT_THROW(op(), DatabaseClosed) << name;
  }
}

// Looks a name up from inside the ODMG open, while the opening flag is set.
class OpeningDatabase : public d_Database {
 public:
  // Holds the text of the object that was found or, if the lookup threw, the exception's message.
  std::string seen;
  bool OpenFile(const std::string& path, const std::string& word) override {
    if (!d_Database::OpenFile(path, word)) return false;
    try {
      // No transaction exists here; the lookup can only succeed because Open is still in progress
      // around this call.
      seen = LookupObject("n")->Text();
    } catch (const std::exception& e) {
      seen = e.what();
    }
    return true;
  }
};

TEST_F(DatabaseTest, NameOperationsRunWithoutTransactionWhileOpening) {
  ASSERT_TRUE(db_.AddRoot("n", PutString("found")));
  db_.CloseFile(true);
  OpeningDatabase db;
  // Open takes only the path, so the access word is set beforehand.
  db.SetAccessWord("abcdefghi");
  db.Open(file_);
  EXPECT_EQ(db.seen, "\"found\"");
  // Once open, the guard applies again.
  EXPECT_THROW(db.LookupObject("n"), TransactionNotInprogress);
}

TEST_F(DatabaseTest, FactoryMakesListNodesAndExternalReferences) {
  d_List list(&db_);
  list.CreatePersistent();
  d_String element(&db_);
  element.SetValue("e");
  list.Append(element);
  // The first four bytes of a list's 16-byte header hold its first node's OID; with one element,
  // that node's prev and next are both null.
  uint8_t header[16];
  ASSERT_TRUE(db_.ReadElement(list.oid(), header, sizeof header, 0, kTypeList));
  std::unique_ptr<d_Object> made = db_.MakeObject(GetU32(header));
  auto* node = dynamic_cast<TListNode*>(made.get());
  ASSERT_TRUE(node);
  EXPECT_EQ(node->element(), element.oid());
  EXPECT_EQ(node->prev(), kNullOid);
  EXPECT_EQ(node->next(), kNullOid);
  EXPECT_FALSE(node->marked());

  // An external reference: flags, remote OID, "<name>:<query>" and a zero
  // byte, never enciphered although this database enciphers its texts.
  ASSERT_TRUE(db_.StringsEnciphered());
  TqdbExtObj ext(&db_);
  ext.set_flags(-7);
  ext.set_remote_oid(MakeOid(3, 4));
  ext.set_reference("OTHER", "select c from c in lChanel where c.name = \"a:b\"");
  ext.CreatePersistent();
  // Expected bytes: flags as uint32, remote OID, the reference text and a terminating zero. For
  // example, -7 is stored as 0xFFFFFFF9.
  std::string expected;
  AppendU32(expected, uint32_t(-7));
  AppendU32(expected, MakeOid(3, 4));
  expected += ext.reference_text();
  expected.push_back('\0');
  // The size must match exactly, so the payload carries no cipher padding or other extra bytes.
  ASSERT_EQ(db_.ElementSize(ext.oid()), expected.size());
  std::string raw(expected.size(), '\0');
  ASSERT_TRUE(db_.ReadElement(ext.oid(), raw.data(), raw.size(), 0, kTypeExtObj));
  EXPECT_EQ(raw, expected);
  made = db_.MakeObject(ext.oid());
  auto* back = dynamic_cast<TqdbExtObj*>(made.get());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->flags(), -7);
  EXPECT_EQ(back->remote_oid(), MakeOid(3, 4));
  EXPECT_EQ(back->database_name(), "OTHER");
  EXPECT_EQ(back->query(), "select c from c in lChanel where c.name = \"a:b\"");
  // The reloaded reference must compare equal to the one it was written from.
  EXPECT_TRUE(back->CompareWithValue(ext));
}

// Each case gives the folders kept from the text. A trailing '/' or '\\' is dropped, a missing
// entry, an empty entry or a plain file is skipped, and "/" stays as it is.
TEST_F(DatabaseTest, ExternalFoldersKeepExistingOnes) {
  std::string a = dir_.File("a"), b = dir_.File("b");
  ASSERT_EQ(::mkdir(a.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(b.c_str(), 0755), 0);
  const struct {
    std::string text;
    std::vector<std::string> folders;
  } cases[] = {
      {"", {}},
      {a, {a}},
      {a + "/;" + b + "\\", {a, b}},
      {dir_.File("missing") + ";" + b + ";;" + file_, {b}},  // a file is no folder
      {"/", {"/"}},
  };
  for (const auto& c : cases) {
    db_.SetExternalFolders(c.text);
    EXPECT_EQ(db_.ExternalFolders(), c.folders) << c.text;
    // The text is returned exactly as it was set, even when some of its entries were dropped.
    EXPECT_EQ(db_.ExternalFoldersText(), c.text);
  }
  // Closing the file clears both the folder list and its text.
  db_.CloseFile(true);
  EXPECT_TRUE(db_.ExternalFolders().empty());
  EXPECT_TRUE(db_.ExternalFoldersText().empty());
}

// Unlike d_List::DeletePersistent, which keeps the elements, deleting a list by OID also deletes
// every element in it; an element outside the list stays.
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
  // Records each message as "caption|text" on its own line.
  void ShowMessage(const std::string& caption, const std::string& text, EngineMessageKind) override {
    shown += caption + "|" + text + "\n";
  }
  std::string shown;
};

TEST_F(DatabaseTest, AScratchFileIsTheSameFileWithoutTheWaits) {
  // Created without waiting for the disk, the file is byte for byte what a
  // durable creation writes, and opens as a database that saves durably.
  std::string durable = dir_.File("durable.qdb"), scratch = dir_.File("scratch.qdb");
  ASSERT_TRUE(d_Database::CreateDatabaseFile(durable, 9, 3, "abcdefghi"));
  ASSERT_TRUE(d_Database::CreateDatabaseFile(scratch, 9, 3, "abcdefghi", /*durable=*/false));
  EXPECT_EQ(test::ReadFileBytes(scratch), test::ReadFileBytes(durable));
  d_Database db;
  ASSERT_TRUE(db.OpenFile(scratch, "abcdefghi"));
  EXPECT_TRUE(db.Roots().empty());
  // A multibyte UTF-8 text; its size is in bytes, and it has to come back whole after a save and a
  // new open of the scratch file.
  const std::string text = "кадр";
  Oid oid = db.CreateElement(text.data(), text.size(), 0, kTypeAMemo);
  db.CloseFile(true);
  ASSERT_TRUE(db.OpenFile(scratch, "abcdefghi"));
  std::string back;
  EXPECT_TRUE(db.ReadPayload(oid, back, 0, kTypeAMemo));
  EXPECT_EQ(back, text);
  db.CloseFile(false);
}

TEST_F(DatabaseTest, UnsupportedVersionIsRefused) {
  std::string v10 = dir_.File("v10.qdb");
  ASSERT_TRUE(d_Database::CreateDatabaseFile(v10, 9, 1, ""));
  // Overwrites the version byte in header cell MakeOid(1,1) with 10, a version outside the
  // accepted ranges the message lists.
  test::PatchFile(v10, test::CellOffset(MakeOid(1, 1)) + kHdrVersion, std::string(1, '\x0a'));
  RecordingHook hook;
  SetEngineHook(&hook);
  d_Database db;
  EXPECT_FALSE(db.OpenFile(v10, ""));
  // Even after the failed open, the warning's caption is the path that was opened.
  db.ShowWarning("careful");
  // The hook is cleared before the checks, so it no longer points at this local once the test
  // ends.
  SetEngineHook(nullptr);
  EXPECT_EQ(db.LastError(), 82);
  EXPECT_EQ(hook.shown,
            "Database opening error|The program works with database version in [0,7..9,80..81] required, but "
            "database version is 10\n" +
                v10 + "|qdBase ver. 8: careful\n");
}

// ---------------------------------------------------------------- triggers

// An application object of a given class number.
class ClassObject : public d_Object {
 public:
  ClassObject(d_Database* db, int cls) : d_Object(db), cls_(cls) {}
  // A fixed class number, which is all that trigger lookup goes by here.
  int ClassNumber() const override { return cls_; }

 private:
  int cls_;
};

class TriggerTest : public DatabaseTest {
 protected:
  // Registrations are not tied to db_, so they are cleared after each test to keep them out of the
  // next one.
  void TearDown() override { ClearTriggers(); }
  bool Run(TriggerKind kind, const d_Object* stored, d_Object& obj) {
    switch (kind) {
      case TriggerKind::kCreate: return RunCreateTrigger(db_, obj);
      case TriggerKind::kWrite: return RunWriteTrigger(db_, stored, obj);
      case TriggerKind::kDelete: return RunDeleteTrigger(db_, stored, obj);
    }
    // Reached only for a kind the switch does not list.
    return false;
  }
};

TEST_F(TriggerTest, RefusalsNameTheirKind) {
  const struct {
    TriggerKind kind;
    const char* text;
  } cases[] = {{TriggerKind::kCreate, "CreateTrigger"},
               {TriggerKind::kWrite, "WriteTrigger"},
               {TriggerKind::kDelete, "DeleteTrigger"}};
  ClassObject obj(&db_, 5), stored(&db_, 5);
  for (const auto& c : cases) {
    bool allow = true;
    // The callback returns the current value of allow, so one registration serves both the allowed
    // run and the refused run.
    int id = RegisterTrigger(c.kind, 5, [&](d_Database&, const d_Object*, d_Object&, void*) { return allow; });
    EXPECT_TRUE(Run(c.kind, &stored, obj)) << c.text;
    allow = false;
    EXPECT_EQ(Message([&] { Run(c.kind, &stored, obj); }), c.text);
    EXPECT_THROW(Run(c.kind, &stored, obj), qdbTriggerException) << c.text;
    EXPECT_TRUE(UnregisterTrigger(id));
    // With no trigger registered, the run reports false and throws nothing.
    EXPECT_FALSE(Run(c.kind, &stored, obj)) << c.text;  // nothing left to run
  }
  EXPECT_FALSE(UnregisterTrigger(12345));
}

TEST_F(TriggerTest, OnlyTheFirstEntryOfTheExactClassAndKindRuns) {
  std::string calls;
  int tag_a = 1, tag_b = 2;
  auto record = [&](const char* name, bool result) {
    // Each call records the trigger's name, the object's class, whether a stored object was given
    // ('s' or '-'), and the integer behind the user pointer.
    return [&calls, name, result](d_Database&, const d_Object* stored, d_Object& obj, void* user) {
      calls += std::string(name) + ":" + std::to_string(obj.ClassNumber()) + ":" + (stored ? "s" : "-") + ":" +
               std::to_string(*static_cast<int*>(user)) + " ";
      return result;
    };
  };
  RegisterTrigger(TriggerKind::kWrite, 6, record("other-class", false), &tag_a);
  RegisterTrigger(TriggerKind::kCreate, 5, record("other-kind", false), &tag_a);
  RegisterTrigger(TriggerKind::kWrite, 5, record("first", true), &tag_b);
  RegisterTrigger(TriggerKind::kWrite, 5, record("second", false), &tag_a);
  ClassObject obj(&db_, 5), stored(&db_, 5), base(&db_, 0);
  EXPECT_TRUE(RunWriteTrigger(db_, &stored, obj));
  EXPECT_TRUE(RunWriteTrigger(db_, nullptr, obj));
  // base has class 0, which has no trigger, so the result is false and nothing is recorded.
  EXPECT_FALSE(RunWriteTrigger(db_, &stored, base));
  EXPECT_EQ(calls, "first:5:s:2 first:5:-:2 ");
  calls.clear();
  // The one create trigger for class 5 returns false, which turns into qdbTriggerException.
  EXPECT_THROW(RunCreateTrigger(db_, obj), qdbTriggerException);
  EXPECT_EQ(calls, "other-kind:5:-:1 ");
}

TEST_F(TriggerTest, ExceptionsBecomeError67AndTriggersDoNotNest) {
  ClassObject obj(&db_, 7), inner(&db_, 7);
  int runs = 0;
  bool inner_ran = true;
  bool fail = true;
  // The callback checks that triggers_running is set while it runs, tries a nested run, and then
  // throws until fail is cleared.
  RegisterTrigger(TriggerKind::kDelete, 7, [&](d_Database& db, const d_Object*, d_Object&, void*) -> bool {
    ++runs;
    EXPECT_TRUE(db.triggers_running());
    // Deleting another object from inside the callback runs no trigger.
    inner_ran = RunDeleteTrigger(db, nullptr, inner);
    if (fail) throw std::runtime_error("callback failed");
    return true;
  });
  EXPECT_EQ(Message([&] { RunDeleteTrigger(db_, nullptr, obj); }), "Error number: 67");
  EXPECT_EQ(db_.LastError(), 67);
  // The flag is cleared even though the callback threw.
  EXPECT_FALSE(db_.triggers_running());
  EXPECT_FALSE(inner_ran);
  EXPECT_EQ(runs, 1);
  fail = false;
  EXPECT_TRUE(RunDeleteTrigger(db_, nullptr, obj));
  EXPECT_EQ(runs, 2);
  // A null callback is refused when it is registered, not later when a trigger runs.
  EXPECT_THROW(RegisterTrigger(TriggerKind::kDelete, 7, nullptr), std::invalid_argument);
}

}  // namespace
}  // namespace zlt

namespace zlt {
namespace {

TEST(DatabaseSignatureTest, StoredBlockIsComparedByteForByte) {
  test::TempDir dir;
  std::string file = dir.File("sig.qdb");
  ASSERT_TRUE(d_Database::CreateDatabaseFile(file, 9, 1, "abcdefghi"));
  d_Database db;
  ASSERT_TRUE(db.OpenFile(file, "abcdefghi"));
  std::string signature(86, '\0');
  // 86 bytes holding i*7, truncated to char.
  for (size_t i = 0; i < signature.size(); ++i) signature[i] = char(i * 7);
  EXPECT_FALSE(db.CheckSignature(signature));  // none stored yet
  db.StoreSignature(signature);
  db.CloseFile(true);
  ASSERT_TRUE(db.OpenFile(file, "abcdefghi"));
  EXPECT_TRUE(db.CheckSignature(signature));
  std::string other = signature;
  // Flipping the low bit of the last byte, or dropping the last byte, is enough to fail the check.
  other[85] ^= 1;
  EXPECT_FALSE(db.CheckSignature(other));
  EXPECT_FALSE(db.CheckSignature(signature.substr(0, 85)));
}

TEST(DatabaseExternalTest, UnresolvedReferencesAreReportedAtOpen) {
  test::TempDir dir;
  std::string file = dir.File("ext.qdb");
  ASSERT_TRUE(d_Database::CreateDatabaseFile(file, 9, 1, ""));
  {
    d_Database db;
    ASSERT_TRUE(db.OpenFile(file, ""));
    TqdbExtObj ref(&db);
    ref.set_reference("OTHER", "select X from X in lChanel");
    ref.CreatePersistent();
    d_List exol(&db);
    exol.CreatePersistent();
    exol.Append(ref);
    // Stores the reference in a list under the root name __EXOL, which the next open goes through.
    ASSERT_TRUE(db.AddRoot("__EXOL", exol.oid()));
    db.CloseFile(true);
  }
  struct Hook : EngineHook {
    std::string shown;
    void ShowMessage(const std::string&, const std::string& text, EngineMessageKind) override { shown += text; }
  } hook;
  SetEngineHook(&hook);
  d_Database db;
  // The reference cannot be resolved, yet the open succeeds and only reports it, with the query in
  // the text.
  bool opened = db.OpenFile(file, "");
  SetEngineHook(nullptr);
  EXPECT_TRUE(opened);
  EXPECT_NE(hook.shown.find("Unresolved external reference"), std::string::npos) << hook.shown;
  EXPECT_NE(hook.shown.find("select X from X in lChanel"), std::string::npos) << hook.shown;
}

}  // namespace
}  // namespace zlt
