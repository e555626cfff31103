// The records of the plug-in interface: the guide's byte layouts agree with
// the public header's packed structs, and what one side writes the other
// reads.

#include "plugins/plugin_records.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "plugins/include/zlt_plugin.h"

namespace zlt {
namespace {

// Each offset in the guide's byte layouts is compared with offsetof in the packed public struct,
// plus each record's size, so a field moved on either side fails under its own name.
TEST(PluginRecordsTest, LayoutsMatchThePublicHeader) {
  const struct {
    const char* field;
    size_t guide, header;
  } cases[] = {
      {"zltPluginInfo.Version", plugin_info::kVersionAt, offsetof(zltPluginInfo, Version)},
      {"zltPluginInfo.Caption", plugin_info::kCaptionAt, offsetof(zltPluginInfo, Caption)},
      {"zltPluginInfo.Text1", plugin_info::kText1At, offsetof(zltPluginInfo, Text1)},
      {"zltPluginInfo.Text2", plugin_info::kText2At, offsetof(zltPluginInfo, Text2)},
      {"zltPluginInfo.Text3", plugin_info::kText3At, offsetof(zltPluginInfo, Text3)},
      {"zltPluginInfo.Hint", plugin_info::kHintAt, offsetof(zltPluginInfo, Hint)},
      {"zltPluginInfo.AutoStart", plugin_info::kAutoStartAt, offsetof(zltPluginInfo, AutoStart)},
      {"zltPluginInfo.ShortCut", plugin_info::kShortCutAt, offsetof(zltPluginInfo, ShortCut)},
      {"sizeof zltPluginInfo", plugin_info::kSize, sizeof(zltPluginInfo)},
      {"zltChannel.Id", channel_record::kIdAt, offsetof(zltChannel, Id)},
      {"zltChannel.Name", channel_record::kNameAt, offsetof(zltChannel, Name)},
      {"zltChannel.ShownName", channel_record::kShownNameAt, offsetof(zltChannel, ShownName)},
      {"zltChannel.Zone", channel_record::kZoneAt, offsetof(zltChannel, Zone)},
      {"zltChannel.LogoId", channel_record::kLogoIdAt, offsetof(zltChannel, LogoId)},
      {"sizeof zltChannel", channel_record::kSize, sizeof(zltChannel)},
      {"zltCast.DateBegin", cast_record::kDateBeginAt, offsetof(zltCast, DateBegin)},
      {"zltCast.DateEnd", cast_record::kDateEndAt, offsetof(zltCast, DateEnd)},
      {"zltCast.Desc", cast_record::kDescAt, offsetof(zltCast, Desc)},
      {"zltCast.ChannelName", cast_record::kChannelNameAt, offsetof(zltCast, ChannelName)},
      {"zltCast.Flag", cast_record::kFlagAt, offsetof(zltCast, Flag)},
      {"zltCast.Genre", cast_record::kGenreAt, offsetof(zltCast, Genre)},
      {"zltCast.PerId", cast_record::kPerIdAt, offsetof(zltCast, PerId)},
      {"zltCast.PictureId", cast_record::kPictureIdAt, offsetof(zltCast, PictureId)},
      {"zltCast.OwnerId", cast_record::kOwnerIdAt, offsetof(zltCast, OwnerId)},
      {"zltCast.LogoId", cast_record::kLogoIdAt, offsetof(zltCast, LogoId)},
      {"sizeof zltCast", cast_record::kSize, sizeof(zltCast)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.guide, c.header) << c.field;
  // The sizes the interface names for a 32-bit and a 64-bit system.
  EXPECT_EQ(plugin_info::kSize, kPointerWidth == 8 ? 47u : 27u);
  EXPECT_EQ(channel_record::kSize, kPointerWidth == 8 ? 28u : 20u);
  EXPECT_EQ(cast_record::kSize, kPointerWidth == 8 ? 50u : 42u);
}

TEST(PluginRecordsTest, ReadsWhatAPluginWroteIntoTheRecord) {
  // Zero-filled to kSize, so fields the plug-in leaves alone read as null pointers and zero.
  std::vector<uint8_t> bytes(plugin_info::kSize, 0);
  // As a plug-in fills the record the guide hands it.
  auto* info = reinterpret_cast<zltPluginInfo*>(bytes.data());
  info->Version = 1;
  info->Caption = "Caption";
  info->Text2 = "Second";
  info->Hint = "";
  // Any nonzero AutoStart reads as on.
  info->AutoStart = 7;
  info->ShortCut = ZLT_SC_ALT | 'Q';

  // ReadPluginInfo reads through the guide's offsets, not through the struct.
  const PluginInfoRecord r = ReadPluginInfo(bytes.data());
  EXPECT_EQ(r.version, 1);
  EXPECT_EQ(r.caption, "Caption");
  // A null text pointer becomes nullopt.
  EXPECT_EQ(r.text1, std::nullopt);
  EXPECT_EQ(r.text2, "Second");
  EXPECT_EQ(r.text3, std::nullopt);
  EXPECT_EQ(r.hint, "");  // an empty text is not a missing one
  EXPECT_TRUE(r.auto_start);
  EXPECT_EQ(r.short_cut, ZLT_SC_ALT | 'Q');
}

TEST(PluginRecordsTest, APluginReadsTheChannelAndCastRecordsTheGuideWrote) {
  // Filled with 0xEE, so a byte the writer misses would read back wrong instead of passing as
  // zero.
  std::vector<uint8_t> channel(channel_record::kSize, 0xEE);
  const char* name = "Name";
  const char* shown = "Shown";
  // Values with nonzero bytes in both halves would not read back equal if written at the wrong
  // offset or width.
  WriteChannelRecord(channel.data(), ChannelRecordFields{0x00040001u, name, shown, -7, 0x00090002u});
  // Each field copied out before it is compared: the records are packed,
  // and some fields are not aligned for a reference to bind to.
  const auto* c = reinterpret_cast<const zltChannel*>(channel.data());
  const uint32_t id = c->Id;
  const char* got_name = c->Name;
  const char* got_shown = c->ShownName;
  const int32_t zone = c->Zone;
  const uint32_t logo = c->LogoId;
  EXPECT_EQ(id, 0x00040001u);
  // Pointers, not texts, are compared: the writer stores the caller's pointers themselves.
  EXPECT_EQ(got_name, name);
  EXPECT_EQ(got_shown, shown);
  EXPECT_EQ(zone, -7);
  EXPECT_EQ(logo, 0x00090002u);

  std::vector<uint8_t> cast(cast_record::kSize, 0xEE);
  char desc[] = "Desc";
  char owner[] = "Owner";
  // The two doubles differ only in fractions (.5 and .625), both exact in binary, so comparing
  // them for equality is exact.
  WriteCastRecord(cast.data(), CastRecordFields{46007.5, 46007.625, desc, owner, 1, 14, 11, 12, 13, 14});
  const auto* k = reinterpret_cast<const zltCast*>(cast.data());
  const double begin = k->DateBegin, end = k->DateEnd;
  const char* got_desc = k->Desc;
  // The fourth fields member, owner, lands in ChannelName.
  const char* got_owner = k->ChannelName;
  const int flag = k->Flag, genre = k->Genre;
  const uint32_t ids[4] = {k->PerId, k->PictureId, k->OwnerId, k->LogoId};
  EXPECT_EQ(begin, 46007.5);
  EXPECT_EQ(end, 46007.625);
  EXPECT_EQ(got_desc, desc);
  EXPECT_EQ(got_owner, owner);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(genre, 14);
  // Compared as vectors, so a mismatch prints all four ids.
  EXPECT_EQ(std::vector<uint32_t>(ids, ids + 4), (std::vector<uint32_t>{11, 12, 13, 14}));
}

}  // namespace
}  // namespace zlt
