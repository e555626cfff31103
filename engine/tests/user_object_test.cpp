// Application objects on a real database with a small schema: a channel
// (name, zone, a d_String, a programme list, a d_SMemo), a programme (start,
// title, channel reference, flag, genre byte, picture memo) and a film derived
// from it (an inline short string). Covers the stored record, reopening,
// storing, deleting with the members, local-object protection, attribute
// values, the generic object, and the relationship pair channel.List <->
// programme.chanel kept from either side.
#include "engine/triggers.h"
#include "engine/user_object.h"

#include <gtest/gtest.h>

#include "base/datetime.h"
#include "base/le_bytes.h"
#include "engine/access_cipher.h"
#include "engine/d_database.h"
#include "engine/d_list.h"
#include "engine/d_memo.h"
#include "engine/d_ref.h"
#include "engine/d_value.h"
#include "engine/file_format.h"
#include "engine/qdb_errors.h"
#include "engine/schema.h"
#include "engine/tests/test_util.h"

namespace zlt {
namespace {

using namespace qdbfmt;

// The class numbers follow the order in which SetUp adds classes to the schema builder: tChanel,
// then tPer, then tFilm, which is derived from tPer. SetUp asserts two of them.
constexpr int kChanelClass = 1, kPerClass = 2, kFilmClass = 3;
// Attribute numbers of the relationship pair.
constexpr int kChanelList = 4, kPerChanel = 3;
// This word is the password for creating and opening the file. It is also the key that
// PrintableEncipher uses when the test checks the stored short string.
constexpr char kWord[] = "abcdefghi";

// The order of the Add calls gives the attribute numbers and record offsets noted beside them. It
// has to match the order of the attributes in SetUp's schema. Members kept in elements of their
// own take a 4-byte OID, so the record is 20 bytes.
class tChanel : public user_d_Object {
 public:
  explicit tChanel(d_Database* db) : user_d_Object(db) {
    AddString(name);                                  // 1  [0..3]
    AddInt32(zone);                                   // 2  [4..7]
    info = &AddMember<d_String>();                    // 3  [8..11]
    // The list holds programmes, and it is paired with attribute 3 of tPer, the chanel reference.
    // This matches the schema's target_class, relation_class and inverse for List.
    List = &AddList(kPerClass, kPerClass, kPerChanel);  // 4  [12..15]
    notes = &AddMember<d_SMemo>();                    // 5  [16..19]
  }
  int ClassNumber() const override { return kChanelClass; }

  std::string name;
  int32_t zone = 0;
  d_String* info;
  d_List* List;
  d_SMemo* notes;
};

// The record is an 8-byte date, 4-byte OIDs, and one byte each for flag and genre: 22 bytes.
// GenericObjectTest checks this size through the bound base class.
class tPer : public user_d_Object {
 public:
  explicit tPer(d_Database* db) : user_d_Object(db) {
    AddDateTime(dBegin);                              // 1  [0..7]
    AddString(title);                                 // 2  [8..11]
    // The reference targets a channel, and its inverse is the channel's attribute 4, List. This is
    // what keeps the list and the reference in step in the relationship tests.
    chanel = &AddRef(kChanelClass, kChanelList);      // 3  [12..15]
    AddBool(flag);                                    // 4  [16]
    AddByte(genre);                                   // 5  [17]
    picture = &AddMember<d_AMemo>();                  // 6  [18..21]
  }
  int ClassNumber() const override { return kPerClass; }

  TDateTime dBegin = 0;
  std::string title;
  d_Ref* chanel;
  bool flag = false;
  uint8_t genre = 0;
  d_AMemo* picture;
};

// The film continues tPer's record. Attribute 7 starts at offset 22 and takes 41 bytes, a length
// byte plus 40 characters. That gives the 63-byte record the tests expect.
class tFilm : public tPer {
 public:
  explicit tFilm(d_Database* db) : tPer(db) {
    AddShortString(director, 40);                     // 7  [22..62]
  }
  int ClassNumber() const override { return kFilmClass; }

  std::string director;
};

// The factory maps a stored class number to its C++ class. It is what lets MakeObject and
// ElementAt return a tFilm for a film element. An unknown class number gives nullptr.
class TvDb : public d_Database {
 public:
  std::unique_ptr<d_Object> NewObjectForClass(int cls) override {
    switch (cls) {
      case kChanelClass: return std::make_unique<tChanel>(this);
      case kPerClass: return std::make_unique<tPer>(this);
      case kFilmClass: return std::make_unique<tFilm>(this);
      default: return nullptr;
    }
  }

