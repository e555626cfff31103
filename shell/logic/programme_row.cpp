/*
 * Converts a ProgrammeRow to and from its 39-byte little-endian record and stores such records in
 * a tRamLst. Encode and Decode must use the same offsets as each other and as
 * ProgrammeRow::kStartAt and kEndAt, on which the sort works.
 */
#include "shell/logic/programme_row.h"

#include "base/le_bytes.h"

namespace zlt {

namespace {

void Encode(const ProgrammeRow& r, uint8_t* p) {
  PutF64(p + 0, r.start);
  PutF64(p + 8, r.end);
  PutU32(p + 16, r.text);
  p[20] = r.type;
  p[21] = r.reminder ? 1 : 0;
  p[22] = r.favourite ? 1 : 0;
  PutI32(p + 23, r.zone);
  PutU32(p + 27, r.id);
  PutU32(p + 31, r.picture);
  PutI32(p + 35, r.row);
}

ProgrammeRow Decode(const uint8_t* p) {
  ProgrammeRow r;
  r.start = GetF64(p + 0);
  r.end = GetF64(p + 8);
  r.text = GetU32(p + 16);
  r.type = p[20];
  r.reminder = p[21] != 0;
  r.favourite = p[22] != 0;
  r.zone = GetI32(p + 23);
  r.id = GetU32(p + 27);
  r.picture = GetU32(p + 31);
  r.row = GetI32(p + 35);
  return r;
}

}  // namespace

// start stays 0 and end carries the day start. IsDaySeparator relies on exactly this.
ProgrammeRow ProgrammeRow::DaySeparator(TDateTime day_start) {
  ProgrammeRow r;
  r.end = day_start;
  r.type = kDaySeparatorType;
  return r;
}

// Keeps text, id, row and the other fields of the programme it heads; only the times are zeroed.
ProgrammeRow ProgrammeRow::ChannelSeparator() const {
  ProgrammeRow r = *this;
  r.start = 0;
  r.end = 0;
  return r;
}

ProgrammeRow ProgrammeRows::At(int index) const {
  const tRamLstItem* item = list_.Item(index);
  // An item shorter than a record decodes as a default row, just like a missing one.
  if (item == nullptr || item->size() < ProgrammeRow::kSize) return ProgrammeRow{};
  return Decode(item->data());
}

void ProgrammeRows::Append(const ProgrammeRow& row) {
  uint8_t bytes[ProgrammeRow::kSize];
  Encode(row, bytes);
  list_.Append(bytes, sizeof bytes);
}

void ProgrammeRows::Insert(int index, const ProgrammeRow& row) {
  uint8_t bytes[ProgrammeRow::kSize];
  Encode(row, bytes);
  list_.Insert(index, bytes, sizeof bytes);
}

void ProgrammeRows::Replace(int index, const ProgrammeRow& row) {
  uint8_t bytes[ProgrammeRow::kSize];
  Encode(row, bytes);
  list_.Replace(index, bytes, sizeof bytes);
}

void ProgrammeRows::SortByStart() {
  // The list sorts by the f64 fields at the start and end offsets of each record.
  list_.StableSortByDateTimes(ProgrammeRow::kStartAt, ProgrammeRow::kEndAt);
}

}  // namespace zlt
