// The TV schema on a real file: a new database, objects stored through
// TTVBase read back equal after reopening, the relationship pairs, attribute
// values for queries, the signature and root checks at open, and the root
// banks of aborted transactions.
#include "tvdata/tv_base.h"

#include <gtest/gtest.h>

#include "base/cp1251.h"
#include "base/datetime.h"
#include "base/le_bytes.h"
#include "engine/access_cipher.h"
#include "engine/file_format.h"
#include "engine/qdb_errors.h"
#include "engine/schema.h"
#include "engine/tests/db_test_util.h"
#include "engine/tests/test_util.h"
#include "tvdata/tv_schema.h"
#include "tvdata/tv_settings.h"
#include "tvdata/weeks.h"

namespace zlt {
namespace {

using test::ErrorMessage;

// Each test gets a fresh database file made by CreateEmptyTvDatabase in its own temporary
// directory, opened with the TV access word.
class TvBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = dir_.File("tvbase.zlt");
    CreateEmptyTvDatabase(file_);
    Open();
  }
  void Open() { ASSERT_TRUE(db_.OpenFile(file_, std::string(kTvAccessWord))); }
  void Reopen() {
    // Closes the file (argument true) and opens it again, so the checks that follow read what
    // reached the file.
    db_.CloseFile(true);
    Open();
  }
  // A channel with one programme, appended to the channel list.
  Oid AddChanel(const std::string& name, int32_t zone) {
    // Builds and stores the channel, then appends it to the channels root; no programme is added
    // here.
    tChanel c(&db_);
    c.name = name;
    c.zone = zone;
    c.CreatePersistent();
    db_.lChanel().Append(c);
    return c.oid();
  }
  Oid AddPer(Oid chanel, TDateTime begin, const std::string& desc) {
    // The programme lasts one hour (1/24 of a day). It is stored first, then appended to the
    // loaded channel's List, and the relationship fills in its channel reference.
    tPer p(&db_);
    p.dBegin = begin;
    p.dEnd = begin + 1.0 / 24;
    p.desc = desc;
    p.CreatePersistent();
    LoadTvObject<tChanel>(db_, chanel)->List->Append(p);
    return p.oid();
  }

  test::TempDir dir_;
  std::string file_;
  TTVBase db_;
};

TEST_F(TvBaseTest, NewDatabaseHasTheSchemaAndEmptyRoots) {
  EXPECT_EQ(db_.lGroup().Count(), 0);
  EXPECT_EQ(db_.lChanel().Count(), 0);
  EXPECT_EQ(db_.lUpdates().Count(), 0);
  EXPECT_EQ(db_.lAlarm().Count(), 0);
  // A new database already has a stored SysInfo object with an empty login and no favourites
  // lines.
  EXPECT_NE(db_.SysInfo().oid(), kNullOid);
  EXPECT_EQ(db_.SysInfo().login, "");
  EXPECT_TRUE(db_.SysInfo().favourites->lines().empty());
  EXPECT_TRUE(db_.StringsEnciphered());

  const TqdbProject& p = db_.Project();
  // The schema has seven classes numbered 1 to 7. Each has kind 20 and no superclass, and its
  // record size matches kTvRecordSize indexed by class number, as does the size a fresh object of
  // that class reports.
  ASSERT_EQ(p.classes().size(), 7u);
  for (int cls = 1; cls <= 7; ++cls) {
    SCOPED_TRACE(cls);
    const TqdbClass* c = p.Class(cls);
    EXPECT_EQ(c->kind, 20);
    EXPECT_EQ(c->super, 0);
    EXPECT_EQ(c->record_size, kTvRecordSize[cls]);
    EXPECT_EQ(NewTvObject(&db_, cls)->RecordSize(), size_t(kTvRecordSize[cls]));
  }
  EXPECT_TRUE(p.constants().empty());
  // Of the five root variables, index 2 is SysInfo, kept as a struct attribute.
  ASSERT_EQ(p.variables().size(), 5u);
  EXPECT_EQ(p.variables()[2].root_name, kRootSysInfo);
  EXPECT_EQ(p.variables()[2].code, kAttrStruct);
  // The relationship pairs point at each other.
  EXPECT_EQ(p.Class(kClassChanel)->attrs[tChanel::aList - 1].inverse_attr, tPer::aChanel);
  EXPECT_EQ(p.Class(kClassPer)->attrs[tPer::aChanel - 1].inverse_attr, tChanel::aList);
  EXPECT_EQ(p.Class(kClassChanel)->attrs[tChanel::aLWeeks - 1].inverse_attr, tUpdates::aLUpdated);
  EXPECT_EQ(p.Class(kClassUpdates)->attrs[tUpdates::aLUpdated - 1].inverse_attr, tChanel::aLWeeks);
}