 protected:
  // Deletion by OID builds the typed object and goes through its DeletePersistent, so its members
  // and relationships are handled as for an object in hand. An OID that yields no object is
  // skipped.
  void DeleteAppObject(Oid oid) override {
    if (std::unique_ptr<d_Object> obj = MakeObject(oid)) obj->DeletePersistent();
  }
};

using Attr = SchemaBuilder::Attr;

class UserObjectTest : public ::testing::Test {
 protected:
  // Each test gets a new file with the three-class schema. The attribute order in each class must
  // mirror the Add calls of its C++ class, or offsets and numbers would disagree.
  void SetUp() override {
    file_ = dir_.File("tv.qdb");
    ASSERT_TRUE(d_Database::CreateDatabaseFile(file_, 9, 1, kWord));
    ASSERT_TRUE(db_.OpenFile(file_, kWord));
    SchemaBuilder b;
    int chanel = b.AddClass("tChanel");
    int per = b.AddClass("tPer");
    // tFilm is given per as its base, so its only attribute, director, is numbered after tPer's
    // six attributes.
    int film = b.AddClass("tFilm", per);
    b.AddAttribute(chanel, Attr{.name = "name", .code = kAttrLongText});
    b.AddAttribute(chanel, Attr{.name = "zone", .code = kAttrInt32});
    b.AddAttribute(chanel, Attr{.name = "info", .code = kAttrString});
    // List and chanel name each other as inverses. ClassesMatchTheSchema checks this as
    // inverse_attr 3 and 4.
    b.AddAttribute(chanel, Attr{.name = "List", .code = kAttrList, .direct_type = kTypeObject, .target_class = per,
                                .relation_class = per, .inverse = "chanel"});
    b.AddAttribute(chanel, Attr{.name = "notes", .code = kAttrMemo});
    b.AddAttribute(per, Attr{.name = "dBegin", .code = kAttrDateTime});
    b.AddAttribute(per, Attr{.name = "title", .code = kAttrLongText});
    b.AddAttribute(per, Attr{.name = "chanel", .code = kAttrInverseRef, .target_names = {"TCHANEL"},
                             .relation_class = chanel, .inverse = "List"});
    b.AddAttribute(per, Attr{.name = "flag", .code = kAttrBoolean});
    b.AddAttribute(per, Attr{.name = "genre", .code = kAttrByte});
    b.AddAttribute(per, Attr{.name = "picture", .code = kAttrAMemo});
    b.AddAttribute(film, Attr{.name = "director", .code = kAttrShortString, .length = 40});
    b.Write(db_, "tv");
    // These checks run after Write and confirm that the constants at the top of the file match the
    // numbers the builder handed out.
    ASSERT_EQ(chanel, kChanelClass);
    ASSERT_EQ(film, kFilmClass);
  }

  // The local object goes out of scope as soon as its record is created. Tests keep only the OID
  // and load fresh copies later.
  Oid NewChanel(const std::string& name, int32_t zone = 6) {
    tChanel c(&db_);
    c.name = name;
    c.zone = zone;
    c.CreatePersistent();
    return c.oid();
  }
  Oid NewPer(const std::string& title) {
    tPer p(&db_);
    p.title = title;
    p.CreatePersistent();
    return p.oid();
  }
  // Get always reads a new object back from the database, so a check sees what was stored rather
  // than the state of an object still in memory.
  template <typename T>
  std::unique_ptr<T> Get(Oid oid) {
    auto obj = std::make_unique<T>(&db_);
    obj->SetOid(oid);
    obj->Load();
    return obj;
  }
  std::vector<Oid> ListOf(Oid chanel) { return Get<tChanel>(chanel)->List->ElementOids(); }
  Oid ChanelOf(Oid per) { return Get<tPer>(per)->chanel->target(); }
  // Any of three element types counts as removed. This keeps the tests independent of which type a
  // deleted element shows.
  bool Gone(Oid oid) {
    int type = db_.ElementType(oid);
    return type == kTypeDeleted || type == kTypeFree || type == kTypeInvalid;
  }

