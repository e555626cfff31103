// Sorting stored lists, the stable and unstable list iterators, and the
// list interface's concat and append.
#include "engine/list_sort.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/datetime.h"
#include "base/le_bytes.h"
#include "engine/d_database.h"
#include "engine/d_list.h"
#include "engine/d_value.h"
#include "engine/file_format.h"
#include "engine/list_iterators.h"
#include "engine/qdb_errors.h"
#include "engine/schema.h"
#include "engine/tests/db_test_util.h"
#include "engine/tests/test_util.h"

namespace zlt {
namespace {

using namespace qdbfmt;
using Attr = SchemaBuilder::Attr;
using test::HookedDatabase;

// A list whose class typing stands for the class alone, not its descendants.
class NarrowList : public d_List {
 public:
  using d_List::d_List;
  // Allows only the class itself and none of its descendants; a class of 0 or below gives an empty
  // set.
  std::bitset<256> AllowedClasses(int cls) const override {
    std::bitset<256> set;
    if (cls > 0) set.set(size_t(cls));
    return set;
  }
};

// Builds a schema in which tFilm derives from tPer. tPer has a date, a text and a list attribute;
// year belongs only to tFilm.
class ListToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With an access word, so that the texts read back are deciphered ones.
    file_ = dir_.File("sort.qdb");
    ASSERT_TRUE(d_Database::CreateDatabaseFile(file_, 9, 1, "word"));
    ASSERT_TRUE(db_.OpenFile(file_, "word"));
    SchemaBuilder b;
    per_ = b.AddClass("tPer");
    film_ = b.AddClass("tFilm", per_);
    b.AddAttribute(per_, Attr{.name = "dBegin", .code = kAttrDateTime});
    b.AddAttribute(per_, Attr{.name = "title", .code = kAttrString});
    b.AddAttribute(per_, Attr{.name = "lWeeks", .code = kAttrList});
    b.AddAttribute(film_, Attr{.name = "year", .code = kAttrInt32});
    // The schema is written into the open database before any record is made.
    b.Write(db_, "tv");
  }

  // A programme record laid out by the schema's offsets.
  Oid NewPer(int cls, TDateTime begin, const std::string& title) {
    const TqdbProject& p = db_.Project();
    const TqdbClass& c = *p.Class(cls);
    // The record starts as zeroed bytes of the class's record size. Attribute indexes from
    // AttrByName and field offsets are both 1-based, hence the two "- 1".
    std::vector<uint8_t> rec(size_t(c.record_size), 0);
    PutF64(&rec[size_t(c.attrs[size_t(p.AttrByName(cls, "dBegin")) - 1].offset - 1)], begin);
    // The title field holds the 32-bit oid of a separately stored string, not the text itself.
    PutU32(&rec[size_t(c.attrs[size_t(p.AttrByName(cls, "title")) - 1].offset - 1)], NewString(title));
    return db_.CreateElement(rec.data(), rec.size(), cls, kTypeObject);
  }
  Oid NewString(const std::string& text) { return test::NewString(db_, text); }
  std::string StringAt(Oid oid) { return test::StringAt(db_, oid); }
  // The typing is set before CreatePersistent. Each oid is wrapped in a d_Object only to be
  // appended.
  void Fill(d_List& list, int type, int cls, const std::vector<Oid>& elements) {
    list.SetElementTyping(type, cls);
    list.CreatePersistent();
    for (Oid e : elements) {
      d_Object element(&db_);
      element.SetOid(e);
      list.Append(element);
    }
  }
  // The element order as stored, read through a fresh list object.
  std::vector<Oid> Stored(Oid list_oid) {
    // A fresh object shows what is in the file, not what the test's own list object holds in
    // memory.
    d_List list(&db_);
    list.SetOid(list_oid);
    list.Load();
    return list.ElementOids();
  }
  std::vector<std::string> Texts(const std::vector<Oid>& oids) {
    std::vector<std::string> out;
    for (Oid o : oids) out.push_back(StringAt(o));
    return out;
  }