TEST_F(TvBaseTest, EveryClassReadsBackEqualAfterReopening) {
  const TDateTime begin = EncodeDateTime(2026, 12, 14, 21, 30, 0, 0);
  // Text is stored as single-byte CP1251, so every Cyrillic literal is converted before it is
  // stored or compared.
  const std::string title = Utf8ToCp1251("Вечерние новости. Главное за день");
  Oid chanel, per, group, entry, week, alarm;
  {
    tChanel c(&db_);
    c.name = Utf8ToCp1251("Первый");
    c.zone = -7;
    c.info->set_value(Utf8ToCp1251("Общественный канал"));
    // The explicit length keeps the embedded zero byte, so binary data must round-trip byte for
    // byte.
    c.logo->set_data(std::string("GIF89a\x01\x00", 8));
    c.site = "http://example.org/";
    c.userName = Utf8ToCp1251("Мой первый");
    c.CreatePersistent();
    db_.lChanel().Append(c);
    chanel = c.oid();
    per = AddPer(chanel, begin, title);
    // AddPer stored the programme without these fields; they are set on a loaded copy and stored
    // again.
    auto p = LoadTvObject<tPer>(db_, per);
    p->flag = true;
    p->alarm = true;
    p->genre = 14;
    p->picture->set_data("GIF89a");
    p->Store();

    tUserChanel u(&db_);
    // ShownName returns the user name when one is set, as the check after reopening confirms, so
    // the entry is named "Мой первый".
    u.name = c.ShownName();
    u.chanel->SetTarget(chanel);
    u.zone = 4;
    u.CreatePersistent();
    entry = u.oid();
    tGroup g(&db_);
    g.name = Utf8ToCp1251("Кино");
    g.CreatePersistent();
    g.lUserChanel->Append(u);
    db_.lGroup().Append(g);
    group = g.oid();

    week = FindOrCreateWeekRecord(db_, EncodeDate(2026, 12, 14));
    // Only the week side is appended; after reopening, the channel's lWeeks holds the week too,
    // through the relationship.
    LoadTvObject<tUpdates>(db_, week)->lUpdated->Append(c);

    tAlarm a(&db_);
    a.owner->SetTarget(entry);
    a.per->SetTarget(per);
    a.CreatePersistent();
    db_.lAlarm().Append(a);
    alarm = a.oid();

    db_.SysInfo().login = Utf8ToCp1251("зритель");
    db_.SysInfo().password = "s3cret";
    db_.SysInfo().favourites->set_lines({Utf8ToCp1251("+-НОВОСТИ")});
    // The login, password and favourites are kept on the SysInfo object and need their own Store.
    db_.SysInfo().Store();
  }
  Reopen();

  ASSERT_EQ(db_.lChanel().ElementOids(), std::vector<Oid>{chanel});
  auto c = LoadTvObject<tChanel>(db_, chanel);
  EXPECT_EQ(c->name, Utf8ToCp1251("Первый"));
  EXPECT_EQ(c->zone, -7);
  EXPECT_EQ(c->info->value(), Utf8ToCp1251("Общественный канал"));
  EXPECT_EQ(c->logo->data(), std::string("GIF89a\x01\x00", 8));
  EXPECT_EQ(c->site, "http://example.org/");
  EXPECT_EQ(c->ShownName(), Utf8ToCp1251("Мой первый"));
  EXPECT_EQ(c->List->ElementOids(), std::vector<Oid>{per});
  EXPECT_EQ(c->lWeeks->ElementOids(), std::vector<Oid>{week});

  auto p = LoadTvObject<tPer>(db_, per);
  EXPECT_EQ(p->dBegin, begin);
  EXPECT_EQ(p->dEnd, begin + 1.0 / 24);
  EXPECT_EQ(p->desc, title);
  EXPECT_TRUE(p->flag);
  EXPECT_TRUE(p->alarm);
  EXPECT_EQ(p->genre, 14);
  EXPECT_EQ(p->chanel->target(), chanel);  // set by the relationship
  EXPECT_EQ(p->picture->data(), "GIF89a");

  ASSERT_EQ(db_.lGroup().ElementOids(), std::vector<Oid>{group});
  auto g = LoadTvObject<tGroup>(db_, group);
  EXPECT_EQ(g->name, Utf8ToCp1251("Кино"));
  EXPECT_EQ(g->lUserChanel->ElementOids(), std::vector<Oid>{entry});
  auto u = LoadTvObject<tUserChanel>(db_, entry);
  EXPECT_EQ(u->name, Utf8ToCp1251("Мой первый"));
  EXPECT_EQ(u->chanel->target(), chanel);
  EXPECT_EQ(u->zone, 4);
  EXPECT_EQ(u->note, "");

  auto w = LoadTvObject<tUpdates>(db_, week);
  EXPECT_EQ(w->Weeks, EncodeDate(2026, 12, 14));
  EXPECT_EQ(w->lUpdated->ElementOids(), std::vector<Oid>{chanel});
  // A new week record starts with one memo line holding a single space and an empty lMemo.
  EXPECT_EQ(w->memoTexts->lines(), (TextArray{" "}));
  EXPECT_EQ(w->lMemo->Count(), 0);

  auto a = LoadTvObject<tAlarm>(db_, alarm);
  EXPECT_EQ(a->owner->target(), entry);
  EXPECT_EQ(a->per->target(), per);
  EXPECT_EQ(db_.lAlarm().ElementOids(), std::vector<Oid>{alarm});

  EXPECT_EQ(db_.SysInfo().login, Utf8ToCp1251("зритель"));
  EXPECT_EQ(db_.SysInfo().password, "s3cret");
  EXPECT_EQ(db_.SysInfo().favourites->lines(), (TextArray{Utf8ToCp1251("+-НОВОСТИ")}));
  // In the record the password is enciphered with the access word.
  uint8_t rec[206];
  ASSERT_TRUE(db_.ReadElement(db_.SysInfo().oid(), rec, sizeof rec, kClassSysInfo, qdbfmt::kTypeObject));
  EXPECT_EQ(rec[101], 6);
  std::string stored(reinterpret_cast<const char*>(rec + 102), 6);
  EXPECT_NE(stored, "s3cret");
  EXPECT_EQ(PrintableDecipher(stored, std::string(kTvAccessWord)), "s3cret");
}

