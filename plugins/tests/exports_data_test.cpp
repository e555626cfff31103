// The guide's exported functions that read the schedule, called as a
// plug-in calls them (through the public header's declarations) over a
// small TV database:
//
//   channels  "Первый" zone 6 with a logo; "Второй" renamed "Мой второй"
//             by the user, zone 8; "Третий" zone 6
//   groups    "Вечер": "Первый+2" (Первый, zone 10), "Второй" (zone 8);
//             "Утро": "Без канала" (no channel);
//             "Вечер" again: "Третий" (zone 6)
//   programme on Первый 16.12.2026 20:00-21:00 (stored zone), genre 3,
//             flag set, with a picture
//   reminders through "Первый+2", through the channel Второй, and two
//             whose owner or programme is deleted afterwards
//
// Texts are written in UTF-8 here and stored as CP1251.

#include <gtest/gtest.h>

#include "base/cp1251.h"
#include "base/datetime.h"
#include "engine/tests/test_util.h"
#include "plugins/export_source.h"
#include "plugins/include/zlt_plugin.h"
#include "plugins/plugin_lists.h"
#include "tvdata/tv_base.h"
#include "tvdata/tv_classes.h"
#include "tvdata/tv_schema.h"
#include "tvdata/tv_settings.h"

namespace zlt {
namespace {

// Turns a record's CP1251 text back into UTF-8, so it can be compared with the literals here.
std::string U(const char* cp1251) { return Cp1251ToUtf8(cp1251); }

class ExportsTest : public ::testing::Test {
 protected:
  // Each test starts from a fresh database file in its own temporary folder, filled by the helpers
  // below, and the exports are pointed at it.
  void SetUp() override {
    file_ = dir_.File("tvbase.zlt");
    CreateEmptyTvDatabase(file_);
    ASSERT_TRUE(db_.OpenFile(file_, std::string(kTvAccessWord)));
    // Only the first channel gets logo bytes; the others get an empty logo.
    first_ = NewChannel("Первый", "", 6, "GIF89a-logo");
    second_ = NewChannel("Второй", "Мой второй", 8, "");
    third_ = NewChannel("Третий", "", 6, "");

    evening_ = NewGroup("Вечер");
    // Each entry has its own name and zone besides the channel it points at.
    first_plus2_ = NewEntry(evening_.get(), "Первый+2", first_, 10);
    second_entry_ = NewEntry(evening_.get(), "Второй", second_, 8);
    auto morning = NewGroup("Утро");
    // An entry with no channel: its chanel link is left unset.
    NewEntry(morning.get(), "Без канала", kNullOid, 6);
    // A second group with the same name as the first, so GetGroupChannel("Вечер") yields three
    // entries.
    auto evening_again = NewGroup("Вечер");
    NewEntry(evening_again.get(), "Третий", third_, 6);

    // One programme on Первый; the tests that need reminders add them.
    per_ = NewProgramme(first_, EncodeDateTime(2026, 12, 16, 20, 0, 0), EncodeDateTime(2026, 12, 16, 21, 0, 0));
    // The exports reach the database through this function. TearDown sets an empty one again, so
    // no later test reaches this fixture's database.
    SetExportDatabase([this] { return &db_; });
  }
  void TearDown() override { SetExportDatabase({}); }

  // Creates a stored channel and appends it to the database's channel list; its names are stored
  // in CP1251.
  Oid NewChannel(const char* name, const char* user_name, int zone, const std::string& logo) {
    tChanel c(&db_);
    c.name = Utf8ToCp1251(name);
    c.userName = Utf8ToCp1251(user_name);
    c.zone = zone;
    // The logo is set even from empty bytes, and LogoOf reads back whatever id the channel's logo
    // has.
    c.logo->set_data(logo);
    c.CreatePersistent();
    db_.lChanel().Append(c);
    return c.oid();
  }
  std::unique_ptr<tGroup> NewGroup(const char* name) {
    auto g = std::make_unique<tGroup>(&db_);
    g->name = Utf8ToCp1251(name);
    g->CreatePersistent();
    db_.lGroup().Append(*g);
    return g;
  }
  // Appends the entry to the group's own list of entries, not to the channel list.
  Oid NewEntry(tGroup* group, const char* name, Oid channel, int zone) {
    tUserChanel e(&db_);
    e.name = Utf8ToCp1251(name);
    if (channel != kNullOid) e.chanel->SetTarget(channel);
    e.zone = zone;
    e.CreatePersistent();
    group->lUserChanel->Append(e);
    return e.oid();
  }
  // Every programme gets the same description, genre 3, flag set and picture bytes, and is
  // appended to the loaded channel's List.
  Oid NewProgramme(Oid channel, TDateTime begin, TDateTime end) {
    tPer p(&db_);
    p.dBegin = begin;
    p.dEnd = end;
    p.desc = Utf8ToCp1251("Кино");
    p.genre = 3;
    p.flag = true;
    p.picture->set_data("GIF89a-picture");
    p.CreatePersistent();
    auto c = LoadTvObject<tChanel>(db_, channel);
    c->List->Append(p);
    return p.oid();
  }
  // A reminder links an owner, either a channel or a group entry, to a programme.
  Oid NewAlarm(Oid owner, Oid per) {
    tAlarm a(&db_);
    a.owner->SetTarget(owner);
    a.per->SetTarget(per);
    a.CreatePersistent();
    db_.lAlarm().Append(a);
    return a.oid();
  }
  Oid LogoOf(Oid channel) { return LoadTvObject<tChanel>(db_, channel)->logo->oid(); }