  test::TempDir dir_;
  std::string file_;
  HookedDatabase db_;
  int per_ = 0, film_ = 0;
};

// ---------------------------------------------------------------- sort

TEST_F(ListToolsTest, SortsByDateThenTextIgnoringCase) {
  TDateTime early = EncodeDateTime(2024, 3, 1, 6, 0, 0, 0);
  TDateTime noon = EncodeDateTime(2024, 3, 1, 12, 0, 0, 0);
  TDateTime late = EncodeDateTime(2024, 3, 1, 21, 30, 0, 0);
  Oid beta = NewPer(per_, late, "beta");
  Oid zed = NewPer(per_, noon, "zed");
  Oid alpha = NewPer(film_, late, "Alpha");  // a derived class, read through tPer
  Oid alpha2 = NewPer(per_, late, "ALPHA2");
  Oid x = NewPer(per_, early, "x");
  d_List list(&db_);
  Fill(list, kTypeObject, per_, {beta, zed, alpha, alpha2, x});

  // The order is by time first: x (06:00), then zed (12:00), then the three 21:30 records by title
  // ignoring case: Alpha, ALPHA2, beta. The film record is read through tPer's attributes.
  SortList(list, {"dBegin", "title"});
  const std::vector<Oid> by_time_then_title = {x, zed, alpha, alpha2, beta};
  EXPECT_EQ(list.ElementOids(), by_time_then_title);
  EXPECT_EQ(Stored(list.oid()), by_time_then_title);
  EXPECT_EQ(list.Count(), 5);
  EXPECT_EQ(db_.calls, "b1c1");  // one level, committed
  // After the commit, no level is left open.
  EXPECT_EQ(db_.Level(), 0);

  // Byte order would put "ALPHA2" before "Alpha".
  SortList(list, {"title"});
  // Ignoring case, "alpha" is a prefix of "alpha2" and so comes first.
  EXPECT_EQ(Stored(list.oid()), (std::vector<Oid>{alpha, alpha2, beta, x, zed}));
}

TEST_F(ListToolsTest, SortsStringListsByTheirText) {
  // Windows-1251: "\xE5" е, "\xC5\xC0" ЕА, "\xA8" Ё, "\xC6" Ж.
  const std::vector<std::string> texts = {"pear", "\xC6", "Apple", "\xA8", "banana", "\xE5", "apricot", "\xC5\xC0"};
  std::vector<Oid> oids;
  for (const std::string& t : texts) oids.push_back(NewString(t));
  d_List list(&db_);
  Fill(list, kTypeString, 0, oids);
  // With no names given, string elements sort by their own text. Latin comes before Cyrillic. е
  // comes before ЕА as the shorter text once case is ignored, and Ё falls between the Е words and
  // Ж.
  SortList(list, {});
  EXPECT_EQ(Texts(Stored(list.oid())),
            (std::vector<std::string>{"Apple", "apricot", "banana", "pear", "\xE5", "\xC5\xC0", "\xA8", "\xC6"}));
}