TEST_F(TvBaseTest, OneWeekRecordPerMondaysDate) {
  const TDateTime monday = EncodeDate(2026, 12, 21);
  // No week record exists until one is asked for.
  EXPECT_EQ(FindWeekRecord(db_, monday), kNullOid);
  // Asked with a time part: the record keeps the Monday at time 0.
  const Oid week = FindOrCreateWeekRecord(db_, monday + 0.5);
  ASSERT_NE(week, kNullOid);
  auto w = LoadTvObject<tUpdates>(db_, week);
  EXPECT_EQ(w->Weeks, monday);
  EXPECT_EQ(w->memoTexts->lines(), (TextArray{" "}));
  EXPECT_EQ(w->lUpdated->Count(), 0);

  struct Case {
    TDateTime asked;
    bool same_record;
  } cases[] = {{monday, true}, {monday + 0.999, true}, {monday + 7, false}, {monday - 7, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(FormatDateTime("dd.mm.yyyy hh:nn:ss", c.asked));
    EXPECT_EQ(FindWeekRecord(db_, c.asked) == week, c.same_record);
    EXPECT_EQ(FindOrCreateWeekRecord(db_, c.asked) == week, c.same_record);
  }
  EXPECT_EQ(db_.lUpdates().Count(), 3);

  // A record kept with a time of day is still the week of its date.
  auto kept = LoadTvObject<tUpdates>(db_, FindWeekRecord(db_, monday + 7));
  // The record is changed to carry a time of 18:00, yet FindOrCreateWeekRecord still matches it by
  // date and creates nothing.
  kept->Weeks = monday + 7 + 0.75;
  kept->Store();
  EXPECT_EQ(FindOrCreateWeekRecord(db_, monday + 7), kept->oid());
  EXPECT_EQ(db_.lUpdates().Count(), 3);
  // The week combo's Mondays: in list order, at time 0.
  EXPECT_EQ(WeekMondays(db_), (std::vector<TDateTime>{monday, monday + 7, monday - 7}));
}

TEST_F(TvBaseTest, AttributeValuesForQueries) {
  Oid chanel = AddChanel("NTV", 6);
  const TDateTime begin = EncodeDateTime(2026, 12, 15, 9, 0, 0, 0);
  auto p = LoadTvObject<tPer>(db_, AddPer(chanel, begin, "Morning"));
  // These fields are changed only in memory; AttributeValue reads the loaded object, not the
  // record.
  p->genre = 3;
  p->alarm = true;
  auto c = LoadTvObject<tChanel>(db_, chanel);
  struct Case {
    const user_d_Object* obj;
    int attr;
    Variant want;
  };
  // Plain fields come back as values. Member objects (info, logo, List, picture, the channel
  // reference) and attribute numbers outside the class, here 9 and 0, give an empty Variant. An
  // empty user name is an empty string, not an empty Variant.
  const Case cases[] = {
      {c.get(), tChanel::aName, Variant(std::string("NTV"))},
      {c.get(), tChanel::aZone, Variant(6)},
      {c.get(), tChanel::aInfo, Variant()},
      {c.get(), tChanel::aLogo, Variant()},
      {c.get(), tChanel::aList, Variant()},
      {c.get(), tChanel::aUserName, Variant(std::string())},
      {c.get(), 9, Variant()},
      {p.get(), tPer::aDBegin, Variant(DateTimeValue{begin})},
      {p.get(), tPer::aDesc, Variant(std::string("Morning"))},
      {p.get(), tPer::aPicture, Variant()},  // no picture
      {p.get(), tPer::aFlag, Variant(false)},
      {p.get(), tPer::aAlarm, Variant(true)},
      {p.get(), tPer::aChanel, Variant()},
      {p.get(), tPer::aGenre, Variant(3)},
      {p.get(), 9, Variant()},
      {&db_.SysInfo(), tSysInfo::aLogin, Variant(std::string())},
      {&db_.SysInfo(), 0, Variant()},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "class " << k.obj->ClassNumber() << " attr " << k.attr);
    EXPECT_EQ(k.obj->AttributeValue(k.attr), k.want);
  }
}

