// The schema description: record layouts, offsets and sizes, inheritance,
// relationships, allowed targets, and the class-relation sets the kernel
// uses when it reads objects through a related class.
#include "engine/schema.h"

#include <gtest/gtest.h>

#include "base/le_bytes.h"
#include "engine/d_database.h"
#include "engine/d_list.h"
#include "engine/file_format.h"
#include "engine/qdb_errors.h"
#include "engine/qdb_kernel.h"
#include "engine/tests/test_util.h"

namespace zlt {
namespace {

using namespace qdbfmt;
using Attr = SchemaBuilder::Attr;

class SchemaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = dir_.File("schema.qdb");
    ASSERT_TRUE(d_Database::CreateDatabaseFile(file_, 9, 1, "abcdefghi"));
    ASSERT_TRUE(db_.OpenFile(file_, "abcdefghi"));
  }
  // A small application schema: a channel with a programme list, the
  // programme pointing back at its channel, a derived programme class, an
  // account with inline strings, and an unrelated class.
  void WriteSample() {
    SchemaBuilder b;
    int chanel = b.AddClass("tChanel");
    int per = b.AddClass("tPer");
    int film = b.AddClass("tFilm", per);
    int account = b.AddClass("tSysInfo");
    int other = b.AddClass("tOther");
    for (auto [name, code] : {std::pair{"name", kAttrLongText}, {"zone", kAttrInt32}, {"site", kAttrString},
                              {"logo", kAttrAMemo}, {"info", kAttrLongText}}) {
      b.AddAttribute(chanel, Attr{.name = name, .code = code});
    }
    b.AddAttribute(chanel, Attr{.name = "List", .code = kAttrList, .direct_type = kTypeObject, .target_class = per,
                                .relation_class = per, .inverse = "chanel"});
    b.AddAttribute(chanel, Attr{.name = "lWeeks", .code = kAttrList});
    b.AddAttribute(chanel, Attr{.name = "note", .code = kAttrLongText});
    b.AddAttribute(per, Attr{.name = "dBegin", .code = kAttrDateTime});
    b.AddAttribute(per, Attr{.name = "chanel", .code = kAttrInverseRef, .target_names = {"TCHANEL"},
                             .relation_class = chanel, .inverse = "List"});
    b.AddAttribute(film, Attr{.name = "director", .code = kAttrShortString, .length = 40});
    b.AddAttribute(account, Attr{.name = "login", .code = kAttrShortString, .length = 100});
    b.AddAttribute(account, Attr{.name = "password", .code = kAttrShortString, .length = 100, .secret = true});
    b.AddAttribute(account, Attr{.name = "favourites", .code = kAttrMemo});
    b.AddAttribute(other, Attr{.name = "a", .code = kAttrInt32});
    b.AddAttribute(other, Attr{.name = "b", .code = kAttrShortString, .length = 20});
    b.AddAttribute(other, Attr{.name = "c", .code = kAttrDateTime});
    b.AddAttribute(other, Attr{.name = "any", .code = kAttrRef});
    b.AddAttribute(other, Attr{.name = "texts", .code = kAttrList, .target_names = {"DB_STRING"}});
    b.AddVariable({.name = "lChanel", .code = kAttrList, .root_name = "lChanel"});
    b.AddVariable({.name = "lSysInfo", .code = kAttrStruct, .root_name = "lSysInfo", .target_class = account});
    b.AddVariable({.name = "scratch", .code = kAttrInt32});  // not a stored root
    b.AddConstant({.name = "MaxZone", .text = "", .kind = 1, .value = 60});
    b.Write(db_, "tv");
  }

  test::TempDir dir_;
  std::string file_;
  d_Database db_;
};

TEST(SchemaWidthTest, TypeCodes) {
  struct Case {
    int code, length, width;
  } cases[] = {{kAttrInt16, 0, 2},        {kAttrByte, 0, 1},          {kAttrUInt16, 0, 2},     {kAttrInt32, 0, 4},
               {kAttrBoolean, 0, 1},      {kAttrDouble, 0, 8},        {kAttrLongText, 0, 4},   {kAttrChar, 0, 1},
               {kAttrShortString, 20, 21}, {kAttrShortString, 100, 101}, {kAttrDateText, 0, 11}, {kAttrList, 0, 4},
               {kAttrOldDouble, 0, 8},    {kAttrOldByte, 0, 1},       {kAttrDateTime, 0, 8},   {kAttrInt64, 0, 8},
               {6, 0, 0},                 {30, 0, 0}};  // 6 and 30 are no type codes
  for (const Case& c : cases) EXPECT_EQ(AttributeWidth(c.code, c.length), c.width) << c.code;
  EXPECT_TRUE(IsScalarTypeCode(kAttrDateTime));
  EXPECT_FALSE(IsScalarTypeCode(kAttrList));
  EXPECT_TRUE(IsObjectTypeCode(kAttrAMemo));
  EXPECT_FALSE(IsObjectTypeCode(kAttrDateTime));
}