  // The channels of a zltChannel list as "id name/shown zone logo".
  struct Row {
    Oid id;
    std::string name, shown;
    int zone;
    Oid logo;
    bool operator==(const Row&) const = default;
  };
  // The list must not be null, since Count is read without a check.
  static std::vector<Row> Rows(const zltList* list) {
    std::vector<Row> rows;
    for (int32_t i = 0; i < list->Count; ++i) {
      const auto* c = static_cast<const zltChannel*>(list->Items[i]);
      rows.push_back(Row{c->Id, U(c->Name), U(c->ShownName), c->Zone, c->LogoId});
    }
    return rows;
  }

  // A zltCast's fields copied out: the record is packed, and some of its
  // fields are not aligned for a reference to bind to.
  struct Cast {
    std::string begin, end, desc, channel;
    int flag, genre;
    Oid per, picture, owner, logo;
  };
  // Dates are formatted down to minutes, so a zone shift shows as a change of the hour.
  static Cast Read(const zltCast* c) {
    return Cast{FormatDateTime("dd.mm.yyyy hh:nn", c->DateBegin), FormatDateTime("dd.mm.yyyy hh:nn", c->DateEnd),
                U(c->Desc), U(c->ChannelName), c->Flag, c->Genre, c->PerId, c->PictureId, c->OwnerId, c->LogoId};
  }

  test::TempDir dir_;
  std::string file_;
  TTVBase db_;
  Oid first_ = kNullOid, second_ = kNullOid, third_ = kNullOid;
  std::unique_ptr<tGroup> evening_;
  Oid first_plus2_ = kNullOid, second_entry_ = kNullOid, per_ = kNullOid;
};

// Groups come back in stored order, with a repeated name listed each time.
TEST_F(ExportsTest, GroupsInTheUsersOrder) {
  zltList* groups = nullptr;
  GetAllGroup(&groups);
  ASSERT_NE(groups, nullptr);
  std::vector<std::string> names;
  for (int32_t i = 0; i < groups->Count; ++i) names.push_back(U(static_cast<const char*>(groups->Items[i])));
  EXPECT_EQ(names, (std::vector<std::string>{"Вечер", "Утро", "Вечер"}));
  zltFreeTexts(groups);
}

// Name is the service name. ShownName is the user's name, or the service name where the user gave
// none, as for Первый and Третий.
TEST_F(ExportsTest, MainChannelsShowTheUsersNameBesideTheServiceName) {
  zltList* channels = nullptr;
  GetMainChannel(&channels);
  ASSERT_NE(channels, nullptr);
  EXPECT_EQ(Rows(channels), (std::vector<Row>{
                                {first_, "Первый", "Первый", 6, LogoOf(first_)},
                                {second_, "Второй", "Мой второй", 8, LogoOf(second_)},
                                {third_, "Третий", "Третий", 6, LogoOf(third_)},
                            }));
  zltFreeChannels(channels);
}

// For an entry, Name is its channel's service name, ShownName the entry's own name, Zone the
// entry's zone and LogoId the channel's logo.
TEST_F(ExportsTest, GroupChannelsTakeEveryGroupOfThatExactName) {
  zltList* entries = nullptr;
  GetGroupChannel(Utf8ToCp1251("Вечер").c_str(), &entries);
  ASSERT_NE(entries, nullptr);
  const std::vector<Row> rows = Rows(entries);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (Row{first_plus2_, "Первый", "Первый+2", 10, LogoOf(first_)}));
  EXPECT_EQ(rows[1], (Row{second_entry_, "Второй", "Второй", 8, LogoOf(second_)}));
  EXPECT_EQ(rows[2].name, "Третий");

  zltFreeChannels(entries);

  // An entry whose channel is gone keeps its own name.
  entries = nullptr;
  GetGroupChannel(Utf8ToCp1251("Утро").c_str(), &entries);
  ASSERT_EQ(entries->Count, 1);
  // With no channel there is no service name or logo, only the entry's own name.
  EXPECT_EQ(Rows(entries)[0].name, "");
  EXPECT_EQ(Rows(entries)[0].shown, "Без канала");
  EXPECT_EQ(Rows(entries)[0].logo, kNullOid);

  // Names match byte for byte. Another letter case, a prefix, an unknown name or an empty one
  // gives an empty list, not a null pointer.
  for (const char* other : {"вечер", "Вече", "Ночь", ""}) {
    zltList* none = nullptr;
    GetGroupChannel(Utf8ToCp1251(other).c_str(), &none);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->Count, 0) << other;
    zltFreeChannels(none);
  }
  zltFreeChannels(entries);
}

