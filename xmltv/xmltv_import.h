#pragma once
// An XMLTV file imported into the TV database: the conversion to update
// data (xmltv/xmltv_convert.h), then the import of every week's data
// through UpdateSession as for any update file (channels created or
// refreshed, favourites' reminders, week records), with one difference:
// listings may be imported again and again as grabbers fetch overlapping
// days. So, for each channel of the file, the programmes the database has
// of that channel starting within the file's range for it (from its first
// start to its last end) are replaced:
//   - they are deleted first, and the channel is taken off the week records
//     of the weeks the file fills for it (the import records it again);
//   - nothing outside that range changes;
//   - a reminder on a deleted programme moves to its replacement: the new
//     programme of that channel with the same start, else the one running
//     at that start; when that one already has a reminder of the same
//     owner, or there is none, the reminder is deleted (counted).
// Channels are found by their XMLTV id (kept in their description), else
// by name; new channels get `global_zone`. The update data in between are
// handed to the import open (updates/plain_update.h), never coded.
//
// The file is read and converted whole before anything is written, so a
// file the reader refuses (XmltvError) changes nothing. Then each
// channel's week is one transaction (its replacement, its programmes, its
// reminders moved), as each block of an update is: a channel's week is
// written whole or not at all, and memory follows one block, not the file.
// Outside a caller's transaction level each week is saved once written,
// and the file's mapped pages are released (d_Database::ReleaseMappedPages)
// every few blocks, so that the pages read and written in earlier weeks do
// not stay resident. A database or update error stops the import there
// (what was written before it stays) and passes through. The database must
// be open for writing; the caller closes it.

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "xmltv/xmltv_convert.h"

namespace zlt {

class TTVBase;

struct XmltvImportResult {
  std::vector<XmltvNote> notes;  // the conversion's, then the import's
  size_t channels = 0;           // channels in the file
  size_t programmes = 0;         // programmes imported
  size_t replaced = 0;           // programmes of the database replaced
  size_t weeks = 0;
  size_t reminders_moved = 0;
  size_t reminders_dropped = 0;
};

XmltvImportResult ImportXmltvFile(TTVBase& db, const std::string& path, const XmltvOptions& options,
                                  int global_zone);
// The same for listings in memory (tests, the bench).
XmltvImportResult ImportXmltvText(TTVBase& db, const std::string& xml, const XmltvOptions& options,
                                  int global_zone);

// What a caller with its own converter adds (the update wizard).
struct XmltvImportControl {
  // Whether the channel (an index of the converter's channels()) is
  // imported and replaced; empty: every one.
  std::function<bool(size_t channel)> chosen;
  // The update import's progress text (Windows-1251) and the percentage of
  // the whole file, 0..100.
  std::function<void(const std::string& text, int percent)> progress;
  // Asked before each week and between blocks: true stops the import with
  // XmltvImportStopped; the channel's week in hand is rolled back, what was
  // written before it stays.
  std::function<bool()> stop;
};

struct XmltvImportStopped : std::runtime_error {
  XmltvImportStopped() : std::runtime_error("the XMLTV import was stopped") {}
};

// The import of listings `converter` has read already (ReadFile), made
// with DatabaseChannelLookup(db). Otherwise as ImportXmltvFile.
XmltvImportResult ImportXmltvConverted(TTVBase& db, XmltvConverter& converter, int global_zone,
                                       const XmltvImportControl& control);

// How the import finds the database's channels, for a conversion of its
// own (the update wizard's): by XMLTV id, else by name when that channel
// has no id or the same one; a name another id's channel has gives the new
// channel "name (id)". The channels are read now, once.
ChannelLookup DatabaseChannelLookup(TTVBase& db);

}  // namespace zlt
