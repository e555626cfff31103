// The channel manager's lists and edits, over the view fixture's database
// (channels Альфа, Бета, Гамма; group "Вечер" with Альфа+1 and Бета, group
// "Один" with Гамма).
#include "shell/logic/channel_manager.h"

#include <gtest/gtest.h>

#include <tuple>

#include "base/cp1251.h"
#include "shell/logic/tests/view_fixture.h"
#include "tvdata/tv_check.h"

namespace zlt::test {
namespace {

// Short names for the two lists: every channel, and the entries of the group currently shown.
constexpr ManagerListId kAll = ManagerListId::kChannels;
constexpr ManagerListId kGroup = ManagerListId::kEntries;

class ChannelManagerTest : public ViewTest {
 protected:
  // After the fixture has filled the database, Show fills both lists with row 0 of each current
  // and selected, as ShowsChannelsAndTheFirstGroup checks.
  void SetUp() override {
    ViewTest::SetUp();
    manager_.Show();
  }

  // The rows' names in UTF-8, a selected row marked with '*'.
  std::vector<std::string> Rows(ManagerListId id) {
    const ManagerList& list = manager_.list(id);
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i)
      out.push_back(Cp1251ToUtf8(list.Row(i).name) + (list.IsSelected(i) ? "*" : ""));
    return out;
  }
  void Select(ManagerListId id, std::initializer_list<int> rows) {
    ManagerList& list = manager_.list(id);
    // SelectOnly(-1) clears the whole selection first, so afterwards exactly the listed rows are
    // selected.
    list.SelectOnly(-1);
    for (int row : rows) list.SetSelected(row, true);
  }
  // The rows are what a fresh showing of the database gives (selection
  // aside), and the TV data is sound.
  void ExpectInStep() {
    // A second manager on the same database shows the same group. Comparing name, zone, logo and
    // id row by row checks that the edited lists were kept in step with what was stored, with
    // selection left out.
    ChannelManager fresh(db_);
    fresh.Show();
    fresh.ShowGroup(manager_.current_group());
    for (ManagerListId id : {kAll, kGroup}) {
      ASSERT_EQ(manager_.list(id).Count(), fresh.list(id).Count());
      for (int i = 0; i < fresh.list(id).Count(); ++i) {
        const ManagerRow a = manager_.list(id).Row(i), b = fresh.list(id).Row(i);
        EXPECT_EQ(std::tie(a.name, a.zone, a.logo, a.id), std::tie(b.name, b.zone, b.logo, b.id)) << i;
      }
    }
    // CheckTvInvariants returns one message per broken rule, so an empty list means the stored TV
    // data holds together.
    EXPECT_EQ(CheckTvInvariants(db_), std::vector<std::string>{});
  }

