// The channel panel's rows, the start selection and opening sections.
#include "shell/logic/channel_panel.h"

#include <gtest/gtest.h>

#include "base/cp1251.h"
#include "shell/logic/tests/view_fixture.h"

namespace zlt::test {
namespace {

class ChannelPanelTest : public ViewTest {
 protected:
  // PanelLayout renders one letter per row. Opening a section turns its heading into "H+" and its
  // rows into upper case, as the cases below show.
  std::string Layout() const { return PanelLayout(panel_); }
};

TEST_F(ChannelPanelTest, RowsInPanelOrder) {
  // The order is the all-channels heading, each channel and its all row, then for each group a
  // heading, its entries and an all-of-group row.
  const char* names[] = {"Все каналы", "Альфа", "Бета", "Гамма", "<Все каналы группы>", "Вечер",
                         "Альфа+1", "Бета", "<Все каналы группы>", "Один", "Гамма", "<Все каналы группы>"};
  ASSERT_EQ(panel_.Count(), 12);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(Cp1251ToUtf8(panel_.Name(i)), names[i]) << i;
  EXPECT_EQ(Layout(), "HcccaHccaHca");
  EXPECT_EQ(panel_.Row(kAlfa).id, alfa_);
  EXPECT_EQ(panel_.Row(kAlfaPlus1).id, alfa_plus1_);
  EXPECT_EQ(panel_.Row(kAlfaPlus1).group, 1);
  // All-of-group rows carry the group's number negated (-1 for "Вечер", -2 for "Один"), entries
  // the positive number, and the all-channels row 0.
  EXPECT_EQ(panel_.Row(kEveningAll).group, -1);
  EXPECT_EQ(panel_.Row(kOneAll).group, -2);
  EXPECT_EQ(panel_.Row(kAllChannels).group, 0);
  EXPECT_EQ(panel_.GroupNames().size(), 2u);
  // NowGroupItem gives a section number by name: 2 for the second group, and 0 for "Все каналы" or
  // an unknown name.
  EXPECT_EQ(panel_.NowGroupItem(Utf8ToCp1251("Один")), 2);
  EXPECT_EQ(panel_.NowGroupItem(Utf8ToCp1251("Все каналы")), 0);
  EXPECT_EQ(panel_.NowGroupItem("nothing"), 0);

  // A user name replaces the channel's name in the panel.
  auto c = LoadTvObject<tChanel>(db_, beta_);
  c->userName = Utf8ToCp1251("Моя Бета");
  c->Store();
  // Names are read when the panel is built, so Build runs again after storing the user name.
  panel_.Build(db_);
  EXPECT_EQ(Cp1251ToUtf8(panel_.Name(kBeta)), "Моя Бета");
}

TEST_F(ChannelPanelTest, StartSelectionOpensTheRememberedSection) {
  struct Case {
    const char* group;
    const char* channel;
    int row;
    const char* layout;
  } cases[] = {
      {"-", "", kAlfa, "H+CCCAHccaHca"},
      {"-", "Гамма", kGamma, "H+CCCAHccaHca"},
      {"-", "-", kAllChannels, "H+CCCAHccaHca"},
      {"Вечер", "Бета", kBetaEntry, "HcccaH+CCAHca"},
      {"Вечер", "-", kEveningAll, "HcccaH+CCAHca"},
      {"Вечер", "Нет такого", 0, "HcccaH+CCAHca"},
      // One entry: its "<Все каналы группы>" row stays hidden.
      {"Один", "-", 0, "HcccaHccaH+Ca"},
      {"Один", "", kGammaEntry, "HcccaHccaH+Ca"},
      {"Нет группы", "Бета", kBeta, "H+CCCAHccaHca"},
  };
  // Group "-" means the all-channels section and channel "-" its all row. An empty channel picks
  // the section's first channel, and an unknown group falls back to all channels. An unknown
  // channel, or an all row that stays hidden, gives row 0 while the section still opens.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.group) + " / " + c.channel);
    panel_.Build(db_);
    EXPECT_EQ(panel_.OpenAtStart(Utf8ToCp1251(c.group), Utf8ToCp1251(c.channel)), c.row);
    EXPECT_EQ(Layout(), c.layout);
  }
}

TEST_F(ChannelPanelTest, HeadingsOpenAndClose) {
  panel_.OpenAtStart("-", "");
  // Toggling a closed heading opens it and leaves other open sections open; toggling an open
  // heading closes it.
  panel_.ToggleSection(kEveningHeading);
  EXPECT_EQ(Layout(), "H+CCCAH+CCAHca");
  panel_.ToggleSection(kAllHeading);
  EXPECT_EQ(Layout(), "HcccaH+CCAHca");
  panel_.ToggleSection(kOneHeading);
  EXPECT_EQ(Layout(), "HcccaH+CCAH+Ca");
  panel_.ToggleSection(kAlfa);  // not a heading
  EXPECT_EQ(Layout(), "HcccaH+CCAH+Ca");
  EXPECT_FALSE(panel_.Selectable(kEveningHeading));
  EXPECT_TRUE(panel_.Selectable(kBetaEntry));
  EXPECT_TRUE(panel_.Selectable(kAlfa));  // hidden rows may be selected (by the keyboard)

  // A group without entries never opens.
  tGroup empty(&db_);
  empty.name = "empty";
  empty.CreatePersistent();
  db_.lGroup().Append(empty);
  panel_.Build(db_);
  // The empty group adds rows 12 (its heading) and 13 (its all row); the heading stays closed when
  // toggled.
  panel_.ToggleSection(12);
  EXPECT_FALSE(panel_.IsOpen(12));
  EXPECT_EQ(panel_.Kind(13), ChannelRowKind::kAllOfGroup);
}

TEST_F(ChannelPanelTest, TargetsOfEachRowKind) {
  auto targets = [&](int row) {
    std::string out;
    // Each target prints as name@zone#row, where row is the panel row of that channel or entry.
    for (const ChannelTarget& t : panel_.Targets(db_, row))
      out += Cp1251ToUtf8(t.name) + "@" + std::to_string(t.zone) + "#" + std::to_string(t.row) + " ";
    return out;
  };
  EXPECT_EQ(targets(kAlfa), "Альфа@6#1 ");
  // The all-channels row expands to every channel with its own zone; a group's all row expands to
  // every entry with the entry's zone.
  EXPECT_EQ(targets(kAllChannels), "Альфа@6#1 Бета@8#2 Гамма@6#3 ");
  EXPECT_EQ(targets(kAlfaPlus1), "Альфа+1@8#6 ");
  EXPECT_EQ(targets(kEveningAll), "Альфа+1@8#6 Бета@8#7 ");
  EXPECT_EQ(targets(kEveningHeading), "");
  EXPECT_EQ(targets(99), "");
  // An entry's target carries the channel it points at: Альфа for Альфа+1.
  EXPECT_EQ(panel_.Targets(db_, kAlfaPlus1)[0].channel, alfa_);

  // An entry whose channel is gone shows nothing and keeps the others.
  auto entry = LoadTvObject<tUserChanel>(db_, alfa_plus1_);
  // Clearing the reference keeps the entry stored but pointing at no channel.
  entry->chanel->SetTarget(kNullOid);
  entry->Store();
  EXPECT_EQ(targets(kEveningAll), "Бета@8#7 ");
}

}  // namespace
}  // namespace zlt::test
