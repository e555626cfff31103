#include "channels/print_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/cp1251.h"
#include "engine/tests/test_util.h"
#include "tvdata/tv_schema.h"
#include "tvdata/tv_settings.h"
#include "tvdata/weeks.h"

namespace zlt {
namespace {

// A database of two channels, A and B (zone 6, the stored zone), in
// "Все каналы": A has two Monday programmes (07.12.2026), B one on Tuesday.
class PrintRowsDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string file = dir_.File("tvbase.zlt");
    CreateEmptyTvDatabase(file);
    ASSERT_TRUE(db_.OpenFile(file, std::string(kTvAccessWord)));
    a_ = NewChannel("A");
    b_ = NewChannel("B");
    FindOrCreateWeekRecord(db_, Day(7));
    AddProgramme(a_, Day(7) + 10.0 / 24, Day(7) + 11.0 / 24, "NEWS AT TEN", 0);
    AddProgramme(a_, Day(7) + 20.0 / 24, Day(7) + 22.0 / 24, "FOOTBALL CUP", 4);
    AddProgramme(b_, Day(8) + 9.0 / 24, Day(8) + 10.0 / 24, "MORNING SHOW", 5);
    panel_.Build(db_);
  }
  void TearDown() override {
    if (db_.IsOpen()) db_.CloseFile(false);
  }

  static TDateTime Day(int d) { return EncodeDate(2026, 12, d); }
  Oid NewChannel(const char* name) {
    tChanel c(&db_);
    c.name = name;
    c.zone = 6;
    c.CreatePersistent();
    db_.lChanel().Append(c);
    return c.oid();
  }
  void AddProgramme(Oid channel, TDateTime begin, TDateTime end, const char* text, int genre) {
    auto c = LoadTvObject<tChanel>(db_, channel);
    tPer p(&db_);
    p.dBegin = begin;
    p.dEnd = end;
    p.desc = text;
    p.genre = uint8_t(genre);
    p.CreatePersistent();
    c->List->Append(p);
  }
  PrintParameters Parameters(std::vector<int> days) {
    PrintParameters p;
    p.monday = Day(7);
    p.day_start_hour = 6;
    for (int d : days) p.days[size_t(d)] = true;
    p.types.fill(true);
    for (const PrintChannelChoice& c : PrintChannelChoices(db_, panel_)) p.channels.push_back(c.target);
    return p;
  }
  // "D<dd>", "C<name>", "<hh:nn> <text>" per row.
  std::vector<std::string> Build(const PrintParameters& p) {
    TextPool texts;
    ProgrammeRows rows(texts);
    BuildPrintRows(db_, panel_, p, rows);
    std::vector<std::string> out;
    for (int i = 0; i < rows.Count(); ++i) {
      const ProgrammeRow r = rows.At(i);
      if (r.IsDaySeparator())
        out.push_back("D" + FormatDateTime("dd", r.end));
      else if (r.IsChannelSeparator())
        out.push_back("C" + panel_.Name(r.row));
      else
        out.push_back(FormatDateTime("dd hh:nn ", r.start) + rows.Text(r) + (r.favourite ? " *" : ""));
    }
    return out;
  }

  test::TempDir dir_;
  TTVBase db_;
  ChannelPanel panel_;
  Oid a_ = kNullOid, b_ = kNullOid;
};

TEST_F(PrintRowsDbTest, ChannelsWithoutProgrammesThatDayGetNoHeading) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Build(Parameters({0, 1})),
            (V{"D07", "CA", "07 10:00 NEWS AT TEN", "07 20:00 FOOTBALL CUP", "D08", "CB", "08 09:00 MORNING SHOW"}));
  // A day with nothing at all prints not even its heading.
  EXPECT_EQ(Build(Parameters({2})), V{});
}

TEST_F(PrintRowsDbTest, TypesAndFavouritesChooseRows) {
  db_.SysInfo().favourites->set_lines({"  FOOTBALL"});
  db_.SysInfo().Store();
  PrintParameters p = Parameters({0});
  p.types.fill(false);
  p.types[15] = true;  // the favourites only
  EXPECT_EQ(Build(p), (std::vector<std::string>{"D07", "CA", "07 20:00 FOOTBALL CUP *"}));
  p.types.fill(true);
  p.types[15] = false;  // a favourite goes by 15, not by its genre
  EXPECT_EQ(Build(p), (std::vector<std::string>{"D07", "CA", "07 10:00 NEWS AT TEN"}));
}

TEST_F(PrintRowsDbTest, ZonesBeyondADayMoveTheWindow) {
  // Zone 54 is zone 6 a day ahead: Tuesday's page reads Monday's programmes.
  PrintParameters p = Parameters({1});
  for (ChannelTarget& t : p.channels) t.zone = 54;
  EXPECT_EQ(Build(p), (std::vector<std::string>{"D08", "CA", "07 10:00 NEWS AT TEN", "07 20:00 FOOTBALL CUP"}));
  // Zone -50 is zone -2 a day behind: Monday's page reads Tuesday's
  // window, shown in zone -2 (four hours before the stored zone).
  p = Parameters({0});
  for (ChannelTarget& t : p.channels) t.zone = -50;
  EXPECT_EQ(Build(p), (std::vector<std::string>{"D07", "CB", "08 05:00 MORNING SHOW"}));
  // Within ±47 the window stays; the rows are shifted: zone 4 an hour early.
  p = Parameters({0});
  for (ChannelTarget& t : p.channels) t.zone = 4;
  EXPECT_EQ(Build(p), (std::vector<std::string>{"D07", "CA", "07 09:00 NEWS AT TEN", "07 19:00 FOOTBALL CUP"}));
}

// Rows written as letters: D a day separator, C a channel separator, P a
// programme row; the copy keeps what heads something.
TEST(PrintRowsTest, SeparatorsThatHeadNothingAreDropped) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"DCPCP", "DCPCP"},
      {"DCCP", "DCP"},        // a channel with no programmes that day: no heading
      {"DCDCP", "DCP"},       // a day with only an empty channel: no heading either
      {"DCPDC", "DCP"},
      {"CPCDCP", "CPDCP"},
      {"", ""},
  };
  for (const Case& c : cases) {
    TextPool texts;
    ProgrammeRows in(texts);
    int day = 0;
    for (const char* k = c.in; *k; ++k) {
      ProgrammeRow r;
      if (*k == 'D') r = ProgrammeRow::DaySeparator(46000 + day++);
      if (*k == 'P') {
        r.start = 46000.5;
        r.end = 46000.6;
        r.text = texts.Add("p");
      }
      in.Append(r);
    }
    TextPool out_texts;
    ProgrammeRows out(out_texts);
    CopyPrintRows(in, out);
    std::string got;
    for (int i = 0; i < out.Count(); ++i) {
      const ProgrammeRow r = out.At(i);
      got += r.IsDaySeparator() ? 'D' : r.IsChannelSeparator() ? 'C' : 'P';
      if (!r.IsSeparator()) {
        EXPECT_EQ(out.Text(r), "p");
      }
    }
    EXPECT_EQ(got, c.out) << c.in;
  }
}

TEST(PrintRowsTest, ZoneLabelIsTheBracketedOffset) {
  EXPECT_EQ(PrintZoneLabel(6), "GMT +03:00");
  EXPECT_EQ(PrintZoneLabel(-7), "GMT -03:30");
}

}  // namespace
}  // namespace zlt