  test::TempDir dir_;
  std::string file_;
  TvDb db_;
};

// The C++ classes agree with the stored schema: sizes and relationship numbers.
TEST_F(UserObjectTest, ClassesMatchTheSchema) {
  const TqdbProject& p = db_.Project();
  // The record size each C++ class computes from its Add calls must equal the record_size stored
  // for its schema class.
  EXPECT_EQ(tChanel(&db_).RecordSize(), size_t(p.Class(kChanelClass)->record_size));
  EXPECT_EQ(tPer(&db_).RecordSize(), size_t(p.Class(kPerClass)->record_size));
  EXPECT_EQ(tFilm(&db_).RecordSize(), size_t(p.Class(kFilmClass)->record_size));
  // attrs is indexed from 0 while attribute numbers start at 1, hence the subtraction.
  EXPECT_EQ(p.Class(kChanelClass)->attrs[kChanelList - 1].inverse_attr, kPerChanel);
  EXPECT_EQ(p.Class(kPerClass)->attrs[kPerChanel - 1].inverse_attr, kChanelList);
}

TEST_F(UserObjectTest, CreateReopenLoadGivesTheSameValues) {
  const TDateTime begin = EncodeDateTime(2024, 3, 4, 21, 30, 0, 0);
  Oid chanel, film;
  {
    tChanel c(&db_);
    c.name = "Channel One";
    c.zone = -4;
    c.info->set_value("a long description");
    c.notes->set_lines({"first", "second"});
    c.CreatePersistent();
    chanel = c.oid();
    tFilm f(&db_);
    f.dBegin = begin;
    f.title = "Solaris";
    f.flag = true;
    f.genre = 7;
    f.picture->set_data("GIF89a");
    f.director = "Tarkovsky";
    f.CreatePersistent();
    film = f.oid();
    // Appending the film also writes the channel's OID into the film's reference, which the record
    // check at offset 12 then sees.
    c.List->Append(f);
  }
  // The stored record: type 9, the class number, the packed layout.
  EXPECT_EQ(db_.ElementType(film), kTypeObject);
  EXPECT_EQ(db_.ElementClass(film), kFilmClass);
  // The size works out as 63 = 22 bytes of tPer + 1 length byte + 40 characters of director.
  ASSERT_EQ(db_.ElementSize(film), 63u);
  uint8_t rec[63];
  ASSERT_TRUE(db_.ReadElement(film, rec, sizeof rec, kFilmClass, kTypeObject));
  // The offsets are: 0 the date as a double, 8 the title string's OID, 12 the chanel reference, 16
  // flag, 17 genre, 18 the picture memo's OID, and 22 director's length byte.
  EXPECT_EQ(GetF64(rec), begin);
  EXPECT_EQ(db_.ElementType(GetU32(rec + 8)), kTypeString);
  EXPECT_EQ(GetU32(rec + 12), chanel);  // linked by the list
  EXPECT_EQ(rec[16], 1);
  EXPECT_EQ(rec[17], 7);
  EXPECT_EQ(db_.ElementType(GetU32(rec + 18)), kTypeAMemo);
  EXPECT_EQ(rec[22], 9);  // length byte, then the enciphered characters
  EXPECT_EQ(std::string(reinterpret_cast<char*>(rec + 23), 9), PrintableEncipher("Tarkovsky", kWord));

  // Closing and reopening makes every value below come from the file rather than from memory.
  db_.CloseFile(true);
  ASSERT_TRUE(db_.OpenFile(file_, kWord));
  std::unique_ptr<d_Object> obj = db_.MakeObject(chanel);
  auto* c = dynamic_cast<tChanel*>(obj.get());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->name, "Channel One");
  EXPECT_EQ(c->zone, -4);
  EXPECT_EQ(c->info->value(), "a long description");
  EXPECT_EQ(c->notes->lines(), (TextArray{"first", "second"}));
  EXPECT_EQ(c->List->element_class(), kPerClass);
  ASSERT_EQ(c->List->Count(), 1);
  std::unique_ptr<d_Object> element = c->List->ElementAt(1);
  auto* f = dynamic_cast<tFilm*>(element.get());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->oid(), film);
  EXPECT_EQ(f->dBegin, begin);
  EXPECT_EQ(f->title, "Solaris");
  EXPECT_TRUE(f->flag);
  EXPECT_EQ(f->genre, 7);
  EXPECT_EQ(f->picture->data(), "GIF89a");
  EXPECT_EQ(f->director, "Tarkovsky");
  EXPECT_EQ(f->chanel->target(), chanel);

  // A list whose stored header lost its typing is still told its element class.
  uint8_t header[16];
  // Zeroing bytes 10 and 11 of the list's 16-byte header removes its stored typing. A new load
  // must still get kPerClass from the class's List attribute.
  ASSERT_TRUE(db_.ReadElement(c->RecordOid(kChanelList), header, sizeof header, 0, kTypeList));
  header[10] = header[11] = 0;
  ASSERT_TRUE(db_.RewriteElement(c->RecordOid(kChanelList), header, sizeof header, 0, kTypeList));
  EXPECT_EQ(Get<tChanel>(chanel)->List->element_class(), kPerClass);
}

