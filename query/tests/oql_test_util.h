#pragma once
// Fixtures of the OQL tests: the guide's template database opened as a TV
// database, and a small database of our own with the attribute kinds the
// guide does not use (references, value lists, untyped lists).

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/cp1251.h"
#include "base/datetime.h"
#include "engine/d_database.h"
#include "engine/d_list.h"
#include "engine/d_ref.h"
#include "engine/d_value.h"
#include "engine/file_format.h"
#include "engine/schema.h"
#include "engine/tests/test_util.h"
#include "engine/user_object.h"
#include "query/oql_errors.h"
#include "query/oql_query.h"
#include "tvdata/tv_base.h"
#include "tvdata/tv_classes.h"
#include "tvdata/tv_settings.h"
#include "tvdata/tv_template.h"

namespace zlt::test {

// The message of the TOQLError `fn` raises (with its NUL, if any), or the
// what() of any other exception prefixed with "other: "; empty when it
// raises nothing.
template <typename Fn>
std::string OqlMessage(Fn fn) {
  try {
    fn();
  } catch (const TOQLError& e) {
    return e.message();
  } catch (const std::exception& e) {
    return std::string("other: ") + e.what();
  }
  return "";
}

inline std::vector<Oid> OidsOf(const v_d_Collection& c) { return c.ElementOids(); }

// The template database with its two channels; `chanel` is the first one.
class TvFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = dir_.File("tvbase.zlt");
    WriteTvTemplate(file_, false);
    ASSERT_TRUE(db_.OpenFile(file_, std::string(kTvAccessWord)));
    ASSERT_GE(db_.lChanel().Count(), 2);
    chanel_ = LoadChanel(0);
    ASSERT_GT(chanel_->List->Count(), 100);
    // The guide writes its window times to the minute; the first channel's
    // programmes are put on whole minutes so that "exactly at" means it.
    for (Oid oid : chanel_->List->ElementOids()) {
      std::unique_ptr<tPer> p = LoadPer(oid);
      p->dBegin = ExactMinute(p->dBegin);
      p->dEnd = ExactMinute(p->dEnd);
      p->Store();
    }
    all_ = chanel_->List->ElementOids();
  }

  int Count() const { return chanel_->List->Count(); }
  size_t Channels() { return size_t(db_.lChanel().Count()); }
  TDateTime Begin(size_t k) { return LoadPer(all_.at(k))->dBegin; }
  TDateTime End(size_t k) { return LoadPer(all_.at(k))->dEnd; }
  // A programme k of the first channel that starts exactly when the one
  // before it ends and ends exactly when the one after it starts.
  size_t Contiguous() {
    for (size_t k = 5; k + 2 < all_.size(); ++k)
      if (End(k - 1) == Begin(k) && End(k) == Begin(k + 1) && Begin(k + 2) > Begin(k + 1)) return k;
    ADD_FAILURE() << "no programme between two adjacent ones";
    return 1;
  }

  std::unique_ptr<tChanel> LoadChanel(size_t i) {
    auto c = std::make_unique<tChanel>(&db_);
    c->SetOid(db_.lChanel().ElementOids().at(i));
    c->Load();
    return c;
  }

  std::unique_ptr<tPer> LoadPer(Oid oid) {
    auto p = std::make_unique<tPer>(&db_);
    p->SetOid(oid);
    p->Load();
    return p;
  }

  // The channel's programmes that `pred` accepts, in list order, read
  // through the application class.
  template <typename Pred>
  std::vector<Oid> Where(tChanel& c, Pred pred) {
    std::vector<Oid> out;
    for (Oid oid : c.List->ElementOids())
      if (pred(*LoadPer(oid))) out.push_back(oid);
    return out;
  }

  // The guide's time window query, with an optional tail ("and(...)").
  static std::string WindowQuery(const std::string& t1, const std::string& t2, const std::string& tail = "") {
    return "select X from List.X where (X.dEnd>datetime'" + t1 + "')and(X.dBegin<=datetime'" + t2 + "')" + tail;
  }

  static TDateTime At(const std::string& text) {
    TDateTime t = 0;
    EXPECT_TRUE(TryParseDateTime(text, t)) << text;
    return t;
  }
  // A time as a query literal writes it.
  static std::string Text(TDateTime t) { return FormatDateTime("dd.mm.yyyy hh:nn:ss", t); }
  // The nearest whole minute, as a literal reads it.
  static TDateTime ExactMinute(TDateTime t) { return At(FormatDateTime("dd.mm.yyyy hh:nn:00", t + 0.5 / 86400)); }

  TempDir dir_;
  std::string file_;
  TTVBase db_;
  std::unique_ptr<tChanel> chanel_;
  std::vector<Oid> all_;  // the first channel's programmes
};

