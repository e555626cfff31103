// XMLTV listings imported into the template database: as any update
// (channels, zones, weeks, favourites), and again over overlapping days:
// the file's range replaced, nothing duplicated, nothing outside touched,
// reminders moved to the replacements; a bad file changes nothing.
#include "xmltv/xmltv_import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "engine/qdb_ph.h"
#include "tvdata/tv_base.h"
#include "tvdata/tv_check.h"
#include "tvdata/tv_settings.h"
#include "tvdata/tv_template.h"
#include "tvdata/weeks.h"
#include "xmltv/tests/xmltv_test_util.h"
#include "xmltv/xmltv_channel_id.h"

namespace zlt {
namespace {

using testing::Stored;
using testing::W;

// Every import in these tests passes this zone, and a channel created by an import takes it as its
// zone.
constexpr int kZone = 4;

// One programme of a listing: start and stop as "yyyymmddhhmm" in +0300.
struct P {
  std::string channel, start, stop, title;
};

// Ids, names and titles go in without escaping, so callers pass text that is already valid XML.
// Seconds and the zone are appended; for example, start "202612210600" becomes "20261221060000
// +0300".
std::string Listing(const std::vector<std::pair<std::string, std::string>>& channels, const std::vector<P>& ps) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n";
  for (const auto& [id, name] : channels)
    xml += "<channel id=\"" + id + "\"><display-name>" + name + "</display-name></channel>\n";
  for (const P& p : ps)
    xml += "<programme start=\"" + p.start + "00 +0300\" stop=\"" + p.stop + "00 +0300\" channel=\"" + p.channel +
           "\"><title>" + p.title + "</title></programme>\n";
  return xml + "</tv>\n";
}

class XmltvImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = dir_.File("tvbase.zlt");
    WriteTvTemplate(file_, false);
    ASSERT_TRUE(db_.OpenFile(file_, std::string(kTvAccessWord)));
  }
  // The database invariants are checked after every test, including tests that stopped at a failed
  // ASSERT or a caught exception.
  void TearDown() override { EXPECT_EQ(CheckTvInvariants(db_), std::vector<std::string>{}); }

  XmltvImportResult Import(const std::string& xml) { return ImportXmltvText(db_, xml, {}, kZone); }

  // Linear search by stored name. When no channel has that name, the result is kNullOid.
  Oid Channel(const std::string& name) {
    for (Oid oid : db_.lChanel().ElementOids())
      if (LoadTvObject<tChanel>(db_, oid)->name == name) return oid;
    return kNullOid;
  }
  // "hh:nn dd.mm text" of each programme of the channel, by start.
  std::vector<std::string> Schedule(const std::string& name) {
    std::vector<std::string> out;
    for (Oid p : LoadTvObject<tChanel>(db_, Channel(name))->List->ElementOids()) {
      auto per = LoadTvObject<tPer>(db_, p);
      // The real format is "dd.mm hh:nn-hh:nn text", for example "21.12 06:00-07:00 A1". The stop
      // carries no date, so "21.12 23:30-01:30" is a programme that ends after midnight.
      out.push_back(FormatDateTime("dd.mm hh:nn-", per->dBegin) + FormatDateTime("hh:nn ", per->dEnd) + per->desc);
    }
    return out;
  }
  Oid ProgrammeAt(const std::string& name, TDateTime begin) {
    for (Oid p : LoadTvObject<tChanel>(db_, Channel(name))->List->ElementOids())
      if (LoadTvObject<tPer>(db_, p)->dBegin == begin) return p;
    return kNullOid;
  }
  Oid AddReminder(Oid owner, Oid per) {
    tAlarm a(&db_);
    // Besides the alarm record in lAlarm, the programme's own alarm flag is set. RemindersOf
    // expects both.
    a.per->SetTarget(per);
    a.owner->SetTarget(owner);
    a.CreatePersistent();
    db_.lAlarm().Append(a);
    auto p = LoadTvObject<tPer>(db_, per);
    p->alarm = true;
    p->Store();
    return a.oid();
  }
  // The programme each reminder of `owner` points at, as "dd.mm hh:nn text".
  std::vector<std::string> RemindersOf(Oid owner) {
    std::vector<std::string> out;
    for (Oid a : db_.lAlarm().ElementOids()) {
      auto alarm = LoadTvObject<tAlarm>(db_, a);
      if (alarm->owner->target() != owner) continue;
      auto per = LoadTvObject<tPer>(db_, alarm->per->target());
      EXPECT_TRUE(per->alarm) << per->desc;
      out.push_back(FormatDateTime("dd.mm hh:nn ", per->dBegin) + per->desc);
    }
    // The output is sorted, so the order of lAlarm does not affect comparisons.
    std::sort(out.begin(), out.end());
    return out;
  }
  int WeekEntries(Oid channel, TDateTime monday) {
    const Oid week = FindWeekRecord(db_, monday);
    if (week == kNullOid) return 0;
    const std::vector<Oid> in = LoadTvObject<tUpdates>(db_, week)->lUpdated->ElementOids();
    // A channel listed twice in a week record would count 2. Every test expects 0 or 1.
    return int(std::count(in.begin(), in.end(), channel));
  }

  test::TempDir dir_;
  std::string file_;
  TTVBase db_;
};