TEST_F(UserObjectTest, StoreWritesChangedValuesAndMembers) {
  Oid chanel = NewChanel("Old name");
  auto c = Get<tChanel>(chanel);
  // The member OIDs are captured before Store so the test can show that Store rewrites the
  // existing elements instead of creating new ones.
  Oid name_oid = c->RecordOid(1);
  Oid info_oid = c->RecordOid(3);
  c->name = "New name";
  c->zone = 12;
  c->info->set_value("changed");
  c->notes->set_lines({"x"});
  c->Store();
  auto again = Get<tChanel>(chanel);
  EXPECT_EQ(again->name, "New name");
  EXPECT_EQ(again->zone, 12);
  EXPECT_EQ(again->info->value(), "changed");
  EXPECT_EQ(again->notes->lines(), TextArray{"x"});
  // The elements are rewritten in place.
  EXPECT_EQ(again->RecordOid(1), name_oid);
  EXPECT_EQ(again->RecordOid(3), info_oid);

  // A transient object stores nothing and stays transient.
  tChanel transient(&db_);
  // An object without an OID has nothing to store into, so Store creates no record and no member
  // elements.
  transient.Store();
  EXPECT_EQ(transient.oid(), kNullOid);
  EXPECT_EQ(transient.RecordOid(1), kNullOid);
}

TEST_F(UserObjectTest, CreatingTwiceGivesIndependentElements) {
  tChanel c(&db_);
  c.name = "A";
  c.CreatePersistent();
  Oid first = c.oid(), first_name = c.RecordOid(1);
  c.name = "B";
  // A second CreatePersistent on an object that already has an OID makes a new record with new
  // member elements. The first record keeps "A".
  c.CreatePersistent();
  EXPECT_NE(c.oid(), first);
  EXPECT_NE(c.RecordOid(1), first_name);
  EXPECT_EQ(Get<tChanel>(first)->name, "A");
  EXPECT_EQ(Get<tChanel>(c.oid())->name, "B");
  // Each record has a list of its own.
  EXPECT_NE(Get<tChanel>(first)->RecordOid(4), c.RecordOid(4));
}

TEST_F(UserObjectTest, DeleteRemovesTheMembersElements) {
  tChanel c(&db_);
  c.name = "gone";
  c.info->set_value("info");
  c.notes->set_lines({"a"});
  c.CreatePersistent();
  Oid per = NewPer("stays");
  auto p = Get<tPer>(per);
  // This append links p to the channel. After the channel is deleted, p's reference has to read as
  // null.
  c.List->Append(*p);
  Oid record = c.oid();
  // These are the name, info, List and notes elements. zone, attribute 2, is stored inline and has
  // no element to check.
  std::vector<Oid> members = {c.RecordOid(1), c.RecordOid(3), c.RecordOid(4), c.RecordOid(5)};
  for (Oid m : members) ASSERT_FALSE(Gone(m));
  c.DeletePersistent();
  EXPECT_EQ(c.oid(), kNullOid);
  EXPECT_TRUE(Gone(record));
  for (Oid m : members) EXPECT_TRUE(Gone(m)) << OidText(m);
  // The list's element stays, no longer linked to the channel.
  EXPECT_FALSE(Gone(per));
  EXPECT_EQ(ChanelOf(per), kNullOid);

  // A programme takes its text and picture with it and leaves its channel's list.
  Oid chanel = NewChanel("keeps");
  auto q = Get<tPer>(NewPer("goes"));
  q->chanel->SetTarget(chanel);
  q->Store();
  ASSERT_EQ(ListOf(chanel).size(), 1u);
  Oid title = q->RecordOid(2), picture = q->RecordOid(6);
  // Here the deletion goes through the database by OID, with no object of the programme involved.
  db_.DeleteByOid(q->oid());
  EXPECT_TRUE(Gone(title));
  EXPECT_TRUE(Gone(picture));
  EXPECT_TRUE(ListOf(chanel).empty());
}

TEST_F(UserObjectTest, MembersRefuseDirectCreateAndDelete) {
  tChanel c(&db_);
  c.CreatePersistent();
  tPer p(&db_);
  p.CreatePersistent();
  // These are members of persistent objects. Both CreatePersistent and DeletePersistent, called
  // through member-function pointers, must throw qdb_Error with this message.
  d_Object* members[] = {c.info, c.List, c.notes, p.picture, p.chanel};
  for (d_Object* m : members) {
    for (auto op : {&d_Object::CreatePersistent, &d_Object::DeletePersistent}) {
      try {
        (m->*op)();
        ADD_FAILURE() << "a member was changed directly";
      } catch (const qdb_Error& e) {
        EXPECT_STREQ(e.what(), "Illegal operation with local object");
      }
    }
  }
  // Still stored: the refusals touched nothing.
  EXPECT_FALSE(Gone(c.info->oid()));
  EXPECT_FALSE(Gone(c.List->oid()));
}

