// Query functions, attribute kinds and result elements on a schema of our
// own: references, value lists, untyped lists, date texts, and databases
// with and without an application factory.
#include <gtest/gtest.h>

#include "query/exp_errors.h"
#include "query/tests/oql_test_util.h"

namespace zlt {
namespace {

using test::OqlMessage;

class OqlFunctionsTest : public test::ItemFixture {
 protected:
  // The names of the items a condition selects, in box and list order.
  std::vector<std::string> Names(const std::string& condition) {
    std::shared_ptr<v_d_Collection> r = Query(*db_, "select I from lBox.B, B.items.I where " + condition);
    std::vector<std::string> names;
    for (const auto& e : r->elements()) {
      const auto* item = dynamic_cast<const test::TItem*>(e.get());
      names.push_back(item ? item->name : "?");
    }
    return names;
  }
};

using NameList = std::vector<std::string>;

TEST_F(OqlFunctionsTest, ConditionsOverEveryAttributeKind) {
  Build(true);
  // a1 n1 x0.5 nums{3,1,2}  a2 n2 x1.5 {}  a3 n3 x2.5 {7}  (box A, days 1..3)
  // b1 n10 x-1 {5,5}        b2 n20 x4 {-4}                 (box B, days 1..2)
  const struct {
    std::string condition;
    NameList expected;
  } cases[] = {
      {"count(I.nums) = 0", {"a2"}},
      {"COUNT(I.nums) >= 2", {"a1", "b1"}},
      {"sum(I.nums) = 6", {"a1"}},
      {"Sum(I.nums) = 0", {"a2"}},  // the empty sum
      {"avg(I.nums) = 2", {"a1"}},
      {"avg(I.nums) = 5", {"b1"}},
      {"not (avg(I.nums) = 7)", {"a1", "b1", "b2"}},  // no mean for a2: not selected either way
      {"avg(I.nums) = avg(I.nums)", {"a1", "a3", "b1", "b2"}},
      {"min(I.nums) = 1", {"a1"}},
      {"min(I.nums) = 2147483647", {"a2"}},
      {"max(I.nums) = -2147483647", {"a2"}},
      {"max(I.nums) = -4", {"b2"}},
      {"MAX(I.nums) = 7", {"a3"}},
      {"d_addr(I.n, 1) = 65546", {"b1"}},
      {"d_addr(-1, 0) = 65535 and I.n = 1", {"a1"}},
      {"D_Addr(65537, 2) = 131073 and I.n = 2", {"a2"}},
      {"like(I.name, \"A%\")", {"a1", "a2", "a3"}},
      {"like(I.n, \"1_\")", {"b1"}},
      {"like(I.when, \"02.12.2026\")", {"a2", "b2"}},
      {"I.box.title = \"B\"", {"b1", "b2"}},
      {"I.box.best.n = 20", {"b1", "b2"}},
      {"I.day > date'02.12.2026'", {"a3"}},
      {"I.day >= date'02.12.2026'", {"a2", "a3", "b2"}},
      {"I.when < datetime'02.12.2026 12:00:00'", {"a1", "b1"}},
      {"I.on", {"a1", "a3"}},
      {"I.x > 1", {"a2", "a3", "b2"}},
      {"I.x / 2 = 0.25", {"a1"}},
      {"I.name + \"!\" = \"b2!\"", {"b2"}},
      {"I.box = I.box", {"a1", "a2", "a3", "b1", "b2"}},
      {"exists N in I.nums: N > 4", {"a3", "b1"}},
      {"for all N in I.nums: N > 0", {"a1", "a2", "a3", "b1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.condition);
    EXPECT_EQ(Names(c.condition), c.expected);
  }
}

TEST_F(OqlFunctionsTest, ValueListsAndUntypedLists) {
  Build(true);
  std::shared_ptr<v_d_Collection> big = Query(*db_, "select N from lNums.N where N > 5");
  ASSERT_EQ(big->Count(), 2);
  std::vector<int32_t> values;
  for (const auto& e : big->elements()) {
    auto* i = dynamic_cast<d_Integer*>(e.get());
    ASSERT_NE(i, nullptr);
    EXPECT_NE(e->oid(), kNullOid);
    values.push_back(i->value());
  }
  EXPECT_EQ(values, (std::vector<int32_t>{8, 15}));

  // An untyped list holds whatever it holds; each element comes back as
  // the instance of its own kind.
  std::shared_ptr<v_d_Collection> mixed = Query(*db_, "select M from lMixed.M;");
  ASSERT_EQ(mixed->Count(), 3);
  ASSERT_NE(dynamic_cast<d_Integer*>(mixed->ElementAt(0).get()), nullptr);
  EXPECT_EQ(dynamic_cast<d_Integer*>(mixed->ElementAt(0).get())->value(), 42);
  ASSERT_NE(dynamic_cast<test::TBox*>(mixed->ElementAt(1).get()), nullptr);
  EXPECT_EQ(dynamic_cast<test::TBox*>(mixed->ElementAt(1).get())->title, "B");
  ASSERT_NE(dynamic_cast<d_String*>(mixed->ElementAt(2).get()), nullptr);
  EXPECT_EQ(dynamic_cast<d_String*>(mixed->ElementAt(2).get())->value(), "text");

  // A list element of a result becomes a transient copy with its elements.
  std::shared_ptr<v_d_Collection> lists = Query(*db_, "select I.nums from lBox.B, B.items.I where I.n = 1");
  ASSERT_EQ(lists->Count(), 1);
  auto* copy = dynamic_cast<v_d_Collection*>(lists->ElementAt(0).get());
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->Count(), 3);
  EXPECT_EQ(dynamic_cast<d_Integer*>(copy->ElementAt(2).get())->value(), 2);
}

TEST_F(OqlFunctionsTest, ContextObjectAndNestedStructures) {
  Build(true);
  EXPECT_EQ(Query(*box_a_, "select I from items.I where I.n > 1")->ElementOids(),
            (std::vector<Oid>{Item("a2"), Item("a3")}));
  // References as result elements are the loaded targets.
  std::shared_ptr<v_d_Collection> best = Query(*db_, "select distinct I.box.best from lBox.B, B.items.I;");
  EXPECT_EQ(best->ElementOids(), (std::vector<Oid>{Item("a3"), Item("b2")}));
  EXPECT_NE(dynamic_cast<test::TItem*>(best->ElementAt(0).get()), nullptr);

  // Structure results feed an enclosing statement by field name.
  std::shared_ptr<v_d_Collection> r = Query(
      *db_, "select P.who from (select (who: I.name, I.n, I.box) from lBox.B, B.items.I;).P where P.n > 5");
  ASSERT_EQ(r->Count(), 2);
  EXPECT_EQ(dynamic_cast<d_String*>(r->ElementAt(0).get())->value(), "b1");
  EXPECT_EQ(dynamic_cast<d_String*>(r->ElementAt(1).get())->value(), "b2");
  EXPECT_EQ(Query(*db_, "select P from (select (I.name, I.box) from lBox.B, B.items.I;).P where P.box.title = \"A\"")
                ->Count(),
            3);
  // A list in a field is walked like any list.
  std::shared_ptr<v_d_Collection> nums =
      Query(*db_, "select N from (select (I.nums, I.n) from lBox.B, B.items.I;).P, P.nums.N where P.n = 1");
  ASSERT_EQ(nums->Count(), 3);
  EXPECT_EQ(dynamic_cast<d_Integer*>(nums->ElementAt(0).get())->value(), 3);
  EXPECT_EQ(OqlMessage([&] { Query(*db_, "select P from (select (I.name) from lBox.B, B.items.I;).P where P.n=1"); }),
            "Undeclared identifier --> n");
}

TEST_F(OqlFunctionsTest, WithoutFactoryResultsAreTransientCopies) {
  Build(false);
  std::shared_ptr<v_d_Collection> r = Query(*db_, "select I from lBox.B, B.items.I where I.n >= 3");
  ASSERT_EQ(r->Count(), 3);
  std::vector<Oid> oids;
  for (const auto& e : r->elements()) {
    auto* copy = dynamic_cast<v_user_d_Object*>(e.get());
    ASSERT_NE(copy, nullptr);
    oids.push_back(copy->oid());
  }
  EXPECT_EQ(oids, (std::vector<Oid>{Item("a3"), Item("b1"), Item("b2")}));
  auto* b1 = dynamic_cast<v_user_d_Object*>(r->ElementAt(1).get());
  EXPECT_EQ(b1->AttributeValue(1), Variant(int64_t{10}));
  EXPECT_EQ(b1->AttributeValue(3), Variant("b1"));
  // The copies can be queried again as a context collection.
  EXPECT_EQ(Query(*r, "select X from this.X where X.name = \"b2\"")->ElementOids(), (std::vector<Oid>{Item("b2")}));
  EXPECT_TRUE(r->Contains(*b1));
}

TEST_F(OqlFunctionsTest, ArithmeticFaultsEndTheQuery) {
  Build(true);
  EXPECT_THROW(Query(*db_, "select I from lBox.B, B.items.I where I.n / (I.n - 2) = 1"), TqdArithmeticError);
  EXPECT_THROW(Query(*db_, "select I from lBox.B, B.items.I where 1 / sum(I.nums) > 0"), TqdArithmeticError);
  std::shared_ptr<v_d_Collection> r;
  EXPECT_FALSE(TryQuery(*box_a_->items, "select I from this.I where I.x / 0 > 1", r));
}

}  // namespace
}  // namespace zlt
