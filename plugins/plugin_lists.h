#pragma once
// The lists of the plug-in interface (zltList, plugins/include/zlt_plugin.h)
// as the guide's exported functions fill them. Everything they hand over
// is allocated with malloc, so that a plug-in releases it with free.
//
// Emptying follows the list's kind: a list of texts owns its texts and
// releases them; a list of records only forgets its items (the records are
// the caller's). When memory runs out a fill stops at the last item that
// fitted; nothing is raised.

#include <string>
#include <vector>

#include "plugins/include/zlt_plugin.h"
#include "plugins/plugin_data.h"

namespace zlt {

// The list a by-reference argument names: null when `list` is null; a new
// empty list (stored into *list) when *list is null; else *list.
zltList* ListToFill(zltList** list);

void EmptyTextList(zltList* list);
void EmptyRecordList(zltList* list);

// Appends `item`; false (the list unchanged) when memory runs out.
bool AppendItem(zltList* list, void* item);

// A text value: a malloc'd copy of `text` with its terminating zero; null
// when memory runs out.
char* NewTextValue(const std::string& text);

// Empty `list` as its kind says, then append one entry per item. The
// channel records' texts come from KeepChannelText (plugins/export_source.h).
void FillTexts(zltList* list, const std::vector<std::string>& texts);
void FillChannels(zltList* list, const std::vector<ChannelItem>& channels);
void FillCasts(zltList* list, const std::vector<CastItem>& casts);

}  // namespace zlt