TEST_F(UserObjectTest, AttributeValuesByNumber) {
  const TDateTime begin = EncodeDateTime(2024, 1, 2, 3, 4, 5, 0);
  tFilm f(&db_);
  f.dBegin = begin;
  f.title = "T";
  f.flag = true;
  f.genre = 200;
  f.director = "D";
  struct Case {
    int attr;
    Variant value;
  } cases[] = {{1, DateTimeValue{begin}}, {2, "T"}, {3, Variant()}, {4, true},
               {5, int64_t{200}},         {6, Variant()}, {7, "D"}, {0, Variant()}, {8, Variant()}};
  for (const Case& c : cases) EXPECT_EQ(f.AttributeValue(c.attr), c.value) << c.attr;
  tChanel c(&db_);
  c.zone = -3;
  EXPECT_EQ(c.AttributeValue(2), Variant(int64_t{-3}));
  // A list attribute has no plain value either.
  EXPECT_TRUE(c.AttributeValue(kChanelList).IsUnassigned());
  // Member objects by number: members and references only.
  EXPECT_EQ(c.MemberObject(kChanelList), c.List);
  EXPECT_EQ(f.MemberObject(kPerChanel), f.chanel);
  // Attribute 2 is an inline integer, so there is no member object for it.
  EXPECT_EQ(c.MemberObject(2), nullptr);
}

TEST_F(UserObjectTest, ClearAndAssign) {
  tFilm f(&db_);
  f.title = "T";
  f.genre = 3;
  f.director = "D";
  f.picture->set_data("pic");
  f.chanel->SetTargetOnly(NewChanel("c"));
  f.CreatePersistent();
  tFilm copy(&db_);
  // AssignTo copies values, member contents and the reference's target, but no OIDs. The copy
  // stays transient, and its title has no element yet.
  f.AssignTo(copy);
  EXPECT_EQ(copy.oid(), kNullOid);
  EXPECT_EQ(copy.title, "T");
  EXPECT_EQ(copy.genre, 3);
  EXPECT_EQ(copy.director, "D");
  EXPECT_EQ(copy.picture->data(), "pic");
  EXPECT_EQ(copy.chanel->target(), f.chanel->target());
  EXPECT_EQ(copy.RecordOid(2), kNullOid);  // the copy has no element of its own yet
  // Clear returns the object to an empty transient state: no OID, empty values and members, no
  // reference target, no member OIDs.
  f.Clear();
  EXPECT_EQ(f.oid(), kNullOid);
  EXPECT_EQ(f.title, "");
  EXPECT_EQ(f.genre, 0);
  EXPECT_EQ(f.director, "");
  EXPECT_EQ(f.picture->data(), "");
  EXPECT_EQ(f.chanel->target(), kNullOid);
  EXPECT_EQ(f.RecordOid(2), kNullOid);
}

TEST_F(UserObjectTest, StringHelpers) {
  // Either a null database or a null OID reads as an empty string.
  EXPECT_EQ(ReadString(nullptr, 5), "");
  EXPECT_EQ(ReadString(&db_, kNullOid), "");
  Oid s = kNullOid;
  WriteString(db_, s, "one");
  ASSERT_NE(s, kNullOid);
  EXPECT_EQ(db_.ElementType(s), kTypeString);
  Oid kept = s;
  // Writing to an OID that already exists rewrites that element and keeps the OID.
  WriteString(db_, s, "two");
  EXPECT_EQ(s, kept);
  EXPECT_EQ(ReadString(&db_, s), "two");

  Oid lines = kNullOid;
  // Writing an empty list of lines creates no element, and writing one to an existing element
  // leaves its lines as they were.
  WriteLines(db_, lines, {});
  EXPECT_EQ(lines, kNullOid);
  WriteLines(db_, lines, {"a", "b"});
  ASSERT_NE(lines, kNullOid);
  EXPECT_EQ(db_.ElementType(lines), kTypeSMemo);
  EXPECT_EQ(ReadLines(&db_, lines), (TextArray{"a", "b"}));
  WriteLines(db_, lines, {});  // leaves the stored lines alone
  EXPECT_EQ(ReadLines(&db_, lines), (TextArray{"a", "b"}));
}

// ---------------------------------------------------------------- generic object

class GenericObjectTest : public UserObjectTest {
 protected:
  // Every generic-object test starts from one channel and a film linked to it through its
  // reference.
  void SetUp() override {
    UserObjectTest::SetUp();
    chanel_ = NewChanel("Generic");
    tFilm f(&db_);
    f.dBegin = EncodeDate(2023, 5, 6);
    f.title = "Title";
    f.flag = true;
    f.genre = 4;
    f.picture->set_data("bytes");
    f.director = "Director";
    f.chanel->SetTarget(chanel_);
    f.CreatePersistent();
    film_ = f.oid();
  }
  Oid chanel_ = kNullOid, film_ = kNullOid;
};