// Readers of the programme record (the lists) rely on these offsets.
TEST_F(TvBaseTest, ProgrammeRecordOffsets) {
  Oid chanel = AddChanel("NTV", 6);
  const TDateTime begin = EncodeDateTime(2026, 12, 15, 9, 0, 0, 0);
  auto p = LoadTvObject<tPer>(db_, AddPer(chanel, begin, "Morning"));
  p->dEnd = begin + 0.5;
  p->flag = true;
  p->alarm = false;
  p->genre = 14;
  p->picture->set_data("GIF89a");
  p->Store();
  // The buffer is exactly the programme record size, and all fields are read little-endian at
  // their named offsets.
  uint8_t r[kTvRecordSize[kClassPer]];
  ASSERT_TRUE(db_.ReadElement(p->oid(), r, sizeof r, kClassPer, qdbfmt::kTypeObject));
  EXPECT_EQ(GetF64(r + tPer::kBeginAt), begin);
  EXPECT_EQ(GetF64(r + tPer::kEndAt), begin + 0.5);
  // The description is held in a separate record, whose OID sits in the programme record.
  EXPECT_EQ(GetU32(r + tPer::kDescAt), p->RecordOid(tPer::aDesc));
  EXPECT_EQ(GetU32(r + tPer::kPictureAt), p->picture->oid());
  EXPECT_EQ(GetU32(r + tPer::kChanelAt), chanel);
  // The two flags and the genre take one byte each.
  EXPECT_EQ(r[tPer::kFlagAt], 1);
  EXPECT_EQ(r[tPer::kAlarmAt], 0);
  EXPECT_EQ(r[tPer::kGenreAt], 14);
}

