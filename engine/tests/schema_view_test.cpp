// The schema view: system mode, definition records and generic objects from
// its factory, cells per page.
#include "engine/schema_view.h"

#include <gtest/gtest.h>

#include "base/le_bytes.h"
#include "engine/file_format.h"
#include "engine/qdb_kernel.h"
#include "engine/schema.h"
#include "engine/tests/test_util.h"
#include "engine/user_object.h"

namespace zlt {
namespace {

using namespace qdbfmt;

TEST(SchemaViewTest, DefinitionsGenericObjectsAndSystemMode) {
  test::TempDir dir;
  std::string file = dir.File("view.qdb");
  ASSERT_TRUE(d_Database::CreateDatabaseFile(file, 9, 2, "abcdefghi"));
  Oid obj;
  {
    d_Database db;
    ASSERT_TRUE(db.OpenFile(file, "abcdefghi"));
    SchemaBuilder b;
    int item = b.AddClass("tItem");
    b.AddAttribute(item, {.name = "count", .code = kAttrInt32});
    b.AddAttribute(item, {.name = "label", .code = kAttrShortString, .length = 10});
    b.AddClass("tOther");
    b.Write(db, "view");
    uint8_t record[15] = {};
    PutI32(record, 42);
    obj = db.CreateElement(record, sizeof record, 1, kTypeObject);
    db.CloseFile(true);
  }
  TSysQDBase view;
  ASSERT_TRUE(view.OpenFile(file, "abcdefghi"));
  EXPECT_TRUE(KernelGetOptions(view.db_handle(), view.user_handle()) & kOptSystemMode);
  EXPECT_EQ(view.CellsPerPage(), int(kCellsPerPage));
  EXPECT_EQ(view.PageCount(), 2u);

  // The class definitions, as the view's factory makes them.
  const TqdbProject& p = view.Project();
  std::unique_ptr<d_Object> def = view.MakeObject(p.Class(1)->def_oid);
  auto* ttdf = dynamic_cast<TTDF*>(def.get());
  ASSERT_NE(ttdf, nullptr);
  EXPECT_NE(ttdf->attributes_oid(), kNullOid);
  std::unique_ptr<d_Object> attr = view.MakeObject(p.Class(1)->attrs[1].def_oid);
  auto* tfdf = dynamic_cast<TFDF*>(attr.get());
  ASSERT_NE(tfdf, nullptr);
  EXPECT_EQ(tfdf->code(), 11);
  EXPECT_EQ(tfdf->param(), 10u);

  // An application element comes back as a generic object of its class.
  std::unique_ptr<d_Object> generic = view.MakeObject(obj);
  auto* s = dynamic_cast<s_user_d_Object*>(generic.get());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->AttributeValue(1).AsInteger(), 42);

  // System mode: a class mismatch is a refusal, not an error.
  uint8_t out[4];
  EXPECT_FALSE(view.ReadElement(obj, out, sizeof out, 2, kTypeObject));
}

}  // namespace
}  // namespace zlt
