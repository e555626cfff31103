#pragma once
// Where the guide's exported functions read from: the TV database the
// guide has open, and the store of the channel names their zltChannel
// records point to.
//
// The guide sets the source while it runs; without one (or while no
// database is open) the exported functions answer with empty lists.
// Interface thread only, like the exported functions themselves.

#include <functional>
#include <string>

namespace zlt {

class TTVBase;

// The function that gives the open database (null while none is open);
// an empty function: no database.
void SetExportDatabase(std::function<TTVBase*()> source);
TTVBase* ExportDatabase();

// A copy of `text` that stays where it is until the process ends (equal
// texts share one copy), for the texts a zltChannel points to. The
// interface promises them only until the guide reloads its channel data.
const char* KeepChannelText(const std::string& text);

}  // namespace zlt