TEST_F(GenericObjectTest, UnboundLoadReadsTheElementsOwnClassAndRecord) {
  // An unbound generic object takes its class and record layout from the element it loads: here
  // the full 63-byte film.
  s_user_d_Object g(&db_);
  g.SetOid(film_);
  g.Load();
  EXPECT_FALSE(g.bound());
  EXPECT_EQ(g.ClassNumber(), kFilmClass);
  EXPECT_EQ(g.ElementType(), kTypeObject);
  EXPECT_EQ(g.RecordSize(), 63u);
  auto app = Get<tFilm>(film_);
  for (int attr : {1, 2, 4, 5, 7}) EXPECT_EQ(g.AttributeValue(attr), app->AttributeValue(attr)) << attr;
  // Through the schema a reference reads as its target's OID.
  EXPECT_EQ(g.AttributeValue(kPerChanel), Variant(int64_t{chanel_}));
  EXPECT_TRUE(g.AttributeValue(99).IsUnassigned());
}

TEST_F(GenericObjectTest, MemberObjectsAreMadeOnceAsDetachedCopies) {
  s_user_d_Object g(&db_);
  g.SetOid(film_);
  g.Load();
  auto* picture = dynamic_cast<d_AMemo*>(g.MemberObject(6));
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->data(), "bytes");
  // Member objects are detached copies with a null OID, so changing one does not touch the stored
  // element.
  EXPECT_EQ(picture->oid(), kNullOid);
  EXPECT_EQ(g.MemberObject(6), picture);  // kept in its slot
  auto* ref = dynamic_cast<d_Ref*>(g.MemberObject(kPerChanel));
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->target(), chanel_);
  EXPECT_EQ(ref->target_class(), kChanelClass);
  EXPECT_EQ(ref->inverse_attr(), kChanelList);
  // An inline attribute comes back wrapped in a d_Value, and the long-text title as a d_String.
  auto* begin = dynamic_cast<d_Value*>(g.MemberObject(1));
  ASSERT_NE(begin, nullptr);
  EXPECT_EQ(begin->GetValue(), g.AttributeValue(1));
  auto* title = dynamic_cast<d_String*>(g.MemberObject(2));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->value(), "Title");
  EXPECT_EQ(g.MemberObject(99), nullptr);

  // The target of a reference as a bound generic object of its class.
  std::unique_ptr<s_user_d_Object> target = g.MakeTargetObject(*ref);
  ASSERT_NE(target, nullptr);
  EXPECT_TRUE(target->bound());
  EXPECT_EQ(target->ClassNumber(), kChanelClass);
  EXPECT_EQ(target->AttributeValue(1), Variant("Generic"));
  d_Ref none(&db_);
  // A reference without a target gives no object.
  EXPECT_EQ(g.MakeTargetObject(none), nullptr);

  // Replacing a member puts the given object into the slot, without its OID.
  auto replacement = std::make_unique<d_AMemo>(&db_);
  // The replacement is given the stored OID, yet it comes out with kNullOid, like the members
  // MemberObject makes.
  replacement->SetOid(g.OidAt(6));
  d_AMemo* raw = replacement.get();
  g.ReplaceMemberObject(6, std::move(replacement));
  EXPECT_EQ(g.MemberObject(6), raw);
  EXPECT_EQ(raw->oid(), kNullOid);
}

TEST_F(GenericObjectTest, StoreOnlyWhenUnbound) {
  s_user_d_Object unbound(&db_);
  unbound.SetOid(film_);
  unbound.Load();
  unbound.SetAttributeValue(5, int64_t{9});
  // Unbound, Store writes back the whole record it read, so the film's director survives a change
  // made through the generic object.
  unbound.Store();
  EXPECT_EQ(Get<tFilm>(film_)->genre, 9);
  EXPECT_EQ(Get<tFilm>(film_)->director, "Director");  // the whole record kept

  s_user_d_Object bound(&db_);
  // Bound to tPer, the object sees a 22-byte record. Its Store leaves the film alone, as the
  // unchanged genre 9 shows.
  bound.BindToClass(kTypeObject, kPerClass);
  EXPECT_EQ(bound.RecordSize(), 22u);
  bound.SetOid(film_);
  bound.Load();  // a film read through its base class
  EXPECT_EQ(bound.AttributeValue(5), Variant(int64_t{9}));
  bound.SetAttributeValue(5, int64_t{1});
  bound.Store();
  EXPECT_EQ(Get<tFilm>(film_)->genre, 9);
}