// Our own small schema:
//   1 TItem  n(int32) x(double) name(str) when(date-time) on(bool)
//            box(ref TBox) nums(list of d_Integer) kids(list of TItem)
//            day(d_Date member)
//   2 TBox   title(str) items(list of TItem) best(ref TItem)
// Roots: "lBox" (list of TBox), "lNums" (list of d_Integer), "lMixed"
// (untyped list), "theBox" (one TBox).
enum : int { kItemClass = 1, kBoxClass = 2 };

class TItem : public user_d_Object {
 public:
  explicit TItem(d_Database* db) : user_d_Object(db) {
    AddInt32(n);
    AddDouble(x);
    AddString(name);
    AddDateTime(when);
    AddBool(on);
    box = &AddRef(kBoxClass);
    nums = &AddList(0);
    kids = &AddList(kItemClass);
    day = &AddMember<d_Date>();
  }
  int ClassNumber() const override { return kItemClass; }
  int32_t n = 0;
  double x = 0;
  std::string name;
  TDateTime when = 0;
  bool on = false;
  d_Ref* box;
  d_List* nums;
  d_List* kids;
  d_Date* day;
};

class TBox : public user_d_Object {
 public:
  explicit TBox(d_Database* db) : user_d_Object(db) {
    AddString(title);
    items = &AddList(kItemClass);
    best = &AddRef(kItemClass);
  }
  int ClassNumber() const override { return kBoxClass; }
  std::string title;
  d_List* items;
  d_Ref* best;
};

// A database whose factory makes TItem and TBox.
class ItemDatabase : public d_Database {
 public:
  std::unique_ptr<d_Object> NewObjectForClass(int cls) override {
    if (cls == kItemClass) return std::make_unique<TItem>(this);
    if (cls == kBoxClass) return std::make_unique<TBox>(this);
    return nullptr;
  }
};

// Two boxes "A" (items a1..a3) and "B" (items b1, b2) with the numbers
// given in Build; an item's n is odd exactly when `on`, its day is its
// place in its box. Built as ItemDatabase (with the factory) or as a plain
// d_Database (without).
class ItemFixture : public ::testing::Test {
 protected:
  static constexpr char kWord[] = "items";

