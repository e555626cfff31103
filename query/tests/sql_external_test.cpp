// External references resolved through SQL at open: the other database
// found in the folder list (any letter case of its file name) and opened
// read-only once, "Object not found" and "Too many objects", names that
// would leave the folders, references that lead back in a circle, and the
// factory handing out the object a reference names.
#include "query/sql_external.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

#include "engine/d_database.h"
#include "engine/d_list.h"
#include "engine/engine_hook.h"
#include "engine/ext_obj.h"
#include "engine/file_format.h"
#include "engine/qdb_errors.h"
#include "engine/schema.h"
#include "engine/schema_attr.h"
#include "engine/tests/test_util.h"
#include "engine/user_object.h"

namespace zlt {
namespace {

using namespace qdbfmt;

constexpr char kWord[] = "abcdefghi";

struct CaptureHook : EngineHook {
  std::vector<std::string> captions, texts;
  void ShowMessage(const std::string& caption, const std::string& text, EngineMessageKind) override {
    captions.push_back(caption);
    texts.push_back(text);
  }
};

// Installs the SQL runner and a capturing hook for one test.
class SqlExternalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallSqlExternalResolver();
    SetEngineHook(&hook_);
    folder_ = dir_.File("ext");
    ASSERT_EQ(::mkdir(folder_.c_str(), 0755), 0);
  }
  void TearDown() override {
    SetEngineHook(nullptr);
    SetExternalQueryRunner({});
  }

  // A database with one class tChanel(name) and the root lChanel holding
  // channels of these names; returns name -> OID of the first of each name.
  std::map<std::string, Oid> MakeChannels(const std::string& file, const std::vector<std::string>& names) {
    EXPECT_TRUE(d_Database::CreateDatabaseFile(file, 9, 1, kWord));
    d_Database db;
    EXPECT_TRUE(db.OpenFile(file, kWord));
    SchemaBuilder b;
    int cls = b.AddClass("tChanel");
    b.AddAttribute(cls, SchemaBuilder::Attr{.name = "name", .code = kAttrLongText});
    b.Write(db, "Other");
    db.ForgetProject();
    const TqdbClass& c = *db.Project().Class(cls);
    d_List list(&db);
    list.SetElementTyping(kTypeObject, cls);
    list.CreatePersistent();
    std::map<std::string, Oid> oids;
    for (const std::string& name : names) {
      std::vector<uint8_t> record(size_t(c.record_size), 0);
      WriteAttribute(db, c.attrs[0], record.data(), record.size(), Variant(name));
      s_user_d_Object g(&db);
      g.SetOid(db.CreateElement(record.data(), record.size(), cls, kTypeObject));
      g.Load();
      list.Append(g);
      oids.emplace(name, g.oid());
    }
    EXPECT_TRUE(db.AddRoot("lChanel", list.oid()));
    db.CloseFile(true);
    return oids;
  }

  // Adds "__EXOL" with these (database name, query) references to `file`
  // (made when missing); returns their OIDs.
  std::vector<Oid> AddReferences(const std::string& file,
                                 const std::vector<std::pair<std::string, std::string>>& refs) {
    struct stat st;
    if (::stat(file.c_str(), &st) != 0) {
      EXPECT_TRUE(d_Database::CreateDatabaseFile(file, 9, 1, kWord));
    }
    SetExternalQueryRunner({});  // writing only
    d_Database db;
    EXPECT_TRUE(db.OpenFile(file, kWord));
    d_List exol(&db);
    exol.CreatePersistent();
    std::vector<Oid> oids;
    for (const auto& [name, query] : refs) {
      TqdbExtObj ref(&db);
      ref.set_reference(name, query);
      ref.CreatePersistent();
      exol.Append(ref);
      oids.push_back(ref.oid());
    }
    EXPECT_TRUE(db.AddRoot("__EXOL", exol.oid()));
    db.CloseFile(true);
    InstallSqlExternalResolver();
    hook_.captions.clear();
    hook_.texts.clear();
    return oids;
  }

  // The message shown for the reference at `oid`, or "" when none was.
  std::string MessageFor(Oid oid) {
    const std::string head = "Unresolved external reference " + OidText(oid) + " ";
    for (const std::string& t : hook_.texts)
      if (t.compare(0, head.size(), head) == 0) return t.substr(head.size());
    return {};
  }

  test::TempDir dir_;
  std::string folder_;
  CaptureHook hook_;
};

