/*
 * Supplies the shared fixture for the view tests and helpers that print their state. SetUp creates
 * and opens an empty database file, adds three channels, two groups whose entries point at those
 * channels (two with zones that differ from the channel's), week records for two weeks and a built
 * channel panel. Each helper creates its persistent object first and then appends it to the list
 * that owns it. The printing helpers turn the panel and the shown programme list into strings, so
 * tests compare them as plain vectors.
 */
#include "shell/logic/tests/view_fixture.h"

#include "base/cp1251.h"
#include "shell/logic/row_text.h"
#include "tvdata/tv_check.h"
#include "tvdata/tv_schema.h"
#include "tvdata/tv_settings.h"
#include "tvdata/weeks.h"

namespace zlt::test {

namespace {

// The name is stored as CP1251; the channel is made persistent before it joins the channel list,
// and its oid is returned for the tests.
Oid NewChannel(TTVBase& db, const char* name, int zone) {
  tChanel c(&db);
  c.name = Utf8ToCp1251(name);
  c.zone = zone;
  c.CreatePersistent();
  db.lChanel().Append(c);
  return c.oid();
}

Oid NewEntry(TTVBase& db, tGroup& group, const char* name, Oid channel, int zone) {
  tUserChanel e(&db);
  e.name = Utf8ToCp1251(name);
  e.chanel->SetTarget(channel);
  e.zone = zone;
  e.CreatePersistent();
  group.lUserChanel->Append(e);
  return e.oid();
}

}  // namespace

std::string PanelLayout(const ChannelPanel& panel) {
  std::string out;
  for (int i = 0; i < panel.Count(); ++i) {
    // Kinds print as H for heading, C for channel and A otherwise; a hidden row turns to lower
    // case through c - 'A' + 'a', and '+' follows an open row, so a layout reads like "H+Ca".
    char c = panel.Kind(i) == ChannelRowKind::kHeading ? 'H' : panel.Kind(i) == ChannelRowKind::kChannel ? 'C' : 'A';
    if (panel.Height(i) == RowHeight::kHidden) c = char(c - 'A' + 'a');
    out += c;
    if (panel.IsOpen(i)) out += '+';
  }
  return out;
}

std::vector<std::string> PanelRecords(const ChannelPanel& panel) {
  std::vector<std::string> out;
  for (int i = 0; i < panel.Count(); ++i) {
    const ChannelRow r = panel.Row(i);
    // Each record holds the group number, the row name, and the id and logo oids as text.
    out.push_back(std::to_string(r.group) + ":" + Cp1251ToUtf8(panel.Name(i)) + " " + OidText(r.id) + " " +
                  OidText(r.logo));
  }
  return out;
}

// Year 2026 and December are fixed, so T(7, 20) is 20:00 on 7 December and tests vary only day,
// hour and minute.
TDateTime ViewTest::T(int day, int hour, int minute) { return EncodeDateTime(2026, 12, day, hour, minute, 0); }

void ViewTest::SetUp() {
  file_ = dir_.File("tvbase.zlt");
  CreateEmptyTvDatabase(file_);
  ASSERT_TRUE(db_.OpenFile(file_, std::string(kTvAccessWord)));
  alfa_ = NewChannel(db_, "Альфа", 6);
  beta_ = NewChannel(db_, "Бета", 8);
  gamma_ = NewChannel(db_, "Гамма", 6);

  tGroup evening(&db_);
  evening.name = Utf8ToCp1251("Вечер");
  evening.CreatePersistent();
  db_.lGroup().Append(evening);
  // Альфа+1 points at Альфа but carries zone 8 against the channel's 6, so its times read an hour
  // later; the Бета entry keeps its channel's zone.
  alfa_plus1_ = NewEntry(db_, evening, "Альфа+1", alfa_, 8);
  beta_entry_ = NewEntry(db_, evening, "Бета", beta_, 8);
  tGroup one(&db_);
  one.name = Utf8ToCp1251("Один");
  one.CreatePersistent();
  db_.lGroup().Append(one);
  gamma_entry_ = NewEntry(db_, one, "Гамма", gamma_, 6);

  // Week records are created for the weeks of 7 and 14 December, and the view starts at the first
  // one.
  for (int day : {7, 14}) FindOrCreateWeekRecord(db_, T(day, 0));
  panel_.Build(db_);
  state_.week_start = T(7, 0);
}

void ViewTest::TearDown() {
  // The file is closed only while still open, so a test may close it itself.
  if (db_.IsOpen()) db_.CloseFile(false);
}

// Besides the tAlarm record, the programme's alarm flag is set and stored so that it reads as
// having a reminder.
Oid ViewTest::AddAlarm(Oid owner, Oid per) {
  tAlarm alarm(&db_);
  alarm.owner->SetTarget(owner);
  alarm.per->SetTarget(per);
  alarm.CreatePersistent();
  db_.lAlarm().Append(alarm);
  auto p = LoadTvObject<tPer>(db_, per);
  p->alarm = true;
  p->Store();
  return alarm.oid();
}

// genre is cut to uint8_t, and the programme is appended to its channel's List after it is made
// persistent.
Oid ViewTest::AddProgramme(Oid channel, TDateTime begin, TDateTime end, const char* text_utf8, int genre,
                           bool flag) {
  auto c = LoadTvObject<tChanel>(db_, channel);
  tPer p(&db_);
  p.dBegin = begin;
  p.dEnd = end;
  p.desc = Utf8ToCp1251(text_utf8);
  p.genre = uint8_t(genre);
  p.flag = flag;
  p.CreatePersistent();
  c->List->Append(p);
  return p.oid();
}

std::vector<std::string> ViewTest::ChannelNames() {
  std::vector<std::string> out;
  for (Oid c : db_.lChanel().ElementOids()) out.push_back(Cp1251ToUtf8(LoadTvObject<tChanel>(db_, c)->name));
  return out;
}

std::vector<std::string> ViewTest::EntryNames(int d) {
  // d counts groups from 1; at() throws when no such group exists.
  auto group = LoadTvObject<tGroup>(db_, db_.lGroup().ElementOids().at(size_t(d - 1)));
  std::vector<std::string> out;
  for (Oid e : group->lUserChanel->ElementOids())
    out.push_back(Cp1251ToUtf8(LoadTvObject<tUserChanel>(db_, e)->name));
  return out;
}

// Compares the panel as updated by the test with one built afresh from the database, then requires
// the database invariant check to report nothing.
void ViewTest::ExpectPanelInStep() {
  ChannelPanel fresh;
  fresh.Build(db_);
  EXPECT_EQ(PanelRecords(panel_), PanelRecords(fresh));
  EXPECT_EQ(panel_.GroupNames(), fresh.GroupNames());
  EXPECT_EQ(CheckTvInvariants(db_), std::vector<std::string>{});
}

void ViewTest::SetFavourites(const std::vector<const char*>& lines_utf8) {
  std::vector<std::string> lines;
  for (const char* l : lines_utf8) lines.push_back(Utf8ToCp1251(l));
  db_.SysInfo().favourites->set_lines(std::move(lines));
  db_.SysInfo().Store();
}

std::vector<std::string> ViewTest::Shown() {
  std::vector<std::string> out;
  // Whether the channel column is shown is decided once for the whole list, and every row is
  // rendered with that choice.
  const bool channel_column = ShowsChannelColumn(state_, lists_);
  for (int i = 0; i < lists_.shown().Count(); ++i)
    out.push_back(Cp1251ToUtf8(RowText(lists_, panel_, lists_.shown().At(i), channel_column)));
  return out;
}

}  // namespace zlt::test
