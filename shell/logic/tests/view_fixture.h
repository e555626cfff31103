#pragma once
// A small TV database for the view rules, built object by object:
//
//   channels  "Альфа" zone 6, "Бета" zone 8 (GMT+04:00), "Гамма" zone 6
//   group 1   "Вечер": entry "Альфа+1" (Альфа in zone 8), entry "Бета" (zone 8)
//   group 2   "Один": entry "Гамма" (zone 6)
//   weeks     07.12.2026 and 14.12.2026
//
// Panel rows: 0 heading "Все каналы", 1 Альфа, 2 Бета, 3 Гамма,
// 4 "<Все каналы группы>", 5 heading "Вечер", 6 Альфа+1, 7 Бета, 8 its
// "<Все каналы группы>", 9 heading "Один", 10 Гамма, 11 its
// "<Все каналы группы>". Programmes are added by each test; times are
// written in the stored zone.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/clock.h"
#include "engine/tests/test_util.h"
#include "shell/logic/channel_panel.h"
#include "shell/logic/programme_lists.h"
#include "shell/logic/view_state.h"
#include "tvdata/tv_base.h"

namespace zlt::test {

// The panel's rows in one line: "H" heading, "C" channel or entry, "A"
// "<Все каналы группы>"; lower case when hidden; "+" after an open heading.
std::string PanelLayout(const ChannelPanel& panel);
// Every row as "group:name" in UTF-8 with its OID, for comparing a panel
// with one freshly built from the same database.
std::vector<std::string> PanelRecords(const ChannelPanel& panel);

class ViewTest : public ::testing::Test {
 protected:
  enum Row : int {
    kAllHeading = 0, kAlfa = 1, kBeta = 2, kGamma = 3, kAllChannels = 4,
    kEveningHeading = 5, kAlfaPlus1 = 6, kBetaEntry = 7, kEveningAll = 8,
    kOneHeading = 9, kGammaEntry = 10, kOneAll = 11,
  };

  void SetUp() override;
  void TearDown() override;

  // December 2026, stored zone.
  static TDateTime T(int day, int hour, int minute = 0);
  Oid AddProgramme(Oid channel, TDateTime begin, TDateTime end, const char* text_utf8, int genre = 0,
                   bool flag = false);
  void SetFavourites(const std::vector<const char*>& lines_utf8);
  // A reminder of programme `per` through `owner` (a channel or an entry),
  // appended to lAlarm, with the programme's alarm flag set.
  Oid AddAlarm(Oid owner, Oid per);
  // The shown rows as RowText lines in UTF-8 (with the channel column
  // where the list shows it).
  std::vector<std::string> Shown();
  std::vector<std::string> Load() {
    lists_.LoadProgrammes();
    return Shown();
  }
  // lChanel's names and group d's entry names, in order, in UTF-8.
  std::vector<std::string> ChannelNames();
  std::vector<std::string> EntryNames(int d);
  // The panel holds what a fresh build of the database gives, and the TV
  // data is sound.
  void ExpectPanelInStep();
  void Week(int row, int column) {
    state_.page = kWeekPage;
    state_.channel_row = row;
    state_.day_column = column;
  }

  TempDir dir_;
  std::string file_;
  TTVBase db_;
  Oid alfa_ = kNullOid, beta_ = kNullOid, gamma_ = kNullOid;
  Oid alfa_plus1_ = kNullOid, beta_entry_ = kNullOid, gamma_entry_ = kNullOid;
  ChannelPanel panel_;
  ViewState state_;
  ProgrammeLists lists_{db_, panel_, state_};
  ScopedFixedNow now_{T(1, 12)};
};

}  // namespace zlt::test
