#pragma once
// XMLTV listings to update data: the bytes of one update file per week
// (updates/blocks.h), the form `zltdb mkupdate` writes and every import
// reads.
//
// What maps to what (texts to Windows-1251, a character it lacks as '?',
// noted for each channel name and for the first programme text):
//   <channel id>            the channel; the id is kept as the last line of
//                           its description (xmltv/xmltv_channel_id.h)
//   <display-name>          tChanel.name: the first of the chosen language,
//                           else the first; none: the id. A name another id
//                           took already gets " (<id>)" appended.
//   <url>                   tChanel.site (the first)
//   <icon src>              tChanel.logo: a local GIF file as it stands
//                           (file: URL or path, relative to the listings'
//                           folder); PNG, JPEG, remote and other icons are
//                           skipped with a note
//   <programme start stop>  dBegin, dEnd in GMT+03:00 (xmltv/xmltv_time.h);
//                           without stop: start + <length>, else the next
//                           start on that channel in the file; the last one
//                           then has no end and is dropped with a note
//   <title> <sub-title> <desc>  tPer.desc: "title. sub-title. desc" (the
//                           parts present, each of the chosen language or
//                           the first; after a title ending in . ! ? or …
//                           a blank instead of ". ")
//   <category>              tPer.genre through XmltvCategories
// A programme whose channel has no <channel> element makes a channel named
// by its id. Programmes are filed under the week (Monday to Sunday, stored
// zone) of their start; two of one channel with the same start: the later
// in the file wins. Every week's data describe every channel of the file.
//
// Bad programmes are skipped with a note naming their line and the rest is
// read: no channel attribute, a start or stop that does not read (wrong
// form, no such date, a year out of range, an unknown zone), a stop before
// the start. A text longer than 65535 bytes is cut there, with a note.
// Malformed XML and an unknown encoding end the reading: XmltvError.
//
// Memory: the reader holds one element; the programmes wait in temporary
// files, one per week, and EmitWeeks holds one week at a time.

#include <cstddef>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/datetime.h"
#include "updates/plain_update.h"
#include "updates/records.h"
#include "xmltv/xmltv_categories.h"
#include "xmltv/xmltv_reader.h"

namespace zlt {

// A note about something the conversion skipped or changed: the line of
// the element (0: the file as a whole) and what happened (English).
struct XmltvNote {
  long line = 0;
  std::string text;
  std::string Text() const { return line > 0 ? "line " + std::to_string(line) + ": " + text : text; }
};

struct XmltvOptions {
  // The language (lang attribute) preferred for names and texts; empty: the
  // first of each.
  std::string lang;
  XmltvCategories categories = XmltvCategories::Defaults();
  // Relative icon paths are taken from here; empty: the listings' folder.
  std::string icon_folder;
};

// A channel the database already has: the conversion addresses it by its
// name and keeps its site, description and logo where the file gives none.
// Windows-1251. With `is_new` the database has no such channel but another
// one owns the file's name: `name` is the one to give the new channel.
struct KnownChannel {
  std::string name, site, info, logo;
  bool is_new = false;
};
// Looks a channel up by its XMLTV id, else by its name (Windows-1251).
using ChannelLookup =
    std::function<std::optional<KnownChannel>(const std::string& xmltv_id, const std::string& name)>;

// What the file holds for one channel (in the order the file names them).
struct XmltvChannelSummary {
  std::string id;    // UTF-8, as in the file
  std::string name;  // Windows-1251, as the update data name the channel
  size_t programmes = 0;
  // The programmes' range, stored zone: the earliest start, the latest end.
  TDateTime first = 0, last = 0;
  std::vector<TDateTime> weeks;  // Mondays with programmes, ascending
};

class XmltvConverter {
 public:
  explicit XmltvConverter(XmltvOptions options = {}, ChannelLookup lookup = {});
  ~XmltvConverter();
  XmltvConverter(const XmltvConverter&) = delete;
  XmltvConverter& operator=(const XmltvConverter&) = delete;

  // Reads listings (once per converter): a file, plain or .gz, or a text.
  // Throws XmltvError for what ends the reading (see above), and
  // std::runtime_error when a temporary file cannot be written.
  void ReadFile(const std::string& path);
  void ReadText(const std::string& xml);
  std::function<void(size_t read, size_t size)> progress;

  const std::vector<XmltvNote>& notes() const { return notes_; }
  // The channels after the reading; programmes still waiting for an end
  // are settled (dropped with a note) by the first call.
  const std::vector<XmltvChannelSummary>& channels();
  // Mondays with programmes, ascending.
  std::vector<TDateTime> weeks();
  // Programmes read with a known end (a later one of the same start on the
  // same channel included).
  size_t programmes();
  // Programmes EmitWeeks has written so far (each start of a channel once).
  size_t emitted() const { return emitted_; }

  // The update data of each week, in week order, open (EncodeUpdateFile
  // makes the file): that Monday, a channel description for each channel,
  // a block of programmes for each channel with any that week, sorted by
  // start.
  void EmitWeeks(const std::function<void(PlainUpdate week)>& on_week);

 private:
  struct Channel;
  struct Pending;
  void OnChannel(XmltvChannel& c);
  void OnProgramme(XmltvProgramme& p);
  size_t ChannelIndex(const std::string& id, long line);
  void Settle();
  void Spool(size_t channel, const ProgrammeRecord& record);
  void Note(long line, std::string text) { notes_.push_back({line, std::move(text)}); }
  std::string Logo(const std::vector<std::string>& icons, long line);
  void Read(const std::function<void(XmltvReader&)>& read);

  XmltvOptions options_;
  ChannelLookup lookup_;
  std::vector<Channel> channels_;
  std::map<std::string, size_t> by_id_;
  std::vector<XmltvChannelSummary> summary_;
  std::map<TDateTime, std::FILE*> spools_;
  std::vector<XmltvNote> notes_;
  bool read_ = false;
  bool settled_ = false;
  size_t emitted_ = 0;
  size_t replaced_ = 0;  // programme texts with characters written as '?'
};

// One week of update data.
struct XmltvWeek {
  TDateTime monday = 0;
  std::string data;  // an update file's bytes
};

// The whole conversion of a file in memory (for the update wizard): the
// update file of each week, in week order. Notes go to `notes` when given;
// `lookup` names channels the database has (DatabaseChannelLookup,
// xmltv/xmltv_import.h). Throws as XmltvConverter::ReadFile.
std::vector<XmltvWeek> XmltvFileToUpdateData(const std::string& path, const XmltvOptions& options = {},
                                             std::vector<XmltvNote>* notes = nullptr,
                                             ChannelLookup lookup = {});

}  // namespace zlt
