// The guide's exported functions that read the schedule: groups, channels,
// group entries and reminders, and the four that accept and ignore their
// arguments. Compiled into each program that loads plug-ins (the guide, the
// tests), which exports them by name (ENABLE_EXPORTS), so that a plug-in's
// references to them resolve when it is loaded.
//
// Nothing may leave these functions by an exception: a plug-in is C.

#include <exception>

#include "plugins/export_source.h"
#include "plugins/include/zlt_plugin.h"
#include "plugins/plugin_data.h"
#include "plugins/plugin_lists.h"

using namespace zlt;

extern "C" void GetAllGroup(zltList** groups) {
  try {
    zltList* list = ListToFill(groups);
    TTVBase* db = ExportDatabase();
    FillTexts(list, db != nullptr ? GroupNames(*db) : std::vector<std::string>{});
  } catch (...) {
  }
}

extern "C" void GetMainChannel(zltList** channels) {
  try {
    zltList* list = ListToFill(channels);
    TTVBase* db = ExportDatabase();
    FillChannels(list, db != nullptr ? MainChannels(*db) : std::vector<ChannelItem>{});
  } catch (...) {
  }
}

extern "C" void GetGroupChannel(const char* group, zltList** channels) {
  try {
    zltList* list = ListToFill(channels);
    TTVBase* db = ExportDatabase();
    FillChannels(list, db != nullptr && group != nullptr ? GroupChannels(*db, group) : std::vector<ChannelItem>{});
  } catch (...) {
  }
}

extern "C" void GetAllAlarm(zltList* casts) {
  try {
    TTVBase* db = ExportDatabase();
    FillCasts(casts, db != nullptr ? AlarmCasts(*db) : std::vector<CastItem>{});
  } catch (...) {
  }
}

extern "C" void GetCast(void*, void*, void*, void*) {}
extern "C" void GetNow(void) {}
extern "C" void GetCastDateTime(double) {}
extern "C" void SetAlarm(void) {}
