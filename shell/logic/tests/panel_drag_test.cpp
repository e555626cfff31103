// Dragging channels and entries in the channel panel.
#include "shell/logic/panel_drag.h"

#include <gtest/gtest.h>

#include "base/cp1251.h"
#include "shell/logic/tests/view_fixture.h"

namespace zlt::test {
namespace {

using PanelDragTest = ViewTest;

TEST_F(PanelDragTest, Acceptance) {
  struct Case {
    const char* what;
    int dragged, target;
    bool accepted;
  } cases[] = {
      {"a channel onto another channel", kAlfa, kGamma, true},
      {"a channel onto row 0", kAlfa, kAllHeading, false},
      {"a row onto itself", kAlfa, kAlfa, false},
      {"a channel onto its section's all-channels row", kAlfa, kAllChannels, false},
      {"a channel onto a group's heading", kAlfa, kEveningHeading, true},
      {"a channel onto a group's entry", kBeta, kAlfaPlus1, true},
      {"a channel onto a group's all-channels row", kAlfa, kEveningAll, false},
      {"an entry within its group", kAlfaPlus1, kBetaEntry, true},
      {"an entry onto its own group's heading", kBetaEntry, kEveningHeading, false},
      {"an entry onto another group's heading", kAlfaPlus1, kOneHeading, true},
      {"a group channel into Все каналы", kAlfaPlus1, kBeta, false},
      {"a group channel onto row 0", kAlfaPlus1, kAllHeading, false},
      {"onto a hidden row", kAlfa, kGammaEntry, false},
      {"a hidden row dragged", kGammaEntry, kAlfaPlus1, false},
      {"a heading dragged", kEveningHeading, kAlfaPlus1, false},
      {"an all-channels row dragged", kAllChannels, kAlfaPlus1, false},
      {"onto no row", kAlfa, 99, false},
  };
  // Opening sections decides which rows are visible; a drop onto or from a hidden row is refused.
  panel_.OpenSection(kAllHeading);
  panel_.OpenSection(kEveningHeading);  // "Один" stays closed: its entry is hidden
  for (const Case& c : cases) EXPECT_EQ(AcceptsDrop(panel_, c.dragged, c.target), c.accepted) << c.what;
  // DropRow returns -1 for a drop that AcceptsDrop refuses, here a group's channel onto a row of
  // Все каналы.
  EXPECT_EQ(DropRow(db_, panel_, kAlfaPlus1, kBeta), -1);
  // Run at the end of each test in this file, after all its drops have been made.
  ExpectPanelInStep();
}

TEST_F(PanelDragTest, WithinASectionTheRowMoves) {
  panel_.OpenSection(kAllHeading);
  panel_.OpenSection(kEveningHeading);
  // Within one section the dragged row takes the target's place and the call returns the target's
  // row; the rows between shift up.
  EXPECT_EQ(DropRow(db_, panel_, kAlfa, kGamma), kGamma);
  EXPECT_EQ(ChannelNames(), (std::vector<std::string>{"Бета", "Гамма", "Альфа"}));
  // Dropping the last channel onto the first moves it back to the top, and the others shift down.
  EXPECT_EQ(DropRow(db_, panel_, kGamma, kAlfa), kAlfa);  // and back to the top
  EXPECT_EQ(ChannelNames(), (std::vector<std::string>{"Альфа", "Бета", "Гамма"}));
  // Entries within one group reorder the same way.
  EXPECT_EQ(DropRow(db_, panel_, kBetaEntry, kAlfaPlus1), kAlfaPlus1);
  EXPECT_EQ(EntryNames(1), (std::vector<std::string>{"Бета", "Альфа+1"}));
  EXPECT_EQ(PanelLayout(panel_), "H+CCCAH+CCAHca");
  ExpectPanelInStep();
}

TEST_F(PanelDragTest, AChannelOntoAnotherGroupsHeadingIsAppendedAndTheSectionOpens) {
  panel_.OpenSection(kAllHeading);
  // "Один" has one entry and no "<Все каналы группы>" row; a second shows it.
  EXPECT_EQ(DropRow(db_, panel_, kBeta, kOneHeading), 11);
  EXPECT_EQ(EntryNames(2), (std::vector<std::string>{"Гамма", "Бета"}));
  EXPECT_EQ(PanelLayout(panel_), "H+CCCAHccaH+CCA");
  // The new entry points at the dragged channel, and its row shows that channel's logo.
  auto entry = LoadTvObject<tUserChanel>(db_, panel_.Row(11).id);
  EXPECT_EQ(entry->chanel->target(), beta_);
  EXPECT_EQ(entry->zone, 8);
  EXPECT_EQ(panel_.Row(11).logo, LoadTvObject<tChanel>(db_, beta_)->logo->oid());
  ExpectPanelInStep();
}

TEST_F(PanelDragTest, AnEntryIsCopiedRightAfterTheTargetEntry) {
  // The note is stored first so that the copy can be shown to carry it.
  auto source = LoadTvObject<tUserChanel>(db_, alfa_plus1_);
  source->note = "note";
  source->Store();
  panel_.OpenSection(kEveningHeading);
  panel_.OpenSection(kOneHeading);
  // The entry is dropped onto Gamma's entry in Один; a copy is added right after it at row 11.
  EXPECT_EQ(DropRow(db_, panel_, kAlfaPlus1, kGammaEntry), 11);
  EXPECT_EQ(EntryNames(2), (std::vector<std::string>{"Гамма", "Альфа+1"}));
  auto copy = LoadTvObject<tUserChanel>(db_, panel_.Row(11).id);
  // A new object rather than the moved original: its oid differs while channel, zone and note
  // match.
  EXPECT_NE(copy->oid(), alfa_plus1_);
  EXPECT_EQ(copy->chanel->target(), alfa_);
  EXPECT_EQ(copy->zone, 8);
  EXPECT_EQ(copy->note, "note");
  EXPECT_EQ(EntryNames(1), (std::vector<std::string>{"Альфа+1", "Бета"}));  // the original stays

  // Into the middle of a group: the rows below move down with their heights.
  panel_.OpenSection(kAllHeading);
  // Dropping Gamma onto the first entry of Вечер adds an entry right after it, so the returned row
  // is one below the target.
  EXPECT_EQ(DropRow(db_, panel_, kGamma, kAlfaPlus1), kAlfaPlus1 + 1);
  EXPECT_EQ(EntryNames(1), (std::vector<std::string>{"Альфа+1", "Гамма", "Бета"}));
  EXPECT_EQ(PanelLayout(panel_), "H+CCCAH+CCCAH+CCA");
  ExpectPanelInStep();
}

}  // namespace
}  // namespace zlt::test