TEST_F(ListToolsTest, UnsuitableListsAndAttributesAreRefusedBeforeAnyChange) {
  // The begin times are small raw TDateTime values; only their order matters here.
  Oid a = NewPer(per_, 2, "a"), b = NewPer(per_, 1, "b");
  Oid s1 = NewString("s2"), s2 = NewString("s1");
  d_ChStr ch(&db_);
  ch.SetValue("c");
  ch.CreatePersistent();
  d_List untyped(&db_), classed(&db_), strings(&db_), chstrs(&db_);
  Fill(untyped, 0, 0, {a, b});
  Fill(classed, kTypeObject, per_, {a, b});
  Fill(strings, kTypeString, 0, {s1, s2});
  Fill(chstrs, kTypeChStr, 0, {ch.oid()});
  // The cases cover these rules: an untyped list is refused, attribute names must match exactly,
  // an attribute only in a subclass is not seen through the base class, a list attribute is not a
  // scalar, and string elements have no attributes.
  const struct {
    d_List& list;
    std::vector<std::string> names;
    std::string text;
  } cases[] = {
      {untyped, {"dBegin"}, "Sort: list not typified"},
      {classed, {"dBegin", "nope"}, "Sort: attribute \"nope\" does not exist"},
      {classed, {"Title"}, "Sort: attribute \"Title\" does not exist"},  // names are exact
      {classed, {"year"}, "Sort: attribute \"year\" does not exist"},    // only in the subclass
      {classed, {"lWeeks"}, "Sort: attribute \"lWeeks\" does not have scalar value"},
      {chstrs, {}, "Sort: objects into the list don't have scalar value"},
      {strings, {"title"}, "Sort: objects into the list don't have attributes"},
  };
  for (const auto& c : cases) {
    std::vector<Oid> before = Stored(c.list.oid());
    EXPECT_EQ(test::ErrorMessage([&] { SortList(c.list, c.names); }), c.text);
    // ErrorMessage checks the text; EXPECT_THROW checks that the type is std::runtime_error.
    EXPECT_THROW(SortList(c.list, c.names), std::runtime_error) << c.text;
    // A refused sort must leave the stored order as it was.
    EXPECT_EQ(Stored(c.list.oid()), before) << c.text;
  }
  EXPECT_EQ(db_.calls, "");  // no level was begun
}

TEST_F(ListToolsTest, AListInOrderKeepsItsNodes) {
  Oid a = NewPer(per_, 1, "a"), b = NewPer(per_, 2, "b"), c = NewPer(per_, 2, "c");
  d_List list(&db_);
  Fill(list, kTypeObject, per_, {a, b, c});
  // Reads the first 16 bytes of the stored list record, which are compared before and after the
  // sort.
  auto header = [&] {
    uint8_t h[16];
    EXPECT_TRUE(db_.ReadElement(list.oid(), h, sizeof h, 0, kTypeList));
    return std::string(reinterpret_cast<char*>(h), sizeof h);
  };
  const std::string before = header();
  // b and c share dBegin 2 and keep their order, so the list is already sorted.
  SortList(list, {"dBegin"});
  EXPECT_EQ(header(), before);  // the same first and last nodes: nothing rewritten
  EXPECT_EQ(Stored(list.oid()), (std::vector<Oid>{a, b, c}));
}

TEST_F(ListToolsTest, FailureAfterClearingAbortsTheLevel) {
  // The film sorts last; re-appending it fails the narrowed typing after the
  // list was cleared and three elements appended again.
  Oid f = NewPer(film_, 9, "f"), p1 = NewPer(per_, 3, "p1"), p2 = NewPer(per_, 1, "p2"), p3 = NewPer(per_, 2, "p3");
  // The sort order would be p2 (1), p3 (2), p1 (3), then f (9). The narrow view over the same
  // stored list refuses f, the tFilm record, when it is appended again.
  d_List wide(&db_);
  Fill(wide, kTypeObject, per_, {f, p1, p2, p3});
  NarrowList narrow(&db_);
  narrow.SetOid(wide.oid());
  narrow.Load();
  EXPECT_EQ(test::ErrorMessage([&] { SortList(narrow, {"dBegin"}); }), "Error number: 66");
  // One level was begun and then aborted rather than committed.
  EXPECT_EQ(db_.calls, "b1a1");
  EXPECT_EQ(db_.Level(), 0);
  const std::vector<Oid> original = {f, p1, p2, p3};
  EXPECT_EQ(Stored(wide.oid()), original);
  EXPECT_EQ(narrow.ElementOids(), original);  // the object follows the file again
  // The count is restored along with the elements.
  EXPECT_EQ(narrow.Count(), 4);
}