TEST_F(GenericObjectTest, BoundLoadRefreshesTheMembersItMade) {
  s_user_d_Object g(&db_);
  g.BindToClass(kTypeObject, kPerClass);
  g.SetOid(film_);
  g.Load();
  d_Object* genre = g.MemberObject(5);
  d_Object* title = g.MemberObject(2);
  d_Object* ref = g.MemberObject(kPerChanel);
  ASSERT_TRUE(genre && title && ref);
  auto app = Get<tFilm>(film_);
  app->genre = 11;
  app->title = "Renamed";
  app->chanel->SetTargetOnly(kNullOid);
  app->Store();
  // Reloading a bound object updates the member objects it already made, so earlier pointers stay
  // valid and show the new values.
  g.Load();
  EXPECT_EQ(g.MemberObject(5), genre);
  EXPECT_EQ(dynamic_cast<d_Value*>(genre)->GetValue(), Variant(int64_t{11}));
  EXPECT_EQ(g.MemberObject(2), title);
  EXPECT_EQ(dynamic_cast<d_String*>(title)->value(), "Renamed");
  EXPECT_EQ(dynamic_cast<d_Ref*>(ref)->target(), kNullOid);
}

TEST_F(GenericObjectTest, AsApplicationObject) {
  s_user_d_Object g(&db_);
  g.SetOid(film_);
  g.Load();
  // AsApplicationObject goes through TvDb's factory, so a film element comes back as a tFilm with
  // the same OID and values.
  std::unique_ptr<d_Object> obj = g.AsApplicationObject();
  auto* f = dynamic_cast<tFilm*>(obj.get());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->oid(), film_);
  EXPECT_EQ(f->title, "Title");
  EXPECT_EQ(f->director, "Director");
  EXPECT_EQ(f->picture->data(), "bytes");
  EXPECT_EQ(f->chanel->target(), chanel_);
}

// ---------------------------------------------------------------- relationships

TEST_F(UserObjectTest, RefBasics) {
  Oid chanel = NewChanel("c");
  d_Ref a(&db_), b(&db_), none(&db_);
  a.SetTargetOnly(chanel);
  b.SetTargetOnly(chanel);
  EXPECT_EQ(a.Text(), "-->" + OidText(chanel));
  EXPECT_TRUE(a.Equals(b));
  EXPECT_TRUE(a.CompareWithValue(b));
  EXPECT_FALSE(a.Equals(none));
  d_Object same_oid(&db_);
  same_oid.SetOid(chanel);
  // Equals only compares references with references, so a plain object with the same OID is not
  // equal.
  EXPECT_FALSE(a.Equals(same_oid));  // only references compare
  EXPECT_EQ(a.ElementType(), kTypeObject);
  EXPECT_EQ(a.StoredClassNumber(), kChanelClass);
  EXPECT_EQ(a.oid(), kNullOid);  // no element of its own
  std::unique_ptr<d_Object> fetched = a.Fetch();
  ASSERT_NE(dynamic_cast<tChanel*>(fetched.get()), nullptr);
  EXPECT_EQ(static_cast<tChanel*>(fetched.get())->name, "c");
  EXPECT_EQ(none.Fetch(), nullptr);
  // Bound to a class, the reference answers without asking; a new target asks again.
  b.BindToClass(kTypeString, 77);
  EXPECT_EQ(b.ElementType(), kTypeString);
  EXPECT_EQ(b.StoredClassNumber(), 77);
  b.SetTargetOnly(NewPer("p"));
  EXPECT_EQ(b.StoredClassNumber(), kPerClass);
}

TEST_F(UserObjectTest, RelationshipListLinksAndUnlinksItsElements) {
  Oid chanel = NewChanel("c");
  Oid p1 = NewPer("1"), p2 = NewPer("2"), p3 = NewPer("3");
  auto c = Get<tChanel>(chanel);
  // Every way in links the element to the channel.
  c->List->Append(*Get<tPer>(p1));
  c->List->InsertFirst(*Get<tPer>(p2));
  // Position 2 counts from 1, so p3 lands between p2 and p1.
  c->List->InsertAt(*Get<tPer>(p3), 2);
  for (Oid p : {p1, p2, p3}) EXPECT_EQ(ChanelOf(p), chanel);
  EXPECT_EQ(c->List->ElementOids(), (std::vector<Oid>{p2, p3, p1}));
  // Moving inside the list changes no relationship.
  c->List->Move(1, 3);
  for (Oid p : {p1, p2, p3}) EXPECT_EQ(ChanelOf(p), chanel);
  // Every way out unlinks it.
  EXPECT_TRUE(c->List->RemoveElement(*Get<tPer>(p3)));
  EXPECT_EQ(ChanelOf(p3), kNullOid);
  // Move(1, 3) turned p2, p3, p1 into p3, p1, p2, and removing p3 left p1, p2. Position 1 is
  // therefore p1, the element that gets unlinked here.
  c->List->PositionAt(1);
  c->List->MarkCurrent();
  c->List->DeleteMarked();
  EXPECT_EQ(ChanelOf(p1), kNullOid);
  EXPECT_EQ(ChanelOf(p2), chanel);
  c->List->ClearList();
  EXPECT_EQ(ChanelOf(p2), kNullOid);
  EXPECT_EQ(c->List->Count(), 0);
}