TEST_F(TvBaseTest, WeekAndChannelMirrorEachOther) {
  Oid a = AddChanel("A", 6), b = AddChanel("B", 6);
  tUpdates w(&db_);
  w.Weeks = EncodeDate(2026, 12, 14);
  w.CreatePersistent();
  w.lUpdated->Append(*LoadTvObject<tChanel>(db_, a));
  auto cb = LoadTvObject<tChanel>(db_, b);
  cb->lWeeks->Append(w);  // from the other side
  // Reloads w so that its lUpdated shows the channel added from the channel side.
  w.Load();
  EXPECT_EQ(w.lUpdated->ElementOids(), (std::vector<Oid>{a, b}));
  EXPECT_EQ(LoadTvObject<tChanel>(db_, a)->lWeeks->ElementOids(), std::vector<Oid>{w.oid()});
  // Removing from the week side also clears the channel's lWeeks.
  w.lUpdated->RemoveElement(*LoadTvObject<tChanel>(db_, a));
  EXPECT_EQ(LoadTvObject<tChanel>(db_, a)->lWeeks->Count(), 0);
}

TEST_F(TvBaseTest, DeletingAChannelTakesItsMembers) {
  Oid chanel = AddChanel("Gone", 6);
  // The info and logo members get their own records only once they hold data and the channel is
  // stored; the next lines read their OIDs.
  auto c = LoadTvObject<tChanel>(db_, chanel);
  c->info->set_value("long text");
  c->logo->set_data("GIF");
  c->Store();
  Oid info = c->info->oid(), logo = c->logo->oid(), list = c->List->oid();
  ASSERT_NE(info, kNullOid);
  // The channel is taken off the root list before it is deleted, so the root holds no OID of a
  // freed record.
  db_.lChanel().RemoveElement(*c);
  db_.DeleteByOid(chanel);
  // Deleting the channel also frees its info, logo and List records.
  for (Oid gone : {chanel, info, logo, list}) EXPECT_NE(db_.ElementType(gone), qdbfmt::kTypeObject);
  EXPECT_EQ(db_.ElementType(info), db_.ElementType(logo));  // both freed alike
}

TEST_F(TvBaseTest, RecordOfAnUnknownClassIsIgnored) {
  uint8_t rec[8] = {};
  // Class 9 is outside the schema's classes 1 to 7.
  Oid odd = db_.CreateElement(rec, sizeof rec, 9, qdbfmt::kTypeObject);
  ASSERT_NE(odd, kNullOid);
  // MakeObject gives no object for an unknown class, and NewObjectForClass accepts only 1 to 7, so
  // 0 and 8 give null.
  EXPECT_EQ(db_.MakeObject(odd), nullptr);
  EXPECT_EQ(db_.NewObjectForClass(0), nullptr);
  EXPECT_EQ(db_.NewObjectForClass(8), nullptr);
  db_.DeleteByOid(odd);  // nothing happens
  EXPECT_EQ(db_.ElementType(odd), qdbfmt::kTypeObject);
  // For a known class, MakeObject builds the matching subclass and loads its fields from the
  // record.
  auto made = db_.MakeObject(AddChanel("X", 6));
  ASSERT_NE(dynamic_cast<tChanel*>(made.get()), nullptr);
  EXPECT_EQ(static_cast<tChanel*>(made.get())->name, "X");
}

