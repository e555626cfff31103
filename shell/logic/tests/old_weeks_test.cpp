// The removal dialog's weeks: which may go and which are pre-checked.
#include "shell/logic/old_weeks.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/cp1251.h"

namespace zlt {
namespace {

TEST(OldWeeksTest, EnabledAndCheckedByToday) {
  const TDateTime today = EncodeDateTime(2026, 12, 16, 20, 15, 0, 0);  // a Wednesday evening
  const TDateTime day = EncodeDate(2026, 12, 16);
  struct Case {
    TDateTime monday;
    bool last;
    bool enabled;
    bool checked;
  };
  const std::vector<Case> cases = {
      {day - 9, false, true, true},    // before today - 8: offered and checked
      {day - 8, false, true, false},   // exactly today - 8: offered only
      {day - 7, false, true, false},   // exactly today - 7: offered only
      {day - 6, false, false, false},  // not yet ended
      {day - 16, true, false, false},  // the last week in the list is never offered
      {day + 5, false, false, false},
  };
  for (const Case& c : cases) {
    // The case's week first, then (unless it is to be the last) a later one.
    std::vector<TDateTime> mondays = {c.monday};
    if (!c.last) mondays.push_back(day + 12);
    const std::vector<OldWeekEntry> entries = OldWeekEntries(mondays, today);
    ASSERT_EQ(entries.size(), mondays.size());
    SCOPED_TRACE(FormatDateTime("dd.mm.yyyy", c.monday));
    EXPECT_EQ(entries[0].enabled, c.enabled);
    EXPECT_EQ(entries[0].checked, c.checked);
    EXPECT_EQ(entries[0].monday, c.monday);
    if (!c.last) {
      EXPECT_FALSE(entries[1].enabled);
      EXPECT_FALSE(entries[1].checked);
    }
  }
}

TEST(OldWeeksTest, Texts) {
  const TDateTime monday = EncodeDate(2026, 11, 30);
  const std::vector<OldWeekEntry> entries = OldWeekEntries({monday}, EncodeDate(2026, 12, 16));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(Cp1251ToUtf8(entries[0].text), "Неделя с 30.11.2026 по 06.12.2026 ");
  EXPECT_TRUE(OldWeekEntries({}, monday).empty());
}

}  // namespace
}  // namespace zlt