  // Built on the fixture's db_, which must outlive it; member order puts db_ first.
  ChannelManager manager_{db_};
};

TEST_F(ChannelManagerTest, ShowsChannelsAndTheFirstGroup) {
  EXPECT_EQ(Rows(kAll), (std::vector<std::string>{"Альфа*", "Бета", "Гамма"}));
  EXPECT_EQ(manager_.channels().current(), 0);
  EXPECT_EQ(manager_.current_group(), 0);
  EXPECT_EQ(Rows(kGroup), (std::vector<std::string>{"Альфа+1*", "Бета"}));
  // The entry Альфа+1 keeps its own zone 8 rather than Альфа's 6.
  EXPECT_EQ(manager_.entries().Row(0).zone, 8);
}

TEST_F(ChannelManagerTest, MovingUpLeavesASelectedFirstRowInPlace) {
  Select(kAll, {0, 2});
  // Row 0 cannot go higher and stays; Гамма at row 2 moves up past the unselected Бета.
  manager_.MoveUp(kAll);
  EXPECT_EQ(Rows(kAll), (std::vector<std::string>{"Альфа*", "Гамма*", "Бета"}));
  EXPECT_EQ(manager_.channels().current(), 0);  // already the first
  // The second selected row now passes above the first.
  manager_.MoveUp(kAll);
  EXPECT_EQ(Rows(kAll), (std::vector<std::string>{"Гамма*", "Альфа*", "Бета"}));
  // The move is stored: the database's channel order follows the rows.
  EXPECT_EQ(ChannelNames(), (std::vector<std::string>{"Гамма", "Альфа", "Бета"}));

  manager_.list(kAll).SetCurrent(1);
  // Both selected rows go down one, and the current row 1 (Альфа) follows its row to 2.
  manager_.MoveDown(kAll);
  EXPECT_EQ(Rows(kAll), (std::vector<std::string>{"Бета", "Гамма*", "Альфа*"}));
  EXPECT_EQ(manager_.channels().current(), 2);
  ExpectInStep();
}

TEST_F(ChannelManagerTest, DraggingMovesTheSelectionByTheOffset) {
  manager_.ShowGroup(0);
  Select(kAll, {1, 2});  // s = 1; dropped on row 0: d = -1
  EXPECT_FALSE(manager_.MoveDrop(kAll, 0));  // the current row refuses
  manager_.list(kAll).SetCurrent(2);
  // With the current row among the selected ones the drop succeeds: rows 1 and 2 move up one,
  // Альфа ends at the bottom, and the current row becomes the drop row 0.
  EXPECT_TRUE(manager_.MoveDrop(kAll, 0));
  EXPECT_EQ(Rows(kAll), (std::vector<std::string>{"Бета*", "Гамма*", "Альфа"}));
  EXPECT_EQ(manager_.channels().current(), 0);
  // d = 1 from s = 1: from count - 2 down, row 1 and then row 0 one down.
  Select(kAll, {0, 1});
  // Бета and Гамма at rows 0 and 1 each move one down, Альфа rises to row 0, and the current row
  // again ends on the drop row, 2.
  EXPECT_TRUE(manager_.MoveDrop(kAll, 2));
  EXPECT_EQ(Rows(kAll), (std::vector<std::string>{"Альфа", "Бета*", "Гамма*"}));
  EXPECT_EQ(manager_.channels().current(), 2);
  ExpectInStep();
}

TEST_F(ChannelManagerTest, RenamingToTheServiceNameClearsTheOwnName) {
  Select(kAll, {1});
  std::vector<std::string> presets;
  // rename_to builds an edit callback that records the name it is offered and answers with the
  // given text in CP1251.
  auto rename_to = [&](const char* text) {
    return [&presets, text](const std::string& preset) -> std::optional<std::string> {
      presets.push_back(Cp1251ToUtf8(preset));
      return Utf8ToCp1251(text);
    };
  };
  manager_.RenameChannels(rename_to("Бета-плюс"));
  EXPECT_EQ(LoadTvObject<tChanel>(db_, beta_)->userName, Utf8ToCp1251("Бета-плюс"));
  // The second edit is offered the own name set before; answering with the service name stores an
  // empty userName, and the row shows Бета again.
  manager_.RenameChannels(rename_to("Бета"));
  EXPECT_EQ(presets, (std::vector<std::string>{"Бета", "Бета-плюс"}));
  EXPECT_EQ(LoadTvObject<tChanel>(db_, beta_)->userName, "");
  EXPECT_EQ(Rows(kAll), (std::vector<std::string>{"Альфа", "Бета*", "Гамма"}));
  ExpectInStep();
}

TEST_F(ChannelManagerTest, DeletingAChannelInTwoGroups) {
  // Альфа joins "Один" too.
  manager_.ShowGroup(1);
  // Альфа is still current and selected from Show, so AddToGroup appends it to "Один" and selects
  // the new entry.
  manager_.AddToGroup();
  EXPECT_EQ(Rows(kGroup), (std::vector<std::string>{"Гамма", "Альфа*"}));
  const Oid second_entry = manager_.entries().Row(1).id;
  const Oid morning = AddProgramme(alfa_, T(8, 9), T(8, 10), "Утро");
  const Oid evening = AddProgramme(alfa_, T(8, 20), T(8, 21), "Вечер");
  const Oid other = AddProgramme(beta_, T(8, 9), T(8, 10), "Новости");
  // Alarms hang on the channel itself, on each of its two entries, and on Бета's entry; only the
  // last must survive the deletion.
  AddAlarm(alfa_, morning);
  AddAlarm(alfa_plus1_, evening);
  AddAlarm(second_entry, evening);
  const Oid kept = AddAlarm(beta_entry_, other);

  Select(kAll, {0});
  std::vector<std::string> questions;
  // The confirm callback records each question and answers true.
  manager_.DeleteChannels([&](const std::string& question) {
    questions.push_back(Cp1251ToUtf8(question));
    return true;
  });
  EXPECT_EQ(questions, std::vector<std::string>{"Вы действительно хотите удалить канал Альфа?\n"
                                                "ВНИМАНИЕ: Канал будет удален из всех групп."});
  EXPECT_EQ(ChannelNames(), (std::vector<std::string>{"Бета", "Гамма"}));
  // EntryNames(1) lists "Вечер" and EntryNames(2) lists "Один"; Альфа+1 and the added entry are
  // gone from both.
  EXPECT_EQ(EntryNames(1), std::vector<std::string>{"Бета"});
  EXPECT_EQ(EntryNames(2), std::vector<std::string>{"Гамма"});
  EXPECT_EQ(db_.lAlarm().ElementOids(), std::vector<Oid>{kept});
  // Альфа's programmes are deleted with it, so loading them throws.
  for (Oid gone : {morning, evening}) EXPECT_ANY_THROW(LoadTvObject<tPer>(db_, gone));
  EXPECT_EQ(Rows(kAll), (std::vector<std::string>{"Бета*", "Гамма"}));
  EXPECT_EQ(Rows(kGroup), std::vector<std::string>{"Гамма*"});  // "Один" shown again
  ExpectInStep();
}

TEST_F(ChannelManagerTest, ChannelsDroppedOnRowTwoLandThereInReverseOrder) {
  Select(kAll, {2});
  // Гамма is appended to "Вечер" as a new, selected entry, and the channel selection is cleared.
  ASSERT_TRUE(manager_.AddToGroup());
  EXPECT_EQ(Rows(kGroup), (std::vector<std::string>{"Альфа+1", "Бета", "Гамма*"}));
  EXPECT_EQ(Rows(kAll), (std::vector<std::string>{"Альфа", "Бета", "Гамма"}));  // unselected
  Select(kAll, {0, 1, 2});
  // All three selected channels become new entries placed after entry row 2.
  ASSERT_TRUE(manager_.DropChannels(2));
  EXPECT_EQ(Rows(kGroup), (std::vector<std::string>{"Альфа+1", "Бета", "Гамма*", "Бета", "Альфа", "Гамма"}));
  EXPECT_EQ(manager_.entries().current(), 2);  // the last one made
  EXPECT_EQ(EntryNames(1), (std::vector<std::string>{"Альфа+1", "Бета", "Гамма", "Бета", "Альфа", "Гамма"}));
  auto entry = LoadTvObject<tUserChanel>(db_, manager_.entries().Row(4).id);
  // A new entry points at its channel and starts with that channel's zone, Альфа's 6.
  EXPECT_EQ(entry->chanel->target(), alfa_);
  EXPECT_EQ(entry->zone, 6);
  ExpectInStep();
}

TEST_F(ChannelManagerTest, ZoneOfTwoSelectedEntries) {
  Select(kGroup, {0, 1});
  manager_.list(kGroup).SetCurrent(1);
  // Both entries have zone 8 here; the offer follows the current row, set to 1.
  EXPECT_EQ(manager_.ZoneToOffer(kGroup), std::optional<int>(8));
  manager_.SetZone(kGroup, 10);  // GMT+05:00
  // SetZone writes the zone into each selected entry object.
  for (Oid entry : {alfa_plus1_, beta_entry_}) EXPECT_EQ(LoadTvObject<tUserChanel>(db_, entry)->zone, 10);
  EXPECT_EQ(LoadTvObject<tChanel>(db_, alfa_)->zone, 6);  // the channels keep theirs
  ExpectInStep();
}

}  // namespace
}  // namespace zlt::test
