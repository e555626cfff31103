// d_List against a real database file: the stored header and nodes, moves,
// positions, typing, marks, the 0-based collection interface and damaged
// chains. Every test runs twice: on a list loaded by OID (nodes read from the
// file) and on one bound by root name (nodes cached), which must agree.
#include "engine/d_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/le_bytes.h"
#include "engine/d_database.h"
#include "engine/file_format.h"
#include "engine/oid_set.h"
#include "engine/qdb_errors.h"
#include "engine/tests/test_util.h"

namespace zlt {
namespace {

using namespace qdbfmt;

// A stored element for the lists: of any element type and class, holding one
// int32 (a letter in most tests).
class Item : public d_Object {
 public:
  // Type and class are set for each instance, so a typing test can make elements that do not fit a
  // list; the value is the 4-byte payload.
  Item(d_Database* db, int type, int cls, int32_t value = 0) : d_Object(db), type_(type), cls_(cls), value_(value) {}
  int32_t value() const { return value_; }
  int ClassNumber() const override { return cls_; }
  // Reads exactly four bytes and names the item's class and type in the read.
  void Load() override {
    uint8_t b[4];
    ASSERT_TRUE(Db().ReadElement(oid_, b, 4, cls_, type_));
    value_ = GetI32(b);
  }

 protected:
  void DoCreatePersistent() override {
    uint8_t b[4];
    PutI32(b, value_);
    // Sets oid_ to the new element's OID.
    oid_ = Db().CreateElement(b, 4, cls_, type_);
  }

 private:
  int type_, cls_;
  int32_t value_;
};

constexpr int kCls = 5;

// Makes Items for the application objects of class kCls (the factory).
class TestDb : public d_Database {
 public:
  std::unique_ptr<d_Object> NewObjectForClass(int cls) override {
    // Every class gets a kTypeObject Item, so the lists' object-returning calls give back Items
    // that the dynamic_casts in the tests can read.
    return std::make_unique<Item>(this, kTypeObject, cls);
  }
};

// Mirrors the list's 16-byte payload: first at 0, last at 4, untyped flag at 8, a zero byte at 9,
// class at 10, type at 11 and count at 12.
struct Header {
  Oid first, last;
  uint8_t untyped, cls, type;
  int32_t count;
};

// A node's payload: prev at 0, element at 4, next at 8 and mark at 12, followed by three zero
// bytes.
struct NodeBytes {
  Oid prev, elem, next;
  uint8_t mark;
};

// Returns the qdb_Error number, or 0 if the call did not throw; any other exception passes
// through.
int ErrorNumber(const std::function<void()>& f) {
  try {
    f();
  } catch (const qdb_Error& e) {
    return e.number();
  }
  return 0;
}

class ListTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    path_ = dir_.File("l.qdb");
    ASSERT_TRUE(d_Database::CreateDatabaseFile(path_, 9, 1, ""));
    ASSERT_TRUE(db_.OpenFile(path_, ""));
  }

  // The test parameter: true binds each list by root name, with its nodes cached.
  bool Cached() const { return GetParam(); }

  Item& New(char letter, int type = kTypeObject, int cls = kCls) {
    // The Items stay in items_ for the whole test, so the references New returns stay valid after
    // the vector grows.
    items_.push_back(std::make_unique<Item>(&db_, type, cls, letter));
    items_.back()->CreatePersistent();
    return *items_.back();
  }

  // The list at `oid`, by OID or through a root name by the test's mode.
  std::unique_ptr<d_List> Open(Oid oid) {
    auto list = std::make_unique<d_List>(&db_);
    if (Cached()) {
      // A new name for every open, because roots allow duplicates and a lookup returns the first
      // entry, so a reused name could bind to an older list.
      std::string name = "L" + std::to_string(roots_++);
      EXPECT_TRUE(db_.AddRoot(name, oid));
      EXPECT_TRUE(list->BindByRootName(name));
    } else {
      list->SetOid(oid);
      list->Load();
    }
    // Checks that the chosen mode really took effect.
    EXPECT_EQ(list->NodesCached(), Cached());
    return list;
  }