TEST_F(SchemaTest, OffsetsSizesAndInheritance) {
  WriteSample();
  std::unique_ptr<TqdbProject> p = TqdbProject::Load(db_);
  EXPECT_EQ(p->name(), "tv");
  ASSERT_EQ(p->classes().size(), 5u);
  EXPECT_EQ(p->Class(p->ClassByName("tChanel"))->record_size, 32);
  EXPECT_EQ(p->Class(p->ClassByName("tSysInfo"))->record_size, 206);
  const TqdbClass* other = p->Class(5);
  ASSERT_EQ(other->attrs.size(), 5u);
  EXPECT_EQ(other->attrs[0].offset, 1);
  EXPECT_EQ(other->attrs[1].offset, 5);
  EXPECT_EQ(other->attrs[2].offset, 26);
  // The derived class starts with its superclass's attributes at the same offsets.
  const TqdbClass* per = p->Class(2);
  const TqdbClass* film = p->Class(3);
  EXPECT_EQ(film->super, 2);
  ASSERT_EQ(film->attrs.size(), 3u);
  for (size_t i = 0; i < per->attrs.size(); ++i) {
    EXPECT_EQ(film->attrs[i].name, per->attrs[i].name);
    EXPECT_EQ(film->attrs[i].offset, per->attrs[i].offset);
    EXPECT_TRUE(film->attrs[i].inherited);
  }
  EXPECT_FALSE(film->attrs[2].inherited);
  EXPECT_EQ(film->record_size, per->record_size + 41);
  EXPECT_EQ(p->AttrByName(3, "director"), 3);
  EXPECT_EQ(p->AttrByName(3, "Director"), 0);  // exact names
  EXPECT_EQ(p->ClassByName("tchanel"), 0);
  EXPECT_TRUE(p->Class(4)->attrs[1].secret);
  // Only stored roots are kept; constants as written.
  ASSERT_EQ(p->variables().size(), 2u);
  EXPECT_EQ(p->variables()[1].root_name, "lSysInfo");
  ASSERT_EQ(p->constants().size(), 1u);
  EXPECT_EQ(p->constants()[0].value, 60);
}

TEST_F(SchemaTest, RelationshipsAndAllowedTargets) {
  WriteSample();
  std::unique_ptr<TqdbProject> p = TqdbProject::Load(db_);
  const TqdbAttr& list = p->Class(1)->attrs[5];
  EXPECT_EQ(list.name, "List");
  EXPECT_EQ(list.target_class, 2);
  EXPECT_EQ(list.inverse_attr, p->AttrByName(2, "chanel"));
  const TqdbAttr& back = p->Class(2)->attrs[1];
  EXPECT_EQ(back.target_class, 1);
  EXPECT_EQ(back.inverse_attr, 6);
  // The inherited copy in the derived class knows the relationship too.
  EXPECT_EQ(p->Class(3)->attrs[1].target_class, 1);
  // Allowed targets: a class and its descendants; names ignore letter case;
  // keywords give element types; no list allows any class.
  EXPECT_TRUE(list.allowed.test(2) && list.allowed.test(3));
  EXPECT_FALSE(list.allowed.test(1));
  EXPECT_TRUE(back.allowed.test(1));
  EXPECT_EQ(p->Class(5)->attrs[4].allowed_type, kTypeString);
  EXPECT_TRUE(p->Class(5)->attrs[3].any_class);
  std::bitset<256> per_set = p->AllowedClassSet(2);
  EXPECT_EQ(per_set.count(), 2u);
}

