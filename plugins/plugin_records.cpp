/*
 * Reads the PluginInfo record and writes channel and cast records as raw byte buffers at fixed
 * offsets. Pointers are stored in kPointerWidth bytes through GetPointer and PutPointer.
 */
#include "plugins/plugin_records.h"

#include "base/le_bytes.h"

namespace zlt {

const void* GetPointer(const uint8_t* p) {
  // With kPointerWidth of 8 the slot is read with GetU64; any other width reads 4 bytes.
  const uintptr_t value = kPointerWidth == 8 ? uintptr_t(GetU64(p)) : uintptr_t(GetU32(p));
  return reinterpret_cast<const void*>(value);
}

void PutPointer(uint8_t* p, const void* pointer) {
  const uintptr_t value = reinterpret_cast<uintptr_t>(pointer);
  if constexpr (kPointerWidth == 8) {
    PutU64(p, uint64_t(value));
  } else {
    PutU32(p, uint32_t(value));
  }
}

namespace {

std::optional<std::string> TextAt(const uint8_t* record, size_t offset) {
  const auto* text = static_cast<const char*>(GetPointer(record + offset));
  // A null pointer becomes nullopt, so an absent text differs from an empty one. The text is
  // copied, so nothing points into the plug-in's memory afterwards.
  if (text == nullptr) return std::nullopt;
  return std::string(text);
}

}  // namespace

PluginInfoRecord ReadPluginInfo(const uint8_t* record) {
  using namespace plugin_info;
  PluginInfoRecord info;
  info.version = GetI32(record + kVersionAt);
  info.caption = TextAt(record, kCaptionAt);
  info.text1 = TextAt(record, kText1At);
  info.text2 = TextAt(record, kText2At);
  info.text3 = TextAt(record, kText3At);
  info.hint = TextAt(record, kHintAt);
  // Any nonzero byte means auto start.
  info.auto_start = record[kAutoStartAt] != 0;
  info.short_cut = GetU16(record + kShortCutAt);
  return info;
}

void WriteChannelRecord(uint8_t* record, const ChannelRecordFields& f) {
  using namespace channel_record;
  PutU32(record + kIdAt, f.id);
  // Only the pointers are stored, so the texts must outlive the record.
  PutPointer(record + kNameAt, f.name);
  PutPointer(record + kShownNameAt, f.shown_name);
  PutI32(record + kZoneAt, f.zone);
  PutU32(record + kLogoIdAt, f.logo);
}

void WriteCastRecord(uint8_t* record, const CastRecordFields& f) {
  using namespace cast_record;
  PutF64(record + kDateBeginAt, f.begin);
  PutF64(record + kDateEndAt, f.end);
  // FillCasts passes malloc'd copies here, which the record then owns.
  PutPointer(record + kDescAt, f.desc);
  PutPointer(record + kChannelNameAt, f.channel_name);
  record[kFlagAt] = f.flag;
  record[kGenreAt] = f.genre;
  PutU32(record + kPerIdAt, f.per);
  PutU32(record + kPictureIdAt, f.picture);
  PutU32(record + kOwnerIdAt, f.owner);
  PutU32(record + kLogoIdAt, f.logo);
}

}  // namespace zlt
