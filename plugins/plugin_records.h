#pragma once
// The three records of the plug-in interface as the guide reads and writes
// them: byte offsets and explicit byte access, never a struct laid over the
// bytes (plugins/include/zlt_plugin.h gives plug-ins the same layouts as
// packed C structs; the tests hold the two together).
//
// Every record is packed. A pointer field is kPointerWidth bytes wide (8 on
// 64-bit systems, 4 on 32-bit ones), so the offsets after the first pointer
// depend on it:
//
//   zltPluginInfo  Version i32, Caption P, Text1 P, Text2 P, Text3 P, Hint P,
//                  AutoStart u8, ShortCut u16             (7 + 5P bytes)
//   zltChannel     Id u32, Name P, ShownName P, Zone i32, LogoId u32
//                                                         (12 + 2P bytes)
//   zltCast        DateBegin f64, DateEnd f64, Desc P, ChannelName P,
//                  Flag u8, Genre u8, PerId u32, PictureId u32, OwnerId u32,
//                  LogoId u32                             (34 + 2P bytes)
//
// The records live in memory shared with native code, so their numbers
// are in the machine's byte order; the guide runs only on little-endian
// machines, where that is the order of base/le_bytes.h.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "base/datetime.h"
#include "engine/oid.h"

namespace zlt {

static_assert(std::endian::native == std::endian::little,
              "plug-in records are written with the little-endian byte helpers");

inline constexpr size_t kPointerWidth = sizeof(void*);
static_assert(kPointerWidth == 4 || kPointerWidth == 8);

// The interface version the guide speaks; a plug-in reporting a higher one
// is refused.
inline constexpr int32_t kPluginInterfaceVersion = 1;

namespace plugin_info {
inline constexpr size_t kVersionAt = 0;
inline constexpr size_t kCaptionAt = 4;
inline constexpr size_t kText1At = kCaptionAt + kPointerWidth;
inline constexpr size_t kText2At = kCaptionAt + 2 * kPointerWidth;
inline constexpr size_t kText3At = kCaptionAt + 3 * kPointerWidth;
inline constexpr size_t kHintAt = kCaptionAt + 4 * kPointerWidth;
inline constexpr size_t kAutoStartAt = kCaptionAt + 5 * kPointerWidth;
inline constexpr size_t kShortCutAt = kAutoStartAt + 1;
inline constexpr size_t kSize = kShortCutAt + 2;
}  // namespace plugin_info

namespace channel_record {
inline constexpr size_t kIdAt = 0;
inline constexpr size_t kNameAt = 4;
inline constexpr size_t kShownNameAt = kNameAt + kPointerWidth;
inline constexpr size_t kZoneAt = kNameAt + 2 * kPointerWidth;
inline constexpr size_t kLogoIdAt = kZoneAt + 4;
inline constexpr size_t kSize = kLogoIdAt + 4;
}  // namespace channel_record

namespace cast_record {
inline constexpr size_t kDateBeginAt = 0;
inline constexpr size_t kDateEndAt = 8;
inline constexpr size_t kDescAt = 16;
inline constexpr size_t kChannelNameAt = kDescAt + kPointerWidth;
inline constexpr size_t kFlagAt = kDescAt + 2 * kPointerWidth;
inline constexpr size_t kGenreAt = kFlagAt + 1;
inline constexpr size_t kPerIdAt = kGenreAt + 1;
inline constexpr size_t kPictureIdAt = kPerIdAt + 4;
inline constexpr size_t kOwnerIdAt = kPictureIdAt + 4;
inline constexpr size_t kLogoIdAt = kOwnerIdAt + 4;
inline constexpr size_t kSize = kLogoIdAt + 4;
}  // namespace cast_record

// A pointer field.
const void* GetPointer(const uint8_t* p);
void PutPointer(uint8_t* p, const void* pointer);

// What a plug-in's PluginInfo said, its texts copied (a null text pointer
// is nullopt).
struct PluginInfoRecord {
  int32_t version = 0;
  std::optional<std::string> caption, text1, text2, text3, hint;
  bool auto_start = false;
  uint16_t short_cut = 0;
};

// Reads a filled zltPluginInfo of plugin_info::kSize bytes. The texts are
// read up to their terminating zero while the plug-in is still loaded.
PluginInfoRecord ReadPluginInfo(const uint8_t* record);

// One zltChannel. The two texts are not copied: the record points at them.
struct ChannelRecordFields {
  Oid id = kNullOid;
  const char* name = nullptr;
  const char* shown_name = nullptr;
  int32_t zone = 0;
  Oid logo = kNullOid;
};
void WriteChannelRecord(uint8_t* record, const ChannelRecordFields& fields);

// One zltCast. `desc` and `channel_name` are the record's text values
// (malloc'd; the record's owner releases them).
struct CastRecordFields {
  TDateTime begin = 0;
  TDateTime end = 0;
  char* desc = nullptr;
  char* channel_name = nullptr;
  uint8_t flag = 0;
  uint8_t genre = 0;
  Oid per = kNullOid;
  Oid picture = kNullOid;
  Oid owner = kNullOid;
  Oid logo = kNullOid;
};
void WriteCastRecord(uint8_t* record, const CastRecordFields& fields);

}  // namespace zlt
