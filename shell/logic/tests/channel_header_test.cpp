// The channel header's text for each kind of panel row.
#include "shell/logic/channel_header.h"

#include <gtest/gtest.h>

#include "base/cp1251.h"
#include "shell/logic/tests/view_fixture.h"

namespace zlt::test {
namespace {

using ChannelHeaderTest = ViewTest;

TEST_F(ChannelHeaderTest, TextOfEachRow) {
  const Oid alfa_logo = LoadTvObject<tChanel>(db_, alfa_)->logo->oid();
  // Each case gives a panel row, the expected header text in UTF-8, whether the row counts as
  // selected, and the expected logo. Headings and the out-of-range rows -1 and 99 all give the
  // placeholder.
  struct Case {
    int row;
    const char* text;
    bool selected;
    Oid logo;
  } cases[] = {
      {kAllHeading, "<Ничего не выбрано>", false, kNullOid},
      {kEveningHeading, "<Ничего не выбрано>", false, kNullOid},
      {-1, "<Ничего не выбрано>", false, kNullOid},
      {99, "<Ничего не выбрано>", false, kNullOid},
      {kAlfa, "Альфа", true, alfa_logo},
      {kAlfaPlus1, "Альфа+1", true, alfa_logo},
      {kAllChannels, "Все каналы группы \"Все каналы\"", true, kNullOid},
      {kEveningAll, "Все каналы группы \"Вечер\"", true, kNullOid},
      {kOneAll, "Все каналы группы \"Один\"", true, kNullOid},
  };
  // With a null logo, the channel cases could not be told apart from the heading cases by logo.
  ASSERT_NE(alfa_logo, kNullOid);
  for (const Case& c : cases) {
    // Tags a failure with the row it came from.
    SCOPED_TRACE(c.row);
    const ChannelHeader h = ChannelHeaderFor(panel_, c.row);
    // The header text is Windows-1251, so it is converted before it is compared with the UTF-8
    // literals.
    EXPECT_EQ(Cp1251ToUtf8(h.text), c.text);
    EXPECT_EQ(h.selected, c.selected);
    EXPECT_EQ(h.logo, c.logo);
  }
}

}  // namespace
}  // namespace zlt::test