TEST(SortKeyTest, Order) {
  // Each row: a < b.
  const std::pair<Variant, Variant> less[] = {
      {Variant(), Variant(int64_t{-5})},
      {Variant(1.5), Variant(int64_t{2})},
      {Variant(int64_t{2}), Variant(DateTimeValue{2.5})},
      {Variant(false), Variant(true)},
      {Variant(int64_t{99}), Variant("a")},
      {Variant("abc"), Variant("ABD")},
      {Variant("AB"), Variant("abc")},
      {Variant("z"), Variant(TextArray{"a"})},
  };
  for (const auto& [a, b] : less) {
    EXPECT_LT(CompareSortKeys(a, b), 0) << KindName(a.kind()) << " " << KindName(b.kind());
    EXPECT_GT(CompareSortKeys(b, a), 0) << KindName(a.kind()) << " " << KindName(b.kind());
  }
  // Cyrillic letters also compare equal across case.
  EXPECT_EQ(CompareSortKeys(Variant("\xE0\xE1z"), Variant("\xC0\xC1Z")), 0);  // абz, АБZ
  // An integer and a double of equal value are equal keys.
  EXPECT_EQ(CompareSortKeys(Variant(int64_t{3}), Variant(3.0)), 0);
}

// ---------------------------------------------------------------- iterators

class IteratorTest : public ListToolsTest {
 protected:
  void SetUp() override {
    ListToolsTest::SetUp();
    for (const char* t : {"A", "B", "C", "D", "E"}) oids_.push_back(NewString(t));
    // Five strings A to E in an untyped list.
    Fill(list_, 0, 0, oids_);
  }
  std::string Current(d_Iterator& it) {
    std::unique_ptr<d_Object> e = it.CurrentElement();
    // A string's Text is its value in quotes; a removed position gives a null element and so
    // "none".
    return e ? e->Text() : "none";
  }
  std::string Contents() {
    std::string out;
    for (const std::string& t : Texts(Stored(list_.oid()))) out += t;
    return out;
  }

  std::vector<Oid> oids_;
  d_List list_{&db_};
};

TEST_F(IteratorTest, MovingOutsideTheRangeIsRefused) {
  for (bool stable : {true, false}) {
    std::unique_ptr<d_Iterator> it = CreateIterator(list_, stable);
    SCOPED_TRACE(stable ? "stable" : "unstable");
    EXPECT_EQ(it->IsStable(), stable);
    // Positions are 1-based: the first element is at 1, and after five advances the iterator is at
    // 6, which is AtEnd.
    EXPECT_EQ(it->position(), 1);
    EXPECT_EQ(Current(*it), "\"A\"");
    std::string seen;
    for (; !it->AtEnd(); it->Advance()) seen += Current(*it);
    EXPECT_EQ(seen, "\"A\"\"B\"\"C\"\"D\"\"E\"");
    EXPECT_EQ(it->position(), 6);
    EXPECT_THROW(it->Advance(), NotMoreElements);
    EXPECT_THROW(it->CurrentElement(), NotMoreElements);
    EXPECT_THROW(it->ReplaceCurrentElement(nullptr), NotMoreElements);
    it->Reset();
    // After Reset the iterator is on position 1, which is not AtBeginning. One StepBack moves it
    // before the first element, which is AtBeginning, and a further StepBack throws.
    EXPECT_FALSE(it->AtBeginning());
    it->StepBack();
    EXPECT_TRUE(it->AtBeginning());
    EXPECT_THROW(it->StepBack(), NotMoreElements);
    EXPECT_THROW(it->CurrentElement(), NotMoreElements);
  }
  // Moving and failed calls never change the list.
  EXPECT_EQ(Contents(), "ABCDE");
}