TEST_F(XmltvImportTest, TheWeekFixtureImportsAsAnyUpdate) {
  test::ScopedEnv tz("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
  tzset();
  const int channels_before = db_.lChanel().Count();
  const XmltvImportResult r = ImportXmltvFile(db_, testing::StageWeekListings(dir_), {}, kZone);
  // Three channels, nine programmes and two weeks: those of the Mondays 21.12 and 28.12.
  EXPECT_EQ(r.channels, 3u);
  EXPECT_EQ(r.programmes, 9u);
  EXPECT_EQ(r.weeks, 2u);
  EXPECT_EQ(r.replaced, 0u);
  EXPECT_EQ(r.notes.size(), 2u);
  EXPECT_EQ(db_.lChanel().Count(), channels_before + 3);

  auto one = LoadTvObject<tChanel>(db_, Channel("Channel One"));
  EXPECT_EQ(one->zone, kZone);
  EXPECT_EQ(one->site, "http://one.example.org/");
  EXPECT_EQ(one->logo->data(), testing::OneGif());
  // The channel's XMLTV id lives inside its info text, where XmltvIdOfInfo finds it.
  EXPECT_EQ(XmltvIdOfInfo(one->info->value()), "one.example.org");
  // Entities in titles are decoded before storing, and the 21.12 23:30 film keeps its 01:30 end on
  // the next day.
  EXPECT_EQ(Schedule("Channel One"),
            (std::vector<std::string>{"21.12 06:00-07:00 Morning News",
                                      "21.12 07:00-08:30 Film <Classic>. Part 1. A story of \"love\" & <war>.",
                                      "21.12 08:30-10:00 Cartoons! Short ones.", "21.12 10:00-11:00 Quiz",
                                      "21.12 23:30-01:30 Late Film", "27.12 23:30-00:30 Across the week",
                                      "28.12 00:30-01:00 Next week"}));
  // This channel is stored under its id as its name.
  EXPECT_EQ(Schedule("three.example.org"), std::vector<std::string>{"22.12 02:00-08:00 Night on three"});
  EXPECT_EQ(WeekEntries(one->oid(), EncodeDate(2026, 12, 21)), 1);
  EXPECT_EQ(WeekEntries(one->oid(), EncodeDate(2026, 12, 28)), 1);
  // Channel One gets an entry for the week of 28.12, but this channel does not.
  EXPECT_EQ(WeekEntries(Channel(W("Два & Три")), EncodeDate(2026, 12, 28)), 0);
  tzset();
}

TEST_F(XmltvImportTest, AnOverlappingImportReplacesOnlyTheFilesRange) {
  const std::vector<std::pair<std::string, std::string>> channels = {{"a", "A"}, {"b", "B"}};
  Import(Listing(channels, {{"a", "202612210600", "202612210700", "A1"},
                            {"a", "202612210700", "202612210800", "A2"},
                            {"a", "202612220600", "202612220700", "A3"},
                            {"a", "202612220700", "202612220800", "A4"},
                            {"b", "202612220600", "202612220700", "B-only"}}));
  // The next day's grab: Monday 07:00 to Wednesday 07:00 for "a" alone.
  const XmltvImportResult r = Import(Listing(channels, {{"a", "202612210700", "202612210800", "A2 new"},
                                                        {"a", "202612220630", "202612220700", "A3 moved"},
                                                        {"a", "202612230600", "202612230700", "A5"}}));
  // The second file covers "a" from 21.12 07:00 to 23.12 07:00. A2, A3 and A4 lie inside it and
  // are replaced, giving 3. A1 at 06:00 starts before the range and stays.
  EXPECT_EQ(r.replaced, 3u);
  EXPECT_EQ(Schedule("A"), (std::vector<std::string>{"21.12 06:00-07:00 A1", "21.12 07:00-08:00 A2 new",
                                                     "22.12 06:30-07:00 A3 moved", "23.12 06:00-07:00 A5"}));
  // "b" is absent from the second file, so B's programme is not touched even though it lies in the
  // range.
  EXPECT_EQ(Schedule("B"), std::vector<std::string>{"22.12 06:00-07:00 B-only"});
  EXPECT_EQ(WeekEntries(Channel("A"), EncodeDate(2026, 12, 21)), 1);
  // 23.12 still belongs to the week of Monday 21.12, so A still has one week and one week entry.
  EXPECT_EQ(LoadTvObject<tChanel>(db_, Channel("A"))->lWeeks->Count(), 1);

  // The very same file again changes nothing.
  Import(Listing(channels, {{"a", "202612210700", "202612210800", "A2 new"},
                            {"a", "202612220630", "202612220700", "A3 moved"},
                            {"a", "202612230600", "202612230700", "A5"}}));
  // Re-importing the same range replaces the three programmes with equal ones, so nothing is
  // doubled.
  EXPECT_EQ(Schedule("A").size(), 4u);
  EXPECT_EQ(WeekEntries(Channel("A"), EncodeDate(2026, 12, 21)), 1);
}

TEST_F(XmltvImportTest, AWeekInsideTheRangeWithoutProgrammesInTheFileIsEmptied) {
  const std::vector<std::pair<std::string, std::string>> channels = {{"a", "A"}};
  Import(Listing(channels, {{"a", "202612210600", "202612210700", "week 1"},
                            {"a", "202612280600", "202612280700", "week 2"},
                            {"a", "202701040600", "202701040700", "week 3"},
                            {"a", "202701110600", "202701110700", "week 4"}}));
  // The range runs from 21.12 06:00 to 04.01 07:00. "week 1", "week 2" and "week 3" lie inside it,
  // which gives replaced 3. Only the two weeks that have programmes in the file are counted.
  const XmltvImportResult r = Import(Listing(channels, {{"a", "202612210600", "202612210700", "week 1 new"},
                                                        {"a", "202701040600", "202701040700", "week 3 new"}}));
  EXPECT_EQ(r.weeks, 2u);
  EXPECT_EQ(r.replaced, 3u);
  EXPECT_EQ(Schedule("A"), (std::vector<std::string>{"21.12 06:00-07:00 week 1 new", "04.01 06:00-07:00 week 3 new",
                                                     "11.01 06:00-07:00 week 4"}));
  const Oid a = Channel("A");
  EXPECT_EQ(WeekEntries(a, EncodeDate(2026, 12, 21)), 1);
  // The week of 28.12 lies inside the range but has nothing in the file, so its programme and its
  // week entry both go.
  EXPECT_EQ(WeekEntries(a, EncodeDate(2026, 12, 28)), 0);
  EXPECT_EQ(WeekEntries(a, EncodeDate(2027, 1, 4)), 1);
  // 11.01 lies after the range and is kept.
  EXPECT_EQ(WeekEntries(a, EncodeDate(2027, 1, 11)), 1);
}

TEST_F(XmltvImportTest, ALaterImportFindsTheChannelByItsIdOrItsName) {
  Import(Listing({{"a.example", "First name"}}, {{"a.example", "202612210600", "202612210700", "one"}}));
  const int channels = db_.lChanel().Count();
  // The same id under a new display name finds the old channel. It keeps its first name, and its
  // 06:00 programme is replaced by "two".
  Import(Listing({{"a.example", "Renamed"}}, {{"a.example", "202612210600", "202612210700", "two"}}));
  EXPECT_EQ(db_.lChanel().Count(), channels);
  EXPECT_EQ(Schedule("First name"), std::vector<std::string>{"21.12 06:00-07:00 two"});

  // A channel of an update file, found by name: it keeps its description and
  // logo and learns the id.
  const Oid sample = db_.lChanel().ElementOids().front();
  auto before = LoadTvObject<tChanel>(db_, sample);
  ASSERT_FALSE(before->info->value().empty());
  // The file is UTF-8, so the stored name is converted to match by name.
  Import("<tv><channel id=\"s.example\"><display-name>" + Cp1251ToUtf8(before->name) +
         "</display-name></channel><programme start=\"20270104060000 +0300\" stop=\"20270104070000 +0300\" "
         "channel=\"s.example\"><title>x</title></programme></tv>");
  EXPECT_EQ(db_.lChanel().Count(), channels);
  auto after = LoadTvObject<tChanel>(db_, sample);
  // Matching by name only adds the id to the info text. The logo and the zone (not kZone) stay as
  // they were.
  EXPECT_EQ(after->info->value(), InfoWithXmltvId(before->info->value(), "s.example"));
  EXPECT_EQ(after->logo->data(), before->logo->data());
  EXPECT_EQ(after->zone, before->zone);
}

TEST_F(XmltvImportTest, TheWizardsConversionNamesChannelsAsTheImportDoes) {
  Import(Listing({{"a.example", "First name"}}, {{"a.example", "202612210600", "202612210700", "one"}}));
  const std::string path = dir_.File("renamed.xml");
  test::WriteFileBytes(path, Listing({{"a.example", "Renamed"}, {"b.example", "First name"}},
                                     {{"a.example", "202612280600", "202612280700", "two"}}));
  std::vector<XmltvNote> notes;
  const std::vector<XmltvWeek> weeks = XmltvFileToUpdateData(path, {}, &notes, DatabaseChannelLookup(db_));
  ASSERT_EQ(weeks.size(), 1u);
  const testing::DecodedWeek week = testing::DecodeUpdateFile(weeks[0].data);
  EXPECT_EQ(week.monday, EncodeDate(2026, 12, 28));
  ASSERT_EQ(week.channels.size(), 2u);
  // a.example is found by its id, so the converted week names it "First name" despite "Renamed" in
  // the file.
  EXPECT_EQ(week.channels[0].name, "First name");  // found by its id
  // Another id with that name is not that channel.
  EXPECT_EQ(week.channels[1].name, "First name (b.example)");
  EXPECT_EQ(week.Of("First name").size(), 1u);
  EXPECT_EQ(notes.size(), 1u);

  // Alone in a file, the other id still does not take the channel.
  Import(Listing({{"b.example", "First name"}}, {{"b.example", "202612280600", "202612280700", "b's"}}));
  // Imported alone, b.example still gets its own bracketed channel, and the original keeps its
  // programme.
  EXPECT_EQ(Schedule("First name"), std::vector<std::string>{"21.12 06:00-07:00 one"});
  EXPECT_EQ(Schedule("First name (b.example)"), std::vector<std::string>{"28.12 06:00-07:00 b's"});
}

TEST_F(XmltvImportTest, RemindersOnReplacedProgrammesMoveToTheirReplacements) {
  const std::vector<std::pair<std::string, std::string>> channels = {{"a", "A"}};
  Import(Listing(channels, {{"a", "202612210600", "202612210700", "outside"},
                            {"a", "202612210700", "202612210800", "same start"},
                            {"a", "202612210800", "202612210900", "covered"},
                            {"a", "202612211000", "202612211100", "gone"}}));
  const Oid a = Channel("A");
  for (int hour : {6, 7, 8, 10}) AddReminder(a, ProgrammeAt("A", Stored(2026, 12, 21, hour, 0)));
  // The new range, 07:00 to 12:00, covers "same start", "covered" and "gone", while "outside"
  // stays with its reminder.
  const XmltvImportResult r = Import(Listing(channels, {{"a", "202612210700", "202612210800", "same start, new"},
                                                        {"a", "202612210730", "202612210930", "covering"},
                                                        {"a", "202612211100", "202612211200", "later"}}));
  // The 07:00 reminder moves to the programme with the same start. The 08:00 one moves to
  // "covering", whose 07:30-09:30 covers it. "gone" at 10:00 has no replacement, because "later"
  // begins at 11:00, so its reminder is dropped.
  EXPECT_EQ(r.reminders_moved, 2u);
  EXPECT_EQ(r.reminders_dropped, 1u);
  EXPECT_EQ(RemindersOf(a), (std::vector<std::string>{"21.12 06:00 outside", "21.12 07:00 same start, new",
                                                      "21.12 07:30 covering"}));
  EXPECT_EQ(db_.lAlarm().Count(), 3);
}

TEST_F(XmltvImportTest, FavouritesGetRemindersOnceHoweverOftenTheFileComes) {
  // Substring match, active on import (tvdata/favourites.h).
  db_.SysInfo().favourites->set_lines({"+-" + UpperCase("News")});
  db_.SysInfo().Store();
  const std::string xml = Listing({{"a", "A"}}, {{"a", "202612210600", "202612210700", "Morning news"},
                                                 {"a", "202612210700", "202612210800", "Film"}});
  Import(xml);
  EXPECT_EQ(RemindersOf(Channel("A")), std::vector<std::string>{"21.12 06:00 Morning news"});
  const XmltvImportResult again = Import(xml);
  EXPECT_EQ(RemindersOf(Channel("A")), std::vector<std::string>{"21.12 06:00 Morning news"});
  // The repeat import replaces the 06:00 programme. The favourite gives the new one a reminder, so
  // the old reminder is dropped rather than moved, and the count stays at one.
  EXPECT_EQ(again.reminders_dropped, 1u);  // the old one: the new programme has its own
}

TEST_F(XmltvImportTest, AFileThatEndsInBrokenXmlChangesNothing) {
  const int channels = db_.lChanel().Count();
  const int weeks = db_.lUpdates().Count();
  const std::string good = "<programme start=\"20261221060000 +0300\" stop=\"20261221070000 +0300\" "
                           "channel=\"a\"><title>x</title></programme>\n";
  try {
    Import("<tv>\n<channel id=\"a\"><display-name>A</display-name></channel>\n" + good + good + "<programme\n");
    FAIL() << "taken";
  } catch (const XmltvError& e) {
    EXPECT_EQ(e.line(), 5);  // the unclosed programme
  }
  EXPECT_EQ(db_.lChanel().Count(), channels);
  EXPECT_EQ(db_.lUpdates().Count(), weeks);
  // Neither the good programmes nor channel A were written, and no week record was added.
  EXPECT_EQ(Channel("A"), kNullOid);
}

// A disk that fills up during the second of three weeks: the import stops
// there with the error, the first week stays written (saved), the second is
// rolled back and the third never begins.
TEST_F(XmltvImportTest, ADatabaseErrorInAWeekKeepsTheWeeksBeforeIt) {
  // The three programmes fall in three different weeks, one each.
  const std::string xml = Listing({{"a.example", "A"}}, {{"a.example", "202612081000", "202612081100", "First"},
                                                         {"a.example", "202612151000", "202612151100", "Second"},
                                                         {"a.example", "202612221000", "202612221100", "Third"}});
  XmltvConverter converter({}, DatabaseChannelLookup(db_));
  converter.ReadText(xml);
  ASSERT_EQ(converter.weeks().size(), 3u);
  struct FaultOff {
    // The write fault is switched off even when an ASSERT leaves the test early.
    ~FaultOff() { TQDB_ph::FailWritesFrom(0, 0); }
  } fault_off;
  XmltvImportControl control;
  bool armed = false;
  std::vector<int> percents;
  control.progress = [&](const std::string&, int percent) {
    percents.push_back(percent);
    // Within the second week (the first reports 0..33, the second 33..66):
    // from now on every write fails.
    if (!armed && percent > 33) {
      armed = true;
      // From here on, database writes fail with ENOSPC.
      TQDB_ph::FailWritesFrom(1, ENOSPC);
    }
  };
  EXPECT_ANY_THROW(ImportXmltvConverted(db_, converter, kZone, control));
  ASSERT_TRUE(armed);
  // No progress reached 67, so the third week never began.
  EXPECT_TRUE(std::all_of(percents.begin(), percents.end(), [](int p) { return p < 67; }));
  TQDB_ph::FailWritesFrom(0, 0);
  // The database is closed and reopened, so the schedule below is read from what was actually
  // saved.
  db_.CloseFile(false);
  ASSERT_TRUE(db_.OpenFile(file_, std::string(kTvAccessWord)));
  // Only the first week's programme survived. The second week was rolled back, and the third was
  // never written.
  EXPECT_EQ(Schedule("A"), std::vector<std::string>{"08.12 10:00-11:00 First"});
}

}  // namespace
}  // namespace zlt
