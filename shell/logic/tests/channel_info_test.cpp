// What the channel information window shows for a channel panel row.
#include "shell/logic/channel_info.h"

#include <gtest/gtest.h>

#include "base/cp1251.h"
#include "shell/logic/tests/view_fixture.h"
#include "shell/logic/web_commands.h"

namespace zlt::test {
namespace {

// Fixture over the view database and its channel panel; Info wraps ChannelInfoOf for rows that
// must hold a channel.
class ChannelInfoTest : public ViewTest {
 protected:
  // Gives `channel` a description, a site and a logo; returns the logo's OID.
  Oid Describe(Oid channel, const char* info_utf8, const char* site_utf8) {
    // Each call overwrites the description, site and logo data and stores the channel, so repeated
    // calls on one channel replace what the previous call set.
    auto c = LoadTvObject<tChanel>(db_, channel);
    c->info->set_value(Utf8ToCp1251(info_utf8));
    c->site = Utf8ToCp1251(site_utf8);
    c->logo->set_data("GIF89a");
    c->Store();
    return c->logo->oid();
  }
  ChannelInfo Info(int row) {
    // A row without a channel fails the expectation with the row number, and a default ChannelInfo
    // is returned so the test's later checks still run.
    const std::optional<ChannelInfo> info = ChannelInfoOf(db_, panel_, row);
    EXPECT_TRUE(info.has_value()) << row;
    return info.value_or(ChannelInfo{});
  }
};

TEST_F(ChannelInfoTest, ChannelRowShowsTheChannelInItsZone) {
  const Oid logo = Describe(beta_, "<b>Кино</b> круглые сутки", "http://beta.example/");
  const ChannelInfo info = Info(kBeta);
  EXPECT_EQ(Cp1251ToUtf8(info.name), "Бета");
  EXPECT_EQ(info.logo, logo);
  EXPECT_NE(logo, kNullOid);
  EXPECT_EQ(Cp1251ToUtf8(info.description), "<b>Кино</b> круглые сутки");
  // Бета's zone 8 reads as GMT +04:00 and Альфа's 6 as GMT +03:00 below, so each zone step is half
  // an hour.
  EXPECT_EQ(info.zone_label, "GMT +04:00");
}

TEST_F(ChannelInfoTest, GroupEntryShowsItsChannelInTheEntrysZone) {
  const Oid logo = Describe(alfa_, "Новости", "www.alfa.example");
  // Альфа+1 is a group entry of Альфа: the name and zone come from the entry, while the logo,
  // description and site are the ones Describe stored on Альфа.
  const ChannelInfo info = Info(kAlfaPlus1);
  EXPECT_EQ(Cp1251ToUtf8(info.name), "Альфа+1");
  EXPECT_EQ(info.logo, logo);
  EXPECT_EQ(Cp1251ToUtf8(info.description), "Новости");
  EXPECT_EQ(info.site_text, "www.alfa.example");
  EXPECT_EQ(info.zone_label, "GMT +04:00");  // the entry's zone 8, not Альфа's 6
  EXPECT_EQ(Info(kAlfa).zone_label, "GMT +03:00");
}

TEST_F(ChannelInfoTest, SiteAndDescriptionRules) {
  struct Case {
    const char* site;
    const char* info;
    bool is_link;
    const char* description;
  } cases[] = {
      {"http://gamma.example/", "", true, "Нет информации об этом канале"},
      {"нет", "Описание", false, "Описание"},
      {"", "", false, "Нет информации об этом канале"},
  };
  for (const Case& c : cases) {
    Describe(gamma_, c.info, c.site);
    const ChannelInfo info = Info(kGamma);
    EXPECT_EQ(info.site_is_link, c.is_link) << c.site;
    EXPECT_EQ(Cp1251ToUtf8(info.description), c.description) << c.site;
    if (c.is_link) {
      EXPECT_EQ(Cp1251ToUtf8(info.site_text), c.site);
      EXPECT_EQ(Cp1251ToUtf8(info.site_link), c.site);
    } else {
      EXPECT_EQ(Cp1251ToUtf8(info.site_text), "<нет данных по сайту этого телеканала>") << c.site;
      EXPECT_EQ(info.site_link, SiteAddress()) << c.site;
    }
  }
}

TEST_F(ChannelInfoTest, RowsWithoutAChannelGiveNothing) {
  // Headings and all-of-section rows carry no single channel, and -1 and 99 lie outside the
  // panel's rows.
  for (int row : {int(kAllHeading), int(kAllChannels), int(kEveningHeading), int(kEveningAll), -1, 99})
    EXPECT_FALSE(ChannelInfoOf(db_, panel_, row).has_value()) << row;
  // The panel row stays while its entry object is deleted, so this checks that an entry which can
  // no longer be loaded also gives nothing.
  db_.DeleteByOid(alfa_plus1_);  // the entry can no longer be read
  EXPECT_FALSE(ChannelInfoOf(db_, panel_, kAlfaPlus1).has_value());
}

}  // namespace
}  // namespace zlt::test