TEST_F(SqlExternalTest, ReferencesAreResolvedAtOpenOrReported) {
  // Stored in lower case: the reference's upper-case name still finds it.
  std::map<std::string, Oid> other = MakeChannels(folder_ + "/other.qdb", {"A", "B", "B"});
  const std::string main = dir_.File("main.qdb");
  const std::vector<Oid> refs = AddReferences(
      main, {
                {"OTHER", "SELECT tChanel FROM lChanel WHERE name = 'A'"},
                {"OTHER", "SELECT tChanel FROM lChanel WHERE name = 'B'"},  // first match only
                {"OTHER", "SELECT tChanel FROM lChanel WHERE name = 'Z'"},
                {"OTHER", "SELECT ALL tChanel FROM lChanel WHERE name = 'B'"},
                {"OTHER", "DELETE FROM lChanel"},
                {"MISSING", "SELECT tChanel FROM lChanel"},
                {"../ext/other", "SELECT tChanel FROM lChanel"},
                {"/etc/passwd", "SELECT tChanel FROM lChanel"},
            });
  d_Database db;
  db.SetExternalFolders(dir_.File("nowhere") + ";" + folder_ + "/");
  ASSERT_TRUE(db.OpenFile(main, kWord));

  const std::string expected[] = {
      "",
      "",
      "SELECT tChanel FROM lChanel WHERE name = 'Z'\nSELECT tChanel FROM lChanel WHERE name = 'Z': Object not found",
      "SELECT ALL tChanel FROM lChanel WHERE name = 'B'\n"
      "SELECT ALL tChanel FROM lChanel WHERE name = 'B': Too many objects",
      "DELETE FROM lChanel\nInvalid SELECT statement",
      "SELECT tChanel FROM lChanel\nExternal database MISSING.qdb not found",
      // Names that would reach files outside the folders.
      "SELECT tChanel FROM lChanel\nInvalid external database name \"../ext/other\"",
      "SELECT tChanel FROM lChanel\nInvalid external database name \"/etc/passwd\"",
  };
  ASSERT_EQ(refs.size(), std::size(expected));
  for (size_t i = 0; i < refs.size(); ++i) EXPECT_EQ(MessageFor(refs[i]), expected[i]) << i;
  EXPECT_EQ(hook_.texts.size(), 6u);

  // One database opened for all of them, read-only.
  std::vector<d_Database*> opened = db.ExternalDatabases();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0]->name(), "OTHER");
  EXPECT_TRUE(opened[0]->ReadOnlyMode());

  // The factory gives the object a resolved reference names, made by the
  // other database (generic here: it has no application classes) ...
  std::unique_ptr<d_Object> a = db.MakeObject(refs[0]);
  auto* ga = dynamic_cast<s_user_d_Object*>(a.get());
  ASSERT_NE(ga, nullptr);
  EXPECT_EQ(ga->oid(), other.at("A"));
  EXPECT_EQ(ga->AttributeValue(1), Variant("A"));
  std::unique_ptr<d_Object> b = db.MakeObject(refs[1]);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->oid(), other.at("B"));
  // ... and the reference itself when it stays unresolved.
  std::unique_ptr<d_Object> z = db.MakeObject(refs[2]);
  auto* ref = dynamic_cast<TqdbExtObj*>(z.get());
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->database_name(), "OTHER");
  try {
    db.ResolveExternalObject(*ref);
    ADD_FAILURE() << "no error";
  } catch (const qdb_Error& e) {
    EXPECT_STREQ(e.what(), "SELECT tChanel FROM lChanel WHERE name = 'Z': Object not found");
  }

  db.CloseFile(false);
  EXPECT_TRUE(db.ExternalDatabases().empty());
}

TEST_F(SqlExternalTest, WithoutARunnerEveryReferenceIsReported) {
  MakeChannels(folder_ + "/OTHER.qdb", {"A"});
  const std::string main = dir_.File("main.qdb");
  const std::vector<Oid> refs = AddReferences(main, {{"OTHER", "SELECT tChanel FROM lChanel"}});
  SetExternalQueryRunner({});
  d_Database db;
  db.SetExternalFolders(folder_);
  ASSERT_TRUE(db.OpenFile(main, kWord));
  EXPECT_EQ(MessageFor(refs[0]), "SELECT tChanel FROM lChanel\nNo query processor for external references");
  EXPECT_TRUE(db.ExternalDatabases().empty());
  EXPECT_NE(dynamic_cast<TqdbExtObj*>(db.MakeObject(refs[0]).get()), nullptr);
}

TEST_F(SqlExternalTest, ReferencesLeadingBackInACircleEnd) {
  // MAIN -> OTHER -> MAIN: opening OTHER for MAIN resolves OTHER's own
  // references, which must not open MAIN again and again.
  std::map<std::string, Oid> other = MakeChannels(folder_ + "/OTHER.qdb", {"A"});
  MakeChannels(folder_ + "/MAIN.qdb", {"M"});
  const std::vector<Oid> back = AddReferences(folder_ + "/OTHER.qdb", {{"MAIN", "SELECT tChanel FROM lChanel"}});
  const std::vector<Oid> refs = AddReferences(folder_ + "/MAIN.qdb", {{"OTHER", "SELECT tChanel FROM lChanel"}});
  d_Database db;
  db.SetExternalFolders(folder_);
  ASSERT_TRUE(db.OpenFile(folder_ + "/MAIN.qdb", kWord));
  // Only OTHER's reference back stays unresolved, reported for OTHER.
  ASSERT_EQ(hook_.texts.size(), 1u);
  EXPECT_EQ(hook_.captions[0], folder_ + "/OTHER.qdb");
  EXPECT_EQ(hook_.texts[0], "Unresolved external reference " + OidText(back[0]) +
                                " SELECT tChanel FROM lChanel\nExternal references of MAIN lead back to it");
  std::unique_ptr<d_Object> a = db.MakeObject(refs[0]);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->oid(), other.at("A"));
  EXPECT_EQ(db.ExternalDatabases().size(), 1u);
}

}  // namespace
}  // namespace zlt