TEST_F(UserObjectTest, LinkingADerivedElementKeepsItsWholeRecord) {
  Oid chanel = NewChanel("c");
  tFilm f(&db_);
  f.director = "Kept";
  f.CreatePersistent();
  auto c = Get<tChanel>(chanel);
  // Linking rewrites the film's reference. Its record must keep all 63 bytes rather than being cut
  // to tPer's 22.
  c->List->Append(f);
  auto again = Get<tFilm>(f.oid());
  EXPECT_EQ(again->chanel->target(), chanel);
  EXPECT_EQ(again->director, "Kept");
  EXPECT_EQ(db_.ElementSize(f.oid()), 63u);
}

TEST_F(UserObjectTest, SettingTheReferenceKeepsTheChannelListsInStep) {
  Oid one = NewChanel("one"), two = NewChanel("two");
  auto p = Get<tPer>(NewPer("p"));
  Oid per = p->oid();
  p->chanel->SetTarget(one);
  // Setting the same target a second time must not add a second list entry.
  p->chanel->SetTarget(one);  // the same target again: still once in the list
  p->Store();
  EXPECT_EQ(ListOf(one), std::vector<Oid>{per});
  EXPECT_EQ(ChanelOf(per), one);
  // Moving to another channel takes it off the old channel's list.
  p->chanel->SetTarget(two);
  p->Store();
  EXPECT_TRUE(ListOf(one).empty());
  EXPECT_EQ(ListOf(two), std::vector<Oid>{per});
  p->chanel->ClearTarget();
  p->Store();
  EXPECT_TRUE(ListOf(two).empty());
  EXPECT_EQ(ChanelOf(per), kNullOid);
}

TEST_F(UserObjectTest, ObjectsInMemoryStayInStepWithTheUpkeep) {
  Oid chanel = NewChanel("c");
  auto c = Get<tChanel>(chanel);
  // The list in memory is changed behind its back by the reference's upkeep
  // and then changed through itself: nothing may be lost.
  auto p = Get<tPer>(NewPer("p"));
  p->chanel->SetTarget(chanel);
  p->Store();
  auto q = Get<tPer>(NewPer("q"));
  // c was loaded before p linked itself to the channel. The append must keep p, so the list ends
  // as p then q.
  c->List->Append(*q);
  EXPECT_EQ(ListOf(chanel), (std::vector<Oid>{p->oid(), q->oid()}));
  // The element in hand learns its new reference: storing it keeps the link.
  q->title = "changed";
  // The append already set q's reference. Storing q with that reference keeps the link instead of
  // clearing it.
  q->Store();
  EXPECT_EQ(ChanelOf(q->oid()), chanel);
  EXPECT_EQ(q->chanel->target(), chanel);
}

TEST_F(UserObjectTest, WriteTriggersSeeTheStoredObject) {
  Oid chanel = NewChanel("before");
  std::string seen_stored, seen_new;
  // The trigger sees the stored object and the new one. Returning false refuses the store, which
  // throws qdbTriggerException.
  int id = RegisterTrigger(TriggerKind::kWrite, kChanelClass,
                           [&](d_Database&, const d_Object* stored, d_Object& obj, void*) {
                             seen_stored = stored ? dynamic_cast<const tChanel&>(*stored).name : "(none)";
                             seen_new = dynamic_cast<tChanel&>(obj).name;
                             return seen_new != "refused";
                           });
  auto c = Get<tChanel>(chanel);
  c->name = "after";
  c->Store();
  EXPECT_EQ(seen_stored, "before");
  EXPECT_EQ(seen_new, "after");
  c->name = "refused";
  EXPECT_THROW(c->Store(), qdbTriggerException);
  // The trigger is removed by the id that RegisterTrigger returned. The refused Store left the
  // stored name at "after".
  UnregisterTrigger(id);
  EXPECT_EQ(Get<tChanel>(chanel)->name, "after");
}

TEST_F(UserObjectTest, LinksWaitForATransientOwner) {
  Oid chanel = NewChanel("c");
  Oid other = NewPer("other");
  tPer p(&db_);
  // p has no OID yet, so the channel's list cannot name it. The link is made by CreatePersistent.
  p.chanel->SetTarget(chanel);  // nothing to link yet
  EXPECT_TRUE(ListOf(chanel).empty());
  p.CreatePersistent();
  EXPECT_EQ(ListOf(chanel), std::vector<Oid>{p.oid()});
  // The same on the list side: a list filled before its channel exists.
  tChanel c(&db_);
  // The same applies to the list side: the element gets its reference only when the channel is
  // created.
  c.List->Append(*Get<tPer>(other));
  EXPECT_EQ(ChanelOf(other), kNullOid);
  c.CreatePersistent();
  EXPECT_EQ(ChanelOf(other), c.oid());
}

}  // namespace
}  // namespace zlt