  std::unique_ptr<d_List> NewList(const std::string& letters = "") {
    d_List made(&db_);
    made.CreatePersistent();
    // The list is made empty and then reopened by the test's mode, so all the appends go through
    // the mode under test.
    auto list = Open(made.oid());
    for (char c : letters) list->Append(New(c));
    return list;
  }

  Header ReadHeader(Oid list) {
    uint8_t h[16];
    EXPECT_EQ(db_.ElementSize(list), 16u);
    EXPECT_TRUE(db_.ReadElement(list, h, 16, 0, kTypeList));
    EXPECT_EQ(h[9], 0);
    return Header{GetU32(h), GetU32(h + 4), h[8], h[10], h[11], GetI32(h + 12)};
  }

  NodeBytes ReadNode(Oid node) {
    uint8_t b[16];
    EXPECT_EQ(db_.ElementSize(node), 16u);
    EXPECT_TRUE(db_.ReadElement(node, b, 16, 0, kTypeListNode));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b + 13), 3), std::string(3, '\0'));
    return NodeBytes{GetU32(b), GetU32(b + 4), GetU32(b + 8), b[12]};
  }

  // The node OIDs of the stored chain, checked link by link against the header.
  std::vector<Oid> RawNodes(Oid list) {
    Header h = ReadHeader(list);
    std::vector<Oid> nodes;
    Oid prev = kNullOid;
    // The walk stops once it has passed the count by one node, so a looping chain ends. For
    // example, count 3 on a loop stops after 4 nodes, and the size check then fails.
    for (Oid n = h.first; n != kNullOid && nodes.size() <= size_t(h.count); n = ReadNode(n).next) {
      EXPECT_EQ(ReadNode(n).prev, prev) << "node " << nodes.size() + 1;
      nodes.push_back(n);
      prev = n;
    }
    EXPECT_EQ(nodes.size(), size_t(h.count));
    EXPECT_EQ(h.last, prev);
    return nodes;
  }

  char LetterOf(Oid elem) {
    Item it(&db_, kTypeObject, kCls);
    it.SetOid(elem);
    it.Load();
    return char(it.value());
  }

  // The letters as stored in the file.
  std::string RawLetters(Oid list) {
    std::string s;
    for (Oid n : RawNodes(list)) s += LetterOf(ReadNode(n).elem);
    return s;
  }

  // The letters as the list object iterates them.
  std::string Letters(d_List& list) {
    std::string s;
    Item it(&db_, kTypeObject, kCls);
    list.Reset();
    while (list.HasMore()) {
      EXPECT_TRUE(list.Next(it));
      s += char(it.value());
    }
    // Once HasMore is false, Next must return false and leave the item with a null OID.
    EXPECT_FALSE(list.Next(it));
    EXPECT_EQ(it.oid(), kNullOid);
    return s;
  }

  // Object, file and a fresh load all hold `want`.
  void ExpectLetters(d_List& list, const std::string& want) {
    EXPECT_EQ(list.Count(), int(want.size()));
    EXPECT_EQ(Letters(list), want);
    EXPECT_EQ(RawLetters(list.oid()), want);
    // A separate instance opened afresh must iterate the same letters.
    EXPECT_EQ(Letters(*Open(list.oid())), want);
  }

  test::TempDir dir_;
  std::string path_;
  TestDb db_;
  std::vector<std::unique_ptr<Item>> items_;
  int roots_ = 0;
};