TEST_F(ExportsTest, RemindersShowInTheirOwnersZoneAndSkipTheGoneOnes) {
  NewAlarm(first_plus2_, per_);  // zone 10: 20:00 stored shows at 22:00
  NewAlarm(second_, per_);       // zone 8: 21:00
  // This programme and the channel Четвёртый are deleted after their reminders are set, so only
  // two of the four reminders come back.
  const Oid gone_per = NewProgramme(third_, EncodeDateTime(2026, 12, 17, 9, 0, 0), EncodeDateTime(2026, 12, 17, 10, 0, 0));
  NewAlarm(third_, gone_per);
  const Oid gone_owner = NewChannel("Четвёртый", "", 6, "");
  NewAlarm(gone_owner, per_);
  LoadTvObject<tPer>(db_, gone_per)->DeletePersistent();
  LoadTvObject<tChanel>(db_, gone_owner)->DeletePersistent();

  zltList* casts = zltNewList();
  GetAllAlarm(casts);
  ASSERT_EQ(casts->Count, 2);
  const Cast a = Read(static_cast<const zltCast*>(casts->Items[0]));
  EXPECT_EQ(a.begin, "16.12.2026 22:00");
  EXPECT_EQ(a.end, "16.12.2026 23:00");
  EXPECT_EQ(a.desc, "Кино");
  // Through an entry, ChannelName is the entry's name and LogoId the logo of the channel behind
  // it.
  EXPECT_EQ(a.channel, "Первый+2");
  EXPECT_EQ(a.flag, 1);
  EXPECT_EQ(a.genre, 3);
  EXPECT_EQ(a.per, per_);
  EXPECT_EQ(a.picture, LoadTvObject<tPer>(db_, per_)->picture->oid());
  EXPECT_NE(a.picture, kNullOid);
  EXPECT_EQ(a.owner, first_plus2_);
  EXPECT_EQ(a.logo, LogoOf(first_));
  const Cast b = Read(static_cast<const zltCast*>(casts->Items[1]));
  EXPECT_EQ(b.begin, "16.12.2026 21:00");
  EXPECT_EQ(b.channel, "Второй");  // the service name, not the user's
  EXPECT_EQ(b.owner, second_);
  zltFreeCasts(casts);
}

// Fills all four lists from the database first, then asks again with no database and expects each
// to be emptied.
TEST_F(ExportsTest, WithoutADatabaseEveryListComesBackEmpty) {
  // Lists that held something before, as a plug-in calling twice has them.
  zltList* groups = nullptr;
  zltList* channels = nullptr;
  zltList* entries = nullptr;
  zltList* casts = zltNewList();
  NewAlarm(first_plus2_, per_);
  GetAllGroup(&groups);
  GetMainChannel(&channels);
  GetGroupChannel(Utf8ToCp1251("Вечер").c_str(), &entries);
  GetAllAlarm(casts);
  ASSERT_GT(groups->Count, 0);
  ASSERT_GT(channels->Count, 0);
  ASSERT_GT(entries->Count, 0);
  ASSERT_GT(casts->Count, 0);
  // Copies of the earlier item pointers, so those items can still be freed with the zltFree* calls
  // after the second round empties the originals.
  zltList* kept_channels = zltNewList();
  for (int32_t i = 0; i < channels->Count; ++i) AppendItem(kept_channels, channels->Items[i]);
  zltList* kept_entries = zltNewList();
  for (int32_t i = 0; i < entries->Count; ++i) AppendItem(kept_entries, entries->Items[i]);
  zltList* kept_casts = zltNewList();
  for (int32_t i = 0; i < casts->Count; ++i) AppendItem(kept_casts, casts->Items[i]);

  SetExportDatabase({});
  GetAllGroup(&groups);
  GetMainChannel(&channels);
  GetGroupChannel(Utf8ToCp1251("Вечер").c_str(), &entries);
  GetAllAlarm(casts);
  EXPECT_EQ(groups->Count, 0);
  EXPECT_EQ(channels->Count, 0);
  EXPECT_EQ(entries->Count, 0);
  EXPECT_EQ(casts->Count, 0);

  // A null list pointer given with no database still gets a list, an empty one.
  zltList* fresh = nullptr;
  GetMainChannel(&fresh);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->Count, 0);

  // A null argument is nothing to fill; the functions that ignore theirs
  // take anything.
  GetAllGroup(nullptr);
  GetMainChannel(nullptr);
  GetGroupChannel(nullptr, nullptr);
  GetAllAlarm(nullptr);
  // These calls are only made; the test asks nothing of their results.
  GetCast(nullptr, nullptr, nullptr, nullptr);
  GetNow();
  GetCastDateTime(46007.5);
  SetAlarm();

  // The group texts are released through their own list, the other items through their kept
  // copies.
  zltFreeTexts(groups);
  zltFreeChannels(kept_channels);
  zltFreeChannels(kept_entries);
  zltFreeCasts(kept_casts);
  // The emptied lists are released with free, the Items array first and then the list.
  for (zltList* list : {channels, entries, casts, fresh}) {
    free(list->Items);
    free(list);
  }
}

}  // namespace
}  // namespace zlt