  void Build(bool with_factory) {
    file_ = dir_.File("items.qdb");
    ASSERT_TRUE(d_Database::CreateDatabaseFile(file_, 9, 4, kWord));
    db_ = with_factory ? std::unique_ptr<d_Database>(new ItemDatabase) : std::make_unique<d_Database>();
    ASSERT_TRUE(db_->OpenFile(file_, kWord));
    using Attr = SchemaBuilder::Attr;
    using Var = SchemaBuilder::Var;
    SchemaBuilder b;
    ASSERT_EQ(b.AddClass("TItem"), kItemClass);
    ASSERT_EQ(b.AddClass("TBox"), kBoxClass);
    b.AddAttribute(kItemClass, Attr{.name = "n", .code = kAttrInt32});
    b.AddAttribute(kItemClass, Attr{.name = "x", .code = kAttrDouble});
    b.AddAttribute(kItemClass, Attr{.name = "name", .code = kAttrLongText});
    b.AddAttribute(kItemClass, Attr{.name = "when", .code = kAttrDateTime});
    b.AddAttribute(kItemClass, Attr{.name = "on", .code = kAttrBoolean});
    b.AddAttribute(kItemClass, Attr{.name = "box", .code = kAttrRef, .direct_type = qdbfmt::kTypeObject,
                                    .target_class = kBoxClass});
    b.AddAttribute(kItemClass, Attr{.name = "nums", .code = kAttrList, .direct_type = qdbfmt::kTypeInteger});
    b.AddAttribute(kItemClass, Attr{.name = "kids", .code = kAttrList, .direct_type = qdbfmt::kTypeObject,
                                    .target_class = kItemClass});
    b.AddAttribute(kItemClass, Attr{.name = "day", .code = kAttrDate});
    b.AddAttribute(kBoxClass, Attr{.name = "title", .code = kAttrLongText});
    b.AddAttribute(kBoxClass, Attr{.name = "items", .code = kAttrList, .direct_type = qdbfmt::kTypeObject,
                                   .target_class = kItemClass});
    b.AddAttribute(kBoxClass, Attr{.name = "best", .code = kAttrRef, .direct_type = qdbfmt::kTypeObject,
                                   .target_class = kItemClass});
    b.AddVariable(Var{.name = "lBox", .code = kAttrList, .root_name = "lBox", .direct_type = qdbfmt::kTypeObject,
                      .target_class = kBoxClass});
    b.AddVariable(Var{.name = "lNums", .code = kAttrList, .root_name = "lNums", .direct_type = qdbfmt::kTypeInteger});
    b.Write(*db_, "items");
    db_->ForgetProject();

    boxes_ = std::make_unique<d_List>(db_.get());
    boxes_->SetElementTyping(qdbfmt::kTypeObject, kBoxClass);
    boxes_->CreatePersistent();
    ASSERT_TRUE(db_->AddRoot("lBox", boxes_->oid()));
    box_a_ = NewBox("A", {{"a1", 1, 0.5, {3, 1, 2}}, {"a2", 2, 1.5, {}}, {"a3", 3, 2.5, {7}}});
    box_b_ = NewBox("B", {{"b1", 10, -1, {5, 5}}, {"b2", 20, 4, {-4}}});
    ASSERT_TRUE(db_->AddRoot("theBox", box_a_->oid()));

    d_List nums(db_.get());
    nums.SetElementTyping(qdbfmt::kTypeInteger, 0);
    nums.CreatePersistent();
    for (int v : {4, 8, 15}) AppendInteger(nums, v);
    ASSERT_TRUE(db_->AddRoot("lNums", nums.oid()));

    d_List mixed(db_.get());
    mixed.CreatePersistent();
    AppendInteger(mixed, 42);
    mixed.Append(*box_b_);
    d_String s(db_.get());
    s.set_value("text");
    mixed.Append(s);
    ASSERT_TRUE(db_->AddRoot("lMixed", mixed.oid()));
  }

  void TearDown() override {
    if (db_ && db_->IsOpen()) db_->CloseFile(false);
  }

  struct ItemRow {
    std::string name;
    int32_t n;
    double x;
    std::vector<int> nums;
  };

  void AppendInteger(d_List& list, int v) {
    d_Integer i(db_.get());
    i.set_value(v);
    list.Append(i);
  }

  std::unique_ptr<TBox> NewBox(const std::string& title, const std::vector<ItemRow>& items) {
    auto box = std::make_unique<TBox>(db_.get());
    box->title = title;
    box->CreatePersistent();
    int day = 1;
    for (const ItemRow& row : items) {
      TItem item(db_.get());
      item.name = row.name;
      item.n = row.n;
      item.x = row.x;
      item.on = row.n % 2 == 1;
      item.when = EncodeDateTime(2026, 12, day, 12, 0, 0);
      item.day->set_date(EncodeDate(2026, 12, day++));
      item.box->SetTarget(box->oid());
      item.CreatePersistent();
      for (int v : row.nums) AppendInteger(*item.nums, v);
      item.Store();
      box->items->Append(item);
      item_oids_[row.name] = item.oid();
    }
    box->best->SetTarget(box->items->ElementOids().back());
    box->Store();
    boxes_->Append(*box);
    return box;
  }

  Oid Item(const std::string& name) { return item_oids_.at(name); }

  TempDir dir_;
  std::string file_;
  std::unique_ptr<d_Database> db_;
  std::unique_ptr<d_List> boxes_;
  std::unique_ptr<TBox> box_a_, box_b_;
  std::map<std::string, Oid> item_oids_;
};

}  // namespace zlt::test