TEST_F(TvBaseTest, AbortedTransactionBringsTheRootsBack) {
  AddChanel("Kept", 6);
  const Oid chanels = db_.lChanel().oid();
  db_.BeginLevel();
  // After BeginLevel, bank 1 holds the roots as they were when the level began, with the channels
  // list's OID at index 1.
  EXPECT_EQ(db_.Bank(1)[1], chanels);
  AddChanel("Dropped", 6);
  // A root swapped for another list inside the transaction.
  auto other = std::make_unique<d_List>(&db_);
  other->CreatePersistent();
  // The alarms root now names a different, new list.
  db_.lAlarm().SetOid(other->oid());
  db_.BeginLevel();
  AddChanel("Dropped too", 6);
  // The inner abort drops only the channel added at level 2. The root swap made at level 1 stays.
  db_.AbortLevel();
  EXPECT_EQ(db_.lChanel().Count(), 2);
  EXPECT_EQ(db_.lAlarm().oid(), other->oid());
  // The outer abort restores the root OIDs and their contents from when level 1 began: one
  // channel, and the original empty alarms list.
  db_.AbortLevel();
  EXPECT_EQ(db_.lChanel().oid(), chanels);
  ASSERT_EQ(db_.lChanel().Count(), 1);
  EXPECT_EQ(LoadTvObject<tChanel>(db_, db_.lChanel().ElementOids()[0])->name, "Kept");
  EXPECT_NE(db_.lAlarm().oid(), other->oid());
  EXPECT_EQ(db_.lAlarm().Count(), 0);
  // The roots' element classes survive the reload.
  EXPECT_EQ(db_.lChanel().element_class(), kClassChanel);
}

TEST(TvBaseOpen, ForeignSignatureIsError81AndLeavesTheFileClosed) {
  test::TempDir dir;
  const std::string file = dir.File("tvbase.zlt");
  CreateEmptyTvDatabase(file);
  {
    d_Database raw;
    ASSERT_TRUE(raw.OpenFile(file, std::string(kTvAccessWord)));
    // Overwrites the signature with bytes of the right length that do not match the TV schema.
    raw.StoreSignature(std::string(kTvSchemaSignatureSize, 'x'));
    raw.CloseFile(true);
  }
  TTVBase db;
  // A bad signature raises an error with message "Error number: 81", and the file stays closed.
  // With the signature check turned off, the same file opens.
  EXPECT_EQ(ErrorMessage([&] { db.OpenFile(file, std::string(kTvAccessWord)); }), "Error number: 81");
  EXPECT_FALSE(db.IsOpen());
  db.set_signature_check(false);
  EXPECT_TRUE(db.OpenFile(file, std::string(kTvAccessWord)));
}

TEST(TvBaseOpen, MissingOrWrongRootIsStartWorkError) {
  // Each root is removed in turn from its own fresh file. Every case makes opening raise
  // "StartWork error" and leaves the file closed.
  for (const char* root : {kRootGroups, kRootChannels, kRootSysInfo, kRootUpdates, kRootAlarms}) {
    SCOPED_TRACE(root);
    test::TempDir dir;
    const std::string file = dir.File("tvbase.zlt");
    CreateEmptyTvDatabase(file);
    {
      d_Database raw;
      ASSERT_TRUE(raw.OpenFile(file, std::string(kTvAccessWord)));
      ASSERT_TRUE(raw.RemoveRoot(root));
      raw.CloseFile(true);
    }
    TTVBase db;
    EXPECT_EQ(ErrorMessage([&] { db.OpenFile(file, std::string(kTvAccessWord)); }), "StartWork error");
    EXPECT_FALSE(db.IsOpen());
  }
  // A root naming an element of another kind.
  test::TempDir dir;
  const std::string file = dir.File("tvbase.zlt");
  CreateEmptyTvDatabase(file);
  {
    d_Database raw;
    ASSERT_TRUE(raw.OpenFile(file, std::string(kTvAccessWord)));
    // The channels root is pointed at the SysInfo object, which is not a list.
    Oid sys = raw.LookupRoot(kRootSysInfo);
    ASSERT_TRUE(raw.RemoveRoot(kRootChannels));
    ASSERT_TRUE(raw.AddRoot(kRootChannels, sys));
    raw.CloseFile(true);
  }
  TTVBase db;
  EXPECT_EQ(ErrorMessage([&] { db.OpenFile(file, std::string(kTvAccessWord)); }), "StartWork error");
}

TEST(TvBaseOpen, MissingFileIsAPlainFailure) {
  test::TempDir dir;
  TTVBase db;
  // A missing file makes OpenFile return false, where the cases above raise an error instead.
  EXPECT_FALSE(db.OpenFile(dir.File("none.zlt"), std::string(kTvAccessWord)));
  EXPECT_FALSE(db.IsOpen());
}

}  // namespace
}  // namespace zlt
