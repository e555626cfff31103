/*
 * Fills the C lists handed to plug-ins from the structs read out of the database. ListToFill
 * supplies the list; each Fill function empties it by kind and appends through AppendItem, which
 * grows Items as needed. Texts and records are allocated with malloc or calloc so that a plug-in
 * can release them with free.
 */
#include "plugins/plugin_lists.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "plugins/export_source.h"
#include "plugins/plugin_records.h"

namespace zlt {

zltList* ListToFill(zltList** list) {
  if (list == nullptr) return nullptr;
  // calloc gives Count, Capacity and Items of zero. If it fails, *list stays null and null is
  // returned.
  if (*list == nullptr) *list = static_cast<zltList*>(std::calloc(1, sizeof(zltList)));
  return *list;
}

void EmptyTextList(zltList* list) {
  if (list == nullptr) return;
  // A text list owns its strings, so each one is freed before Count is reset. Capacity and Items
  // are kept for reuse.
  for (int32_t i = 0; i < list->Count; ++i) std::free(list->Items[i]);
  list->Count = 0;
}

void EmptyRecordList(zltList* list) {
  if (list != nullptr) list->Count = 0;
}

bool AppendItem(zltList* list, void* item) {
  if (list == nullptr || list->Count < 0) return false;
  if (list->Count >= list->Capacity || list->Items == nullptr) {
    // Refusing any capacity above half of INT32_MAX keeps the doubling below from overflowing
    // int32.
    if (list->Capacity > std::numeric_limits<int32_t>::max() / 2) return false;
    // Capacity grows 0 to 8, 8 to 16, then 16 to 32. A null Items with a nonzero Capacity also
    // reallocates, at double that capacity.
    const int32_t capacity = list->Capacity < 8 ? 8 : list->Capacity * 2;
    void* grown = std::realloc(list->Items, size_t(capacity) * sizeof(void*));
    // When realloc fails it leaves the old Items in place, so the list is unchanged.
    if (grown == nullptr) return false;
    list->Items = static_cast<void**>(grown);
    list->Capacity = capacity;
  }
  list->Items[list->Count++] = item;
  return true;
}

char* NewTextValue(const std::string& text) {
  auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

void FillTexts(zltList* list, const std::vector<std::string>& texts) {
  if (list == nullptr) return;
  EmptyTextList(list);
  for (const std::string& text : texts) {
    char* value = NewTextValue(text);
    if (value == nullptr || !AppendItem(list, value)) {
      std::free(value);
      return;
    }
  }
}

void FillChannels(zltList* list, const std::vector<ChannelItem>& channels) {
  if (list == nullptr) return;
  EmptyRecordList(list);
  for (const ChannelItem& c : channels) {
    // calloc zeroes every byte the writer does not set.
    auto* record = static_cast<uint8_t*>(std::calloc(1, channel_record::kSize));
    if (record == nullptr) return;
    WriteChannelRecord(record, ChannelRecordFields{c.id, KeepChannelText(c.name), KeepChannelText(c.shown_name),
                                                   c.zone, c.logo});
    if (!AppendItem(list, record)) {
      std::free(record);
      return;
    }
  }
}

void FillCasts(zltList* list, const std::vector<CastItem>& casts) {
  if (list == nullptr) return;
  EmptyRecordList(list);
  for (const CastItem& c : casts) {
    auto* record = static_cast<uint8_t*>(std::calloc(1, cast_record::kSize));
    char* desc = NewTextValue(c.desc);
    char* name = NewTextValue(c.channel_name);
    // A partial allocation is released whole, so no record ever holds a null text.
    if (record == nullptr || desc == nullptr || name == nullptr) {
      std::free(record);
      std::free(desc);
      std::free(name);
      return;
    }
    WriteCastRecord(record, CastRecordFields{c.begin, c.end, desc, name, c.flag, c.genre, c.per, c.picture, c.owner,
                                             c.logo});
    if (!AppendItem(list, record)) {
      std::free(record);
      std::free(desc);
      std::free(name);
      return;
    }
  }
}

}  // namespace zlt