INSTANTIATE_TEST_SUITE_P(Modes, ListTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Cached" : "ByOid"; });

TEST_P(ListTest, OneNodeSetsBothEndsAndRemovingItEmptiesTheHeader) {
  auto list = NewList();
  Header h = ReadHeader(list->oid());
  EXPECT_EQ(h.first, kNullOid);
  EXPECT_EQ(h.last, kNullOid);
  EXPECT_EQ(h.count, 0);

  Item& a = New('A');
  list->Append(a);
  h = ReadHeader(list->oid());
  ASSERT_NE(h.first, kNullOid);
  EXPECT_EQ(h.last, h.first);
  EXPECT_EQ(h.count, 1);
  EXPECT_EQ(h.untyped, 0);
  EXPECT_EQ(db_.ElementType(h.first), kTypeListNode);
  NodeBytes n = ReadNode(h.first);
  EXPECT_EQ(n.prev, kNullOid);
  EXPECT_EQ(n.elem, a.oid());
  EXPECT_EQ(n.next, kNullOid);
  EXPECT_EQ(n.mark, 0);
  EXPECT_EQ(list->Position(), 1);
  EXPECT_EQ(list->CurrentElementOid(), a.oid());

  Oid node = h.first;
  // Positions are 1-based; removing the only node deletes the node, keeps the element, and leaves
  // the position at 0.
  list->RemoveAt(1);
  h = ReadHeader(list->oid());
  EXPECT_EQ(h.first, kNullOid);
  EXPECT_EQ(h.last, kNullOid);
  EXPECT_EQ(h.count, 0);
  EXPECT_NE(db_.ElementType(node), kTypeListNode);
  EXPECT_EQ(db_.ElementType(a.oid()), kTypeObject);
  EXPECT_EQ(list->Position(), 0);
  ExpectLetters(*list, "");
}

TEST_P(ListTest, MoveLeavesTheElementAtTheTarget) {
  struct Case {
    int from, to;
    const char* want;
  } cases[] = {
      {1, 4, "BCDA"}, {4, 1, "DABC"}, {2, 3, "ACBD"}, {3, 2, "ACBD"},
      {2, 2, "ABCD"}, {0, 2, "ABCD"}, {1, 5, "ABCD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + "->" + std::to_string(c.to));
    auto list = NewList("ABCD");
    list->Move(c.from, c.to);
    ExpectLetters(*list, c.want);
  }
}

TEST_P(ListTest, PositionsOutsideTheListAreRefused) {
  auto list = NewList("ABC");
  // Positions run from 1 to Count, so 0 and 4 give null for ElementAt.
  EXPECT_EQ(list->ElementAt(0), nullptr);
  EXPECT_EQ(list->ElementAt(4), nullptr);
  auto second = list->ElementAt(2);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(dynamic_cast<Item&>(*second).value(), 'B');

  Item into(&db_, kTypeObject, kCls);
  try {
    list->LoadElementAt(0, into);
    ADD_FAILURE() << "LoadElementAt(0) accepted";
  } catch (const qdb_Error& e) {
    EXPECT_STREQ(e.what(), "Error number: 74");
  }
  list->LoadElementAt(3, into);
  EXPECT_EQ(into.value(), 'C');

  struct Case {
    const char* what;
    std::function<void()> call;
  } refused[] = {
      {"LoadElementAt(4)", [&] { list->LoadElementAt(4, into); }},
      {"PositionAt(4)", [&] { list->PositionAt(4); }},
      {"PositionAt(-1)", [&] { list->PositionAt(-1); }},
      {"RemoveCurrent before first", [&] { list->Reset(), list->RemoveCurrent(); }},
      {"MarkCurrent before first", [&] { list->Reset(), list->MarkCurrent(); }},
      {"Replace before first", [&] { list->Reset(), list->ReplaceCurrentElementOid(into.oid()); }},
      {"RemoveAt(0) on reset", [&] { list->RemoveAt(0); }},
  };
  // Each refused call raises error 74 and leaves the list as it was.
  for (const Case& c : refused) EXPECT_EQ(ErrorNumber(c.call), 74) << c.what;
  ExpectLetters(*list, "ABC");
}

TEST_P(ListTest, RemovingAnElementTakesOnlyItsFirstNode) {
  Item& a = New('A');
  Item& b = New('B');
  Item& c = New('C');
  auto list = NewList();
  // A appears twice; IndexOf gives the first position, 1.
  for (Item* it : {&a, &b, &a}) list->Append(*it);
  EXPECT_EQ(list->IndexOf(a.oid()), 1);
  EXPECT_TRUE(list->RemoveElement(a));
  ExpectLetters(*list, "BA");
  // Only the first node went, so the remaining A is now at position 2.
  EXPECT_EQ(list->IndexOf(a.oid()), 2);
  EXPECT_TRUE(list->Contains(b));
  EXPECT_FALSE(list->Contains(c));
  EXPECT_FALSE(list->RemoveElement(c));
  EXPECT_THROW(list->RemoveElementChecked(c), ElementNotFound);
  list->RemoveElementChecked(b);
  ExpectLetters(*list, "A");
}

TEST_P(ListTest, ClearingAndDeletingRemoveNodesOnly) {
  auto list = NewList("ABC");
  std::vector<Oid> nodes = RawNodes(list->oid());
  std::vector<Oid> elems = list->ElementOids();
  list->ClearList();
  for (Oid n : nodes) EXPECT_NE(db_.ElementType(n), kTypeListNode);
  ExpectLetters(*list, "");

  // items_ holds A, B and C in the order they were made.
  for (auto& it : items_) list->Append(*it);  // A, B, C again
  nodes = RawNodes(list->oid());
  Oid oid = list->oid();
  list->DeletePersistent();
  EXPECT_EQ(list->oid(), kNullOid);
  EXPECT_NE(db_.ElementType(oid), kTypeList);
  for (Oid n : nodes) EXPECT_NE(db_.ElementType(n), kTypeListNode);
  std::string left;
  // The elements outlive both the clear and the delete.
  for (Oid e : elems) left += LetterOf(e);
  EXPECT_EQ(left, "ABC");
}

TEST_P(ListTest, TypingDecidesWhichElementsFit) {
  struct Case {
    int list_type, list_cls, elem_type, elem_cls;
    bool fits;
  } cases[] = {
      {kTypeObject, kCls, kTypeObject, kCls, true},
      {kTypeObject, kCls, kTypeObject, kCls + 1, false},
      {kTypeObject, kCls, kTypeInteger, 0, false},
      {0, kCls, kTypeObject, kCls, true},
      {kTypeInteger, 0, kTypeInteger, 0, true},
      {kTypeInteger, 0, kTypeObject, kCls, false},
      {0, 0, kTypeInteger, 0, true},
      {0, 0, kTypeObject, kCls + 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.list_type) + "/" + std::to_string(c.list_cls) + " <- " +
                 std::to_string(c.elem_type) + "/" + std::to_string(c.elem_cls));
    auto list = NewList();
    list->SetElementTyping(c.list_type, c.list_cls);
    Header h = ReadHeader(list->oid());
    EXPECT_EQ(h.type, c.list_type);
    EXPECT_EQ(h.cls, c.list_cls);
    // The typing survives a reload.
    list = Open(list->oid());
    Item& it = New('X', c.elem_type, c.elem_cls);
    int err = ErrorNumber([&] { list->Append(it); });
    // A refused append raises error 66 and leaves the count, in the object and in the header, at
    // zero.
    EXPECT_EQ(err, c.fits ? 0 : 66);
    EXPECT_EQ(list->Count(), c.fits ? 1 : 0);
    EXPECT_EQ(ReadHeader(list->oid()).count, c.fits ? 1 : 0);
  }

  // A refused transient object is not left in the file.
  auto typed = NewList();
  typed->SetElementTyping(kTypeObject, kCls);
  Item loose(&db_, kTypeObject, kCls + 1, 'Y');
  EXPECT_EQ(ErrorNumber([&] { typed->InsertFirst(loose); }), 66);
  // The element is checked before it is made persistent, so a refused transient item gets no OID.
  EXPECT_EQ(loose.oid(), kNullOid);
  // An accepted one is created and linked.
  Item fresh(&db_, kTypeObject, kCls, 'Z');
  typed->InsertFirst(fresh);
  EXPECT_NE(fresh.oid(), kNullOid);
  ExpectLetters(*typed, "Z");

  // The untyped flag makes a stored typing void; writing clears the flag.
  uint8_t h[16];
  ASSERT_TRUE(db_.ReadElement(typed->oid(), h, 16, 0, kTypeList));
  // Sets byte 8, the untyped flag, so the next open must ignore the stored typing, and any class
  // is accepted.
  h[8] = 1;
  ASSERT_TRUE(db_.RewriteElement(typed->oid(), h, 16, 0, kTypeList));
  auto untyped = Open(typed->oid());
  EXPECT_EQ(untyped->element_class(), 0);
  untyped->Append(New('W', kTypeObject, kCls + 1));
  // The append rewrote the header and cleared the flag.
  EXPECT_EQ(ReadHeader(untyped->oid()).untyped, 0);
  EXPECT_EQ(untyped->Count(), 2);
}

TEST_P(ListTest, WalksFromAnyStartAgreeWithTheStoredOrder) {
  auto list = NewList();
  for (int i = 0; i < 50; ++i) list->Append(New(char('0' + i)));
  std::vector<Oid> want;
  for (Oid n : RawNodes(list->oid())) want.push_back(ReadNode(n).elem);
  ASSERT_EQ(want.size(), 50u);

  // Near the first, the last and the current node, forwards and backwards.
  const int positions[] = {1, 50, 25, 26, 24, 2, 49, 10, 40, 37, 13, 50, 1, 30, 31, 3};
  auto fresh = Open(list->oid());
  for (int p : positions) {
    SCOPED_TRACE(p);
    list->PositionAt(p);
    EXPECT_EQ(list->Position(), p);
    EXPECT_EQ(list->CurrentElementOid(), want[p - 1]);
    // A fresh instance for each position, so the walk starts with no current node.
    auto single = Open(list->oid());
    single->PositionAt(p);
    EXPECT_EQ(single->CurrentElementOid(), want[p - 1]);
  }
  // Position 0 means before the first node, so the iteration that follows visits all 50 elements.
  fresh->PositionAt(0);
  EXPECT_EQ(fresh->Position(), 0);
  EXPECT_EQ(fresh->CurrentElementOid(), kNullOid);
  std::vector<Oid> seen;
  while (fresh->HasMore()) seen.push_back(fresh->NextOid());
  EXPECT_EQ(seen, want);
  EXPECT_EQ(fresh->NextOid(), kNullOid);
  EXPECT_EQ(fresh->NextObject(), nullptr);
  EXPECT_EQ(fresh->ElementOids(), want);

  // Iteration resumes after the current node.
  fresh->PositionAt(48);
  // After PositionAt(48), iteration resumes with the 49th element, want[48] in the 0-based vector.
  EXPECT_EQ(fresh->NextOid(), want[48]);
  auto obj = fresh->NextObject();
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(obj->oid(), want[49]);
  EXPECT_FALSE(fresh->HasMore());
}

TEST_P(ListTest, DamagedChainsEndInError73) {
  enum Where { kNext, kCount };
  struct Case {
    const char* what;
    Where where;
    std::function<uint32_t(const std::vector<Oid>& nodes, Oid elem)> value;
  } cases[] = {
      {"next loops back", kNext, [](auto& n, Oid) { return n[0]; }},
      {"next to an element", kNext, [](auto&, Oid e) { return e; }},
      {"next ends early", kNext, [](auto&, Oid) { return kNullOid; }},
      {"next to a free cell", kNext, [](auto&, Oid) { return MakeOid(1, 1300); }},
      {"count too high", kCount, [](auto&, Oid) { return 9u; }},
      {"count too low", kCount, [](auto&, Oid) { return 3u; }},
      {"count huge", kCount, [](auto&, Oid) { return 1000000000u; }},
      {"count negative", kCount, [](auto&, Oid) { return 0xFFFFFFFFu; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto list = NewList("ABCDE");
    Oid oid = list->oid();
    std::vector<Oid> nodes = RawNodes(oid);
    // The patch target is the third node's next field (payload + 8) or the header's count (payload
    // + 12).
    uint64_t at = c.where == kNext ? test::CellOffset(nodes[2]) + kShortPayloadOff + 8
                                   : test::CellOffset(oid) + kShortPayloadOff + 12;
    // Taken before the list is released: the value may need the node OIDs or the first element's
    // OID.
    std::string bytes = test::U32Bytes(c.value(nodes, list->ElementOids()[0]));
    list.reset();
    // The list is released and the file saved and closed before the patch, so nothing held in
    // memory overwrites the patched bytes and the reopen reads them.
    db_.CloseFile(true);
    test::PatchFile(path_, at, bytes);
    ASSERT_TRUE(db_.OpenFile(path_, ""));

    // The cached load, or the first walk of the whole chain, notices.
    EXPECT_EQ(ErrorNumber([&] {
                auto damaged = Open(oid);
                damaged->ElementOids();
              }),
              73);
    // Iterating and positioning stop: with an error or within the count.
    d_List plain(&db_);
    plain.SetOid(oid);
    // If even a plain load refuses the damage, there is nothing left to walk.
    if (ErrorNumber([&] { plain.Load(); }) != 0) continue;
    int steps = 0;
    ErrorNumber([&] {
      while (plain.HasMore() && steps < 100) plain.NextOid(), ++steps;
      plain.PositionAt(plain.Count());
      plain.PositionAt(1);
    });
    EXPECT_LE(steps, plain.Count());
  }
}

TEST_P(ListTest, MarkedNodesAreDeletedTogether) {
  auto list = NewList("ABCDE");
  list->PositionAt(2);
  list->MarkCurrent();
  list->PositionAt(4);
  list->MarkCurrent();
  EXPECT_TRUE(list->MarksPending());
  std::vector<Oid> nodes = RawNodes(list->oid());
  std::string marks;
  for (Oid n : nodes) marks += char('0' + ReadNode(n).mark);
  // The mark byte is 1 for positions 2 and 4 only.
  EXPECT_EQ(marks, "01010");

  // The marks are stored: another instance deletes the same nodes.
  auto other = Open(list->oid());
  other->DeleteMarked();
  EXPECT_FALSE(other->MarksPending());
  ExpectLetters(*other, "ACE");
  EXPECT_NE(db_.ElementType(nodes[1]), kTypeListNode);

  other->MarkAll();
  // Clearing after MarkAll leaves nothing to delete.
  other->ClearMarks();
  EXPECT_FALSE(other->MarksPending());
  other->DeleteMarked();
  ExpectLetters(*other, "ACE");

  other->MarkAll();
  other->DeleteMarked();
  ExpectLetters(*other, "");
  Header h = ReadHeader(other->oid());
  EXPECT_EQ(h.first, kNullOid);
  EXPECT_EQ(h.last, kNullOid);
}

TEST_P(ListTest, InsertionsLandWhereAsked) {
  struct Case {
    const char* what;
    std::function<void(d_List&, Item&)> insert;
    const char* want;
    int position;  // of the new node afterwards
  } cases[] = {
      {"InsertAt(0)", [](d_List& l, Item& x) { l.InsertAt(x, 0); }, "XABC", 1},
      {"InsertAt(2)", [](d_List& l, Item& x) { l.InsertAt(x, 2); }, "AXBC", 2},
      {"InsertAt(3)", [](d_List& l, Item& x) { l.InsertAt(x, 3); }, "ABXC", 3},
      {"InsertAt(9)", [](d_List& l, Item& x) { l.InsertAt(x, 9); }, "ABCX", 4},
      {"InsertFirst", [](d_List& l, Item& x) { l.InsertFirst(x); }, "XABC", 1},
      {"InsertElementAfter(0)", [](d_List& l, Item& x) { l.InsertElementAfter(0, x); }, "AXBC", 2},
      {"InsertElementAfter(2)", [](d_List& l, Item& x) { l.InsertElementAfter(2, x); }, "ABCX", 4},
      {"InsertElementBefore(0)", [](d_List& l, Item& x) { l.InsertElementBefore(0, x); }, "XABC", 1},
      {"InsertElementBefore(2)", [](d_List& l, Item& x) { l.InsertElementBefore(2, x); }, "ABXC", 3},
      {"InsertLastElement", [](d_List& l, Item& x) { l.InsertLastElement(x); }, "ABCX", 4},
      {"ReplaceElementAt(1)", [](d_List& l, Item& x) { l.ReplaceElementAt(1, x); }, "AXC", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto list = NewList("ABC");
    list->PositionAt(3);  // the walk must not depend on where the cursor was
    c.insert(*list, New('X'));
    EXPECT_EQ(list->Position(), c.position);
    EXPECT_EQ(LetterOf(list->CurrentElementOid()), 'X');
    ExpectLetters(*list, c.want);
  }
}

TEST_P(ListTest, CollectionInterfaceRefusesBadIndexesAndEmptyEnds) {
  auto list = NewList("ABC");
  Item& x = New('X');
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* message;
  } bad[] = {
      {"RetrieveElementAt(3)", [&] { list->RetrieveElementAt(3); }, "3"},
      {"RemoveElementAtIndex(-1)", [&] { list->RemoveElementAtIndex(-1); }, "-1"},
      {"ReplaceElementAt(3)", [&] { list->ReplaceElementAt(3, x); }, "3"},
      {"InsertElementAfter(3)", [&] { list->InsertElementAfter(3, x); }, "3"},
      {"InsertElementBefore(-2)", [&] { list->InsertElementBefore(-2, x); }, "-2"},
  };
  for (const Case& c : bad) {
    try {
      c.call();
      ADD_FAILURE() << c.what << " accepted";
    } catch (const InvalidIndex& e) {
      EXPECT_STREQ(e.what(), c.message) << c.what;
    }
  }
  ExpectLetters(*list, "ABC");

  EXPECT_EQ(dynamic_cast<Item&>(*list->RetrieveFirstElement()).value(), 'A');
  EXPECT_EQ(dynamic_cast<Item&>(*list->RetrieveLastElement()).value(), 'C');
  EXPECT_EQ(dynamic_cast<Item&>(*list->RetrieveElementAt(1)).value(), 'B');
  // Index 1 is B; the first element after that is A, leaving C.
  list->RemoveElementAtIndex(1);
  list->RemoveFirstElement();
  ExpectLetters(*list, "C");
  list->RemoveLastElement();
  ExpectLetters(*list, "");

  const std::function<void()> on_empty[] = {
      [&] { list->RemoveFirstElement(); },
      [&] { list->RemoveLastElement(); },
      [&] { list->RetrieveFirstElement(); },
      [&] { list->RetrieveLastElement(); },
  };
  for (const auto& call : on_empty) EXPECT_THROW(call(), ElementNotFound);
  // On an empty list, even index 0 is invalid for an insert after it.
  EXPECT_THROW(list->InsertElementAfter(0, x), InvalidIndex);
}

TEST_P(ListTest, EqualityTextAndAssignment) {
  auto source = NewList("ABC");
  auto copy = NewList();
  EXPECT_FALSE(copy->Equals(*source));
  // The copy takes the source's elements in order, and the source keeps them.
  source->AssignTo(*copy);
  ExpectLetters(*copy, "ABC");
  ExpectLetters(*source, "ABC");
  EXPECT_TRUE(copy->Equals(*source));
  // The text reads "set[3]" for a list of three.
  EXPECT_EQ(copy->Text(), "set[3]");
  copy->Move(1, 2);
  EXPECT_FALSE(copy->Equals(*source));
  // A list never equals an object that is not a list.
  EXPECT_FALSE(copy->Equals(New('A')));

  // Assigning to a typed list checks every element.
  auto typed = NewList();
  typed->SetElementTyping(kTypeObject, kCls + 1);
  EXPECT_EQ(ErrorNumber([&] { source->AssignTo(*typed); }), 66);
  // One element that does not fit refuses the whole assignment, and nothing is copied.
  EXPECT_EQ(typed->Count(), 0);
}

// The set a chain walk uses to notice a node met twice, through several
// doublings and with OIDs that share their low bits.
TEST(OidSetTest, NoticesEveryRepeatThroughGrowth) {
  // Starts with room for 3, so the inserts below pass through many doublings.
  OidSet set(3);
  // The null OID is never taken in.
  EXPECT_FALSE(set.Insert(kNullOid));
  for (uint32_t i = 1; i <= 5000; ++i) ASSERT_TRUE(set.Insert(MakeOid(i, 7))) << i;
  for (uint32_t i = 1; i <= 5000; ++i) ASSERT_FALSE(set.Insert(MakeOid(i, 7))) << i;
  // MakeOid(3, 8) to MakeOid(3, 1007) are all new, because s + 7 starts at 8 and never repeats
  // MakeOid(3, 7), giving 5000 + 1000 = 6000.
  for (uint32_t s = 1; s <= 1000; ++s) ASSERT_TRUE(set.Insert(MakeOid(3, s + 7))) << s;
  EXPECT_EQ(set.size(), 6000u);
}

}  // namespace
}  // namespace zlt
