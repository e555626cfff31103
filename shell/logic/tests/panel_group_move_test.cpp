// Moving a group up and down.
#include "shell/logic/panel_group_move.h"

#include <gtest/gtest.h>

#include "base/cp1251.h"
#include "shell/logic/tests/view_fixture.h"

namespace zlt::test {
namespace {

using PanelGroupMoveTest = ViewTest;

TEST_F(PanelGroupMoveTest, UpAndDown) {
  panel_.OpenSection(kEveningHeading);
  panel_.OpenSection(kOneHeading);
  // "Один" up: it opens at row 5, "Вечер" closes below it; the current
  // entry goes with it.
  int current = kGammaEntry;
  ASSERT_TRUE(MoveGroup(db_, panel_, kOneHeading, GroupMove::kUp, current));
  EXPECT_EQ(current, 6);
  EXPECT_EQ(Cp1251ToUtf8(panel_.Name(5)), "Один");
  EXPECT_EQ(PanelLayout(panel_), "HcccaH+CaHcca");
  EXPECT_EQ(panel_.Row(7).group, -1);
  EXPECT_EQ(panel_.Row(11).group, -2);
  ExpectPanelInStep();

  // "Вечер" (now group 2) can only go up; "Один" only down.
  EXPECT_FALSE(MoveGroup(db_, panel_, 8, GroupMove::kDown, current));
  EXPECT_FALSE(MoveGroup(db_, panel_, 5, GroupMove::kUp, current));
  EXPECT_FALSE(MoveGroup(db_, panel_, kAlfa, GroupMove::kDown, current));
  EXPECT_EQ(current, 6);

  // "Один" down again from its entry row; a current row outside the two
  // groups stays.
  current = kBeta;
  ASSERT_TRUE(MoveGroup(db_, panel_, 6, GroupMove::kDown, current));
  EXPECT_EQ(current, kBeta);
  EXPECT_EQ(PanelLayout(panel_), "HcccaHccaH+Ca");
  ExpectPanelInStep();

  // "Вечер" down with its second entry current: it follows to row 10.
  current = 7;
  panel_.OpenSection(5);
  ASSERT_TRUE(MoveGroup(db_, panel_, 5, GroupMove::kDown, current));
  EXPECT_EQ(current, 10);
  EXPECT_EQ(Cp1251ToUtf8(panel_.Name(current)), "Бета");
  EXPECT_EQ(PanelLayout(panel_), "HcccaHcaH+CCA");
  ExpectPanelInStep();
}

}  // namespace
}  // namespace zlt::test
