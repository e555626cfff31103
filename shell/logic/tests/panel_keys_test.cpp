// Down and Up in the channel panel.
#include "shell/logic/panel_keys.h"

#include <gtest/gtest.h>

#include "base/cp1251.h"
#include "shell/logic/tests/view_fixture.h"

namespace zlt::test {
namespace {

// Adds to the shared view fixture a table-driven runner for the Down and Up keys and a way to
// append extra groups before the panel is built.
class PanelKeysTest : public ViewTest {
 protected:
  // One key press: the headings opened first, the direction, the row it starts from, the expected
  // new current row, and the expected layout afterwards, since moving over a heading can also open
  // a section.
  struct Case {
    const char* what;
    std::vector<int> open;  // headings opened before the key
    bool down;
    int from;
    int row;             // the new current row, -1 none
    const char* layout;  // after the key
  };

  // Each case rebuilds the panel from db_ before opening its headings, so sections opened by an
  // earlier case or key press never carry over. SCOPED_TRACE labels any failure with the case's
  // text.
  void Run(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      panel_.Build(db_);
      for (int h : c.open) panel_.OpenSection(h);
      // RowBelow or RowAbove is chosen by c.down, and -1 means the key finds no row. The layout is
      // compared only after the call, because the call itself may open a section.
      EXPECT_EQ(c.down ? RowBelow(panel_, c.from) : RowAbove(panel_, c.from), c.row);
      EXPECT_EQ(PanelLayout(panel_), c.layout);
    }
  }

  // Creates a persistent group, appends it after the existing groups in lGroup, and then gives it
  // one entry per channel oid, in the given order. The panel is not rebuilt here; Run does that.
  void AddGroup(const char* name, const std::vector<Oid>& channels) {
    tGroup group(&db_);
    // The UTF-8 literal is converted to CP1251 before it is stored.
    group.name = Utf8ToCp1251(name);
    group.CreatePersistent();
    db_.lGroup().Append(group);
    for (Oid c : channels) {
      tUserChanel entry(&db_);
      // Each entry takes the name of the channel it targets.
      entry.name = LoadTvObject<tChanel>(db_, c)->name;
      entry.chanel->SetTarget(c);
      entry.CreatePersistent();
      group.lUserChanel->Append(entry);
    }
  }
};

TEST_F(PanelKeysTest, DownAndUp) {
  Run({
      {"down to the next channel", {kAllHeading}, true, kAlfa, kBeta, "H+CCCAHccaHca"},
      {"down onto the section's all-channels row", {kAllHeading}, true, kGamma, kAllChannels, "H+CCCAHccaHca"},
      {"down over a heading into an open section", {kAllHeading, kEveningHeading}, true, kAllChannels,
       kAlfaPlus1, "H+CCCAH+CCAHca"},
      {"down over a heading opens a closed section", {kAllHeading}, true, kAllChannels, kAlfaPlus1,
       "H+CCCAH+CCAHca"},
      {"down from the last group's all-channels row opens the next", {kEveningHeading}, true, kEveningAll,
       kGammaEntry, "HcccaH+CCAH+Ca"},
      {"down onto a hidden all-channels row: nothing", {kOneHeading}, true, kGammaEntry, -1, "HcccaHccaH+Ca"},
      {"down past the end: nothing", {kOneHeading}, true, kOneAll, -1, "HcccaHccaH+Ca"},
      {"down from row 0 of an open section", {kAllHeading}, true, kAllHeading, kAlfa, "H+CCCAHccaHca"},
      {"down from row 0 onto a hidden row: nothing", {kEveningHeading}, true, kAllHeading, -1,
       "HcccaH+CCAHca"},
      {"up only from row 2 on", {kAllHeading}, false, kAlfa, -1, "H+CCCAHccaHca"},
      {"up to the previous channel", {kAllHeading}, false, kGamma, kBeta, "H+CCCAHccaHca"},
      {"up over a heading into an open section", {kAllHeading, kEveningHeading}, false, kAlfaPlus1,
       kAllChannels, "H+CCCAH+CCAHca"},
      {"up from a section's first row opens a closed previous section and moves to its last row",
       {kEveningHeading}, false, kAlfaPlus1, kAllChannels, "H+CCCAH+CCAHca"},
      {"up into a closed group", {kOneHeading}, false, kGammaEntry, kEveningAll, "HcccaH+CCAH+Ca"},
      {"up from a hidden row: nothing", {kAllHeading}, false, kBetaEntry, -1, "H+CCCAHccaHca"},
  });
}

// The two groups are added after "Вечер" and "Один", so their rows follow row 11. An empty channel
// list still gives the group a heading and an all-channels row.
TEST_F(PanelKeysTest, SectionsOfOneOrNoChannel) {
  AddGroup("Три", {alfa_, gamma_});  // rows 12 heading, 13, 14, 15 all-channels
  AddGroup("Пусто", {});             // rows 16 heading, 17 all-channels
  // Run builds the panel after both groups exist, so the added rows appear in every case.
  Run({
      // "Один" has one entry: its channel is its last row shown.
      {"up into a closed one-channel group", {12}, false, 13, kGammaEntry, "HcccaHccaH+CaH+CCAHa"},
      {"down into a group without entries: nothing", {12}, true, 15, -1, "HcccaHccaHcaH+CCAHa"},
  });
}

}  // namespace
}  // namespace zlt::test