TEST_F(IteratorTest, StableIteratorAppliesChangesWhenReleased) {
  d_String x(&db_);
  x.SetValue("X");  // transient: created on replacement
  {
    // Changes are held in the iterator until it is destroyed at the end of this block.
    d_ListStableIterator it(list_);
    it.ReplaceCurrentElement(&x);  // 1: A -> X
    it.Advance();
    it.ReplaceCurrentElement(nullptr);  // 2: B removed
    it.Advance();
    it.Advance();
    it.ReplaceCurrentElement(nullptr);  // 4: D removed
    // Nothing reaches the list yet, and positions keep their elements.
    EXPECT_EQ(Contents(), "ABCDE");
    // Position 4 was removed, so it gives no element but does not throw.
    EXPECT_EQ(Current(it), "none");
    it.StepBack();
    EXPECT_EQ(Current(it), "\"C\"");
    it.Advance();
    it.Advance();
    EXPECT_EQ(Current(it), "\"E\"");
    // Replacing with a transient object makes it persistent at once, so it already has an oid.
    EXPECT_NE(x.oid(), kNullOid);
    // Each removed position holds kNullOid in place of its element.
    EXPECT_EQ(it.elements(), (std::vector<Oid>{x.oid(), kNullOid, oids_[2], kNullOid, oids_[4]}));
  }
  // On release the replacement is stored, the removed positions are dropped and no marks are left
  // pending.
  EXPECT_EQ(Contents(), "XCE");
  EXPECT_EQ(list_.Count(), 3);
  EXPECT_FALSE(list_.MarksPending());
  // The removed elements themselves stay stored.
  EXPECT_EQ(StringAt(oids_[1]), "B");
}

TEST_F(IteratorTest, UnstableIteratorChangesTheListAtOnce) {
  d_String y(&db_);
  y.SetValue("Y");
  d_ListUnstableIterator it(list_);
  it.Advance();
  // Removal shifts the next element into the current position, so C is now current.
  it.ReplaceCurrentElement(nullptr);  // B removed, C moves up
  EXPECT_EQ(Contents(), "ACDE");
  EXPECT_EQ(Current(it), "\"C\"");
  it.ReplaceCurrentElement(&y);
  EXPECT_EQ(Contents(), "AYDE");
  it.Advance();
  it.Advance();
  it.Advance();
  // Three advances from position 2 reach position 5, one past the live count of 4.
  EXPECT_TRUE(it.AtEnd());  // against the live count of 4
}

// ---------------------------------------------------------------- concat, append

TEST_F(IteratorTest, ConcatMakesANewListAndAppendTakesASnapshot) {
  d_List other(&db_);
  Fill(other, 0, 0, {NewString("F"), oids_[0]});
  // Concat makes a new persistent list with both lists' elements in order, duplicates kept, and
  // leaves both sources unchanged.
  std::unique_ptr<d_List> both = Concat(list_, other);
  ASSERT_NE(both->oid(), kNullOid);
  EXPECT_NE(both->oid(), list_.oid());
  std::string joined;
  for (const std::string& t : Texts(Stored(both->oid()))) joined += t;
  EXPECT_EQ(joined, "ABCDEFA");
  EXPECT_EQ(Contents(), "ABCDE");

  // The source's elements are taken before appending, so the list is appended onto itself once
  // rather than growing without end.
  AppendAll(list_, list_);  // the list onto itself: once
  EXPECT_EQ(Contents(), "ABCDEABCDE");
}

TEST_F(IteratorTest, ConcatKeepsASharedTypingAndAppendChecksIt) {
  d_List strings(&db_), more(&db_), ints(&db_);
  Fill(strings, kTypeString, 0, {oids_[0]});
  Fill(more, kTypeString, 0, {oids_[1]});
  d_Integer n(&db_);
  n.SetValue(7);
  n.CreatePersistent();
  Fill(ints, kTypeInteger, 0, {n.oid()});
  std::unique_ptr<d_List> same = Concat(strings, more);
  EXPECT_EQ(same->element_type(), kTypeString);
  // When the typings differ, the new list is untyped and still holds both elements.
  std::unique_ptr<d_List> mixed = Concat(strings, ints);
  EXPECT_EQ(mixed->element_type(), 0);
  EXPECT_EQ(mixed->Count(), 2);
  // AppendAll checks each element against the target's typing: an integer into a string list
  // fails, and the target keeps its stored elements.
  EXPECT_EQ(test::ErrorMessage([&] { AppendAll(strings, ints); }), "Error number: 66");
  EXPECT_EQ(Stored(strings.oid()), std::vector<Oid>{oids_[0]});
}

}  // namespace
}  // namespace zlt
