// The channel panel's context menu: the current row and the items enabled.
#include "shell/logic/panel_menu.h"

#include <gtest/gtest.h>

#include "shell/logic/tests/view_fixture.h"

namespace zlt::test {
namespace {

using PanelMenuTest = ViewTest;

// For each case, OpenChannelMenu is given the current row and the right-clicked row. The test
// checks the current row it returns and which items are enabled, encoded as letters.
TEST_F(PanelMenuTest, Enabling) {
  struct Case {
    const char* what;
    int current, menu_row;
    int new_current;
    // "i" info, "d" delete channel, "u" group up, "n" group down, "g" delete
    // group; "Менеджер каналов" is always enabled.
    const char* enabled;
  } cases[] = {
      {"a right click on a heading keeps the current row", kBeta, kEveningHeading, kBeta, "idng"},
      {"a heading while an all-channels row is current", kAllChannels, kEveningHeading, kAllChannels, "ng"},
      {"a heading while a heading is current", kOneHeading, kEveningHeading, kOneHeading, "ng"},
      {"an entry becomes the current row", kBeta, kBetaEntry, kBetaEntry, "idng"},
      {"a channel of Все каналы", kBetaEntry, kAlfa, kAlfa, "id"},
      {"row 0", kBeta, kAllHeading, kBeta, "id"},
      {"a group's all-channels row belongs to it", kBeta, kEveningAll, kBeta, "idng"},
      {"the last group moves up only", kBeta, kOneHeading, kBeta, "idug"},
      {"a hidden entry is not taken", kBeta, kGammaEntry, kBeta, "idug"},
      {"below the rows", kBeta, 99, kBeta, "id"},
      {"no current row", -1, kOneHeading, -1, ""},
  };
  // These sections are opened once for all cases, so every case reads the same layout: "Все
  // каналы" and "Вечер" open, "Один" closed.
  panel_.OpenSection(kAllHeading);
  panel_.OpenSection(kEveningHeading);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ChannelMenu m = OpenChannelMenu(panel_, c.current, c.menu_row);
    EXPECT_EQ(m.current, c.new_current);
    // Letters are appended in the fixed order i, d, u, n, g, so an expected string must keep that
    // order: up and delete-group together give "ug", never "gu".
    std::string enabled;
    if (m.info) enabled += 'i';
    if (m.delete_channel) enabled += 'd';
    if (m.group_up) enabled += 'u';
    if (m.group_down) enabled += 'n';
    if (m.delete_group) enabled += 'g';
    EXPECT_EQ(enabled, c.enabled);
    // This is checked apart from the letters because it holds in every case, even with no current
    // row.
    EXPECT_TRUE(m.manager);
  }
}

}  // namespace
}  // namespace zlt::test
