// The transient result collection: what appending keeps, identity for
// contains and remove, its cursor, and iterators on a copy and on the list.
#include "query/v_collection.h"

#include <gtest/gtest.h>

#include "engine/d_value.h"
#include "engine/qdb_errors.h"
#include "query/tests/oql_test_util.h"

namespace zlt {
namespace {

// Loaded makes a new instance for a stored identifier, so two calls for the same item give
// distinct instances with one OID. Struct makes a transient structure with one field.
class VCollectionTest : public test::ItemFixture {
 protected:
  void SetUp() override { Build(true); }

  std::shared_ptr<d_Object> Loaded(Oid oid) { return std::shared_ptr<d_Object>(db_->MakeObject(oid)); }

  std::shared_ptr<d_Object> Struct(const std::string& name, int64_t v) {
    auto s = std::make_shared<v_d_Struct>(db_.get());
    s->AddField(name, TqdValue::Integer(v));
    return s;
  }
};

TEST_F(VCollectionTest, AppendKeepsTransientAndApplicationObjectsAndCopiesTheRest) {
  auto c = std::make_shared<v_d_Collection>(db_.get());
  std::shared_ptr<d_Object> item = Loaded(Item("a1"));
  std::shared_ptr<d_Object> s = Struct("n", 1);
  auto text = std::make_shared<d_String>(db_.get());
  text->set_value("stored");
  // Made persistent so that it has an OID and is neither transient nor an application object.
  // Append must then keep a freshly loaded instance of it.
  text->CreatePersistent();
  auto list = std::make_shared<d_List>(db_.get());
  // A d_List pointed at box b's stored item list; Append must turn it into a transient
  // v_d_Collection of loaded items.
  list->SetOid(box_b_->items->oid());
  list->Load();

  c->Append(item);
  c->Append(s);
  c->Append(text);
  c->Append(list);
  // Appending null adds nothing, hence four elements.
  c->Append(nullptr);
  ASSERT_EQ(c->Count(), 4);
  EXPECT_EQ(c->ElementAt(0), item);  // the same instance
  EXPECT_EQ(c->ElementAt(1), s);
  EXPECT_NE(c->ElementAt(2), text);  // a fresh instance of the same element
  EXPECT_EQ(c->ElementAt(2)->oid(), text->oid());
  EXPECT_EQ(dynamic_cast<d_String*>(c->ElementAt(2).get())->value(), "stored");
  auto* copy = dynamic_cast<v_d_Collection*>(c->ElementAt(3).get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->ElementOids(), box_b_->items->ElementOids());
  EXPECT_NE(dynamic_cast<test::TItem*>(copy->ElementAt(0).get()), nullptr);
  // The structure and the copied list are transient, so their identifiers are null.
  EXPECT_EQ(c->ElementOids(), (std::vector<Oid>{item->oid(), kNullOid, text->oid(), kNullOid}));
  // Indexes here start at 0, and an index at Count throws.
  EXPECT_THROW(c->ElementAt(4), InvalidIndex);
}

TEST_F(VCollectionTest, ContainsAndRemoveByIdentifierOrInstance) {
  v_d_Collection c(db_.get());
  std::shared_ptr<d_Object> a1 = Loaded(Item("a1"));
  std::shared_ptr<d_Object> s1 = Struct("n", 1);
  c.Append(a1);
  c.Append(s1);
  // The same stored object is appended twice as two instances with one OID.
  c.Append(Loaded(Item("a1")));  // twice the same stored object
  std::shared_ptr<d_Object> other_a1 = Loaded(Item("a1"));
  std::shared_ptr<d_Object> equal_struct = Struct("n", 1);
  // Stored objects are matched by OID, so another instance of a1 is found.
  EXPECT_TRUE(c.Contains(*other_a1));       // by OID
  // Transient objects are matched only by address, so a structure with equal fields is not found.
  EXPECT_FALSE(c.Contains(*equal_struct));  // transient: by instance
  EXPECT_TRUE(c.Contains(*s1));
  EXPECT_FALSE(c.Contains(*Loaded(Item("a2"))));
  // Index 0 is removed, leaving s1 and then the second a1, which IndexOf finds at 1.
  EXPECT_TRUE(c.Remove(*other_a1));  // the first occurrence only
  EXPECT_EQ(c.Count(), 2);
  EXPECT_EQ(c.ElementAt(0), s1);
  EXPECT_EQ(c.IndexOf(*other_a1), 1);
  EXPECT_FALSE(c.Remove(*equal_struct));
}

TEST_F(VCollectionTest, OwnCursor) {
  v_d_Collection c(db_.get());
  c.Append(Struct("a", 1));
  c.Append(Struct("b", 2));
  std::vector<std::string> seen;
  // Reset, HasMore and Next walk the collection's own cursor; FieldAt numbers fields from 1.
  for (c.Reset(); c.HasMore();) seen.push_back(static_cast<v_d_Struct&>(*c.Next()).FieldAt(1).name);
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
  // Past the end, Next gives null instead of throwing.
  EXPECT_EQ(c.Next(), nullptr);
  // Removing an element before the cursor shifts the cursor back; after Reset, the walk starts at
  // b.
  c.Remove(*c.ElementAt(0));
  c.Reset();
  EXPECT_EQ(static_cast<v_d_Struct&>(*c.Next()).FieldAt(1).name, "b");
}

TEST_F(VCollectionTest, IteratorOnACopyIsStableAndRefusesReplacement) {
  auto c = std::make_shared<v_d_Collection>(db_.get());
  for (int i = 1; i <= 3; ++i) c->Append(Struct("n", i));
  std::unique_ptr<v_d_CollectionIterator> it = c->CreateIterator(true);
  EXPECT_TRUE(it->IsStable());
  std::shared_ptr<d_Object> first = c->ElementAt(0);
  // The copy holds its own vector of the same shared pointers, so after this removal it still
  // counts three and still returns the same first instance.
  c->Remove(*first);  // the copy does not see it
  EXPECT_EQ(it->Count(), 3);
  EXPECT_EQ(it->CurrentElement(), first);
  // On a copy, replacing is refused, and so is removing through a null replacement.
  EXPECT_THROW(it->ReplaceCurrentElement(Struct("x", 0)), InvalidCollectionType);
  EXPECT_THROW(it->ReplaceCurrentElement(nullptr), InvalidCollectionType);
  // Positions run from 1 to Count; three advances from 1 reach Count+1, the past-end position,
  // where a further Advance or CurrentElement throws.
  it->Advance();
  it->Advance();
  it->Advance();
  EXPECT_TRUE(it->AtEnd());
  EXPECT_THROW(it->Advance(), NotMoreElements);
  EXPECT_THROW(it->CurrentElement(), NotMoreElements);
  // Three steps back from past the end return to position 1. One more step reaches 0, the position
  // before the first element, which has no element and cannot go back further.
  for (int i = 0; i < 3; ++i) it->StepBack();
  EXPECT_EQ(it->CurrentElement(), first);
  it->StepBack();
  EXPECT_TRUE(it->AtBeginning());
  EXPECT_THROW(it->CurrentElement(), NotMoreElements);
  EXPECT_THROW(it->StepBack(), NotMoreElements);
  it->Reset();
  EXPECT_EQ(it->position(), 1);
}

TEST_F(VCollectionTest, IteratorOnTheListReplacesAndRemovesAndKeepsItAlive) {
  std::unique_ptr<v_d_CollectionIterator> it;
  std::weak_ptr<v_d_Collection> weak;
  {
    auto c = std::make_shared<v_d_Collection>(db_.get());
    for (int i = 1; i <= 3; ++i) c->Append(Struct("n", i));
    // An iterator on the list holds a shared reference, so the collection outlives the block where
    // c was declared.
    it = c->CreateIterator(false);
    weak = c;
  }
  ASSERT_FALSE(weak.expired());
  std::shared_ptr<v_d_Collection> c = weak.lock();
  EXPECT_FALSE(it->IsStable());
  it->Advance();
  std::shared_ptr<d_Object> x = Struct("x", 9);
  it->ReplaceCurrentElement(x);
  EXPECT_EQ(c->ElementAt(1), x);
  // A null replacement removes the current element; the position stays 2, which now names the
  // former third element with value 3.
  it->ReplaceCurrentElement(nullptr);  // removes; the position names the next one
  EXPECT_EQ(c->Count(), 2);
  EXPECT_EQ(static_cast<v_d_Struct&>(*it->CurrentElement()).FieldAt(1).value.AsInteger(), 3);
}

TEST_F(VCollectionTest, StructuresCompareFieldByField) {
  auto a = std::make_shared<v_d_Struct>(db_.get());
  a->AddField("n", TqdValue::Integer(1));
  // An unnamed field that holds an object.
  a->AddField("", TqdValue::Object(Loaded(Item("a1"))));
  auto b = std::make_shared<v_d_Struct>(db_.get());
  b->AddField("n", TqdValue::Integer(1));
  b->AddField("", TqdValue::Object(Loaded(Item("a1"))));  // another instance of the same object
  // Object fields compare by OID, so two instances of a1 are equal.
  EXPECT_TRUE(a->CompareWithValue(*b));
  // An extra field, even an empty one, makes the field counts differ.
  b->AddField("m", TqdValue());
  EXPECT_FALSE(a->CompareWithValue(*b));
  auto c = std::make_shared<v_d_Struct>(db_.get());
  c->AddField("n", TqdValue::Real(1));
  c->AddField("", TqdValue::Object(Loaded(Item("a1"))));
  EXPECT_FALSE(a->CompareWithValue(*c));  // integer 1 and real 1 are different values
  // Fields are numbered from 1, and 0 means no field has that name; the empty name is found like
  // any other.
  EXPECT_EQ(a->FieldNumber(""), 2);
  EXPECT_EQ(a->FieldNumber("m"), 0);
  // 0 and 3 fall outside the two fields.
  EXPECT_THROW(a->FieldAt(0), std::out_of_range);
  EXPECT_THROW(a->FieldAt(3), std::out_of_range);
  // Text lists the fields as "name: value" inside parentheses.
  EXPECT_EQ(a->Text().substr(0, 5), "(n: 1");
}

}  // namespace
}  // namespace zlt