TEST_F(SchemaTest, SingleRootClassOfAnAllowedSet) {
  WriteSample();  // tPer (2) has the derived tFilm (3); the others stand alone
  std::unique_ptr<TqdbProject> p = TqdbProject::Load(db_);
  struct Case {
    std::vector<int> classes;
    int root;
  } cases[] = {
      {{2, 3}, 2},     // a class with all its descendants
      {{3}, 3},        // a leaf alone
      {{2}, 0},        // a class without its descendant
      {{1, 2, 3}, 0},  // two roots
      {{}, 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::bitset<256> set;
    for (int k : cases[i].classes) set.set(size_t(k));
    EXPECT_EQ(p->SingleRootClass(set), cases[i].root) << "case " << i;
  }
}

TEST_F(SchemaTest, RelatedClassesReadThroughTheKernel) {
  WriteSample();
  uint8_t record[64] = {1, 2, 3};
  Oid film = db_.CreateElement(record, 41 + 12, 3, kTypeObject);
  uint8_t out[12];
  EXPECT_TRUE(db_.ReadElement(film, out, sizeof out, 2, kTypeObject));  // through the base class
  EXPECT_THROW(db_.ReadElement(film, out, sizeof out, 5, kTypeObject), qdb_Error);
  // After a new open the relations come from the stored schema.
  db_.CloseFile(true);
  d_Database again;
  ASSERT_TRUE(again.OpenFile(file_, "abcdefghi"));
  EXPECT_TRUE(again.ReadElement(film, out, sizeof out, 2, kTypeObject));
  try {
    again.ReadElement(film, out, sizeof out, 1, kTypeObject);
    FAIL() << "an unrelated class read the object";
  } catch (const qdb_Error& e) {
    EXPECT_EQ(e.number(), 53);
  }
}

TEST_F(SchemaTest, ListsTypedWithABaseClassTakeDerivedObjects) {
  WriteSample();
  d_List list(&db_);
  list.CreatePersistent();
  list.SetElementTyping(kTypeObject, 2);  // tPer
  auto element = [&](int cls) {
    auto obj = std::make_unique<d_Object>(&db_);
    obj->SetOid(db_.CreateElement("record", 6, cls, kTypeObject));
    return obj;
  };
  list.Append(*element(2));
  list.Append(*element(3));  // tFilm derives from tPer
  EXPECT_EQ(list.Count(), 2);
  try {
    list.Append(*element(1));
    FAIL() << "a tChanel went into a list of tPer";
  } catch (const qdb_Error& e) {
    EXPECT_STREQ(e.what(), "Error number: 66");
  }
}

TEST_F(SchemaTest, BrokenRecordsAreRefused) {
  WriteSample();
  Oid project = KernelGetProject(db_.db_handle(), db_.user_handle());
  uint8_t rec[28];
  db_.ReadElement(project, rec, sizeof rec, 0, kTypeProject);
  // The class list names a text instead of a class definition.
  d_Database& db = db_;
  Oid classes = GetU32(rec + 12);
  Oid bogus = db.CreateElement("xx", 2, 0, kTypeChStr);
  uint8_t header[16];
  db.ReadElement(classes, header, sizeof header, 0, kTypeList);
  Oid first_node = GetU32(header);
  uint8_t node[16];
  db.ReadElement(first_node, node, sizeof node, 0, kTypeListNode);
  Oid saved = GetU32(node + 4);
  PutU32(node + 4, bogus);
  db.RewriteElement(first_node, node, sizeof node, 0, kTypeListNode);
  EXPECT_THROW(TqdbProject::Load(db), TqdbException);
  // A superclass loop: tChanel derives from tFilm, which derives from tPer...
  PutU32(node + 4, saved);
  db.RewriteElement(first_node, node, sizeof node, 0, kTypeListNode);
  std::unique_ptr<TqdbProject> p = TqdbProject::Load(db);
  uint8_t cls[17];
  db.ReadElement(p->Class(2)->def_oid, cls, sizeof cls, 0, kTypeClassDef);
  PutU32(cls + 5, p->Class(3)->def_oid);  // tPer derives from tFilm, which derives from tPer
  db.RewriteElement(p->Class(2)->def_oid, cls, sizeof cls, 0, kTypeClassDef);
  try {
    TqdbProject::Load(db);
    FAIL() << "a superclass loop was accepted";
  } catch (const TqdbException& e) {
    EXPECT_NE(std::string(e.what()).find("superclass loop"), std::string::npos) << e.what();
  }
  // The kernel's relation sets never hang on it either.
  EXPECT_TRUE(BuildClassRelations(db.db_handle(), db.user_handle()) != nullptr);
}

TEST_F(SchemaTest, NoProjectMeansEveryClassOnlyMatchesItself) {
  std::unique_ptr<TqdbProject> p = TqdbProject::Load(db_);
  EXPECT_TRUE(p->classes().empty());
  EXPECT_EQ(BuildClassRelations(db_.db_handle(), db_.user_handle()), nullptr);
  Oid obj = db_.CreateElement("abc", 3, 7, kTypeObject);
  uint8_t out[3];
  EXPECT_THROW(db_.ReadElement(obj, out, 3, 8, kTypeObject), qdb_Error);
}

}  // namespace
}  // namespace zlt
