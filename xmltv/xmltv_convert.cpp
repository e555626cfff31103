/*
 * Turns one XMLTV document into weekly update data. The reader's callbacks drive OnChannel, which
 * builds one ChannelRecord per id (reusing a database channel when the lookup finds one), and
 * OnProgramme, which converts times and texts to Windows-1251 records. Each record goes to a
 * temporary spool file for its week; a programme without an end waits until its channel's next
 * start supplies one. Settle drops programmes still waiting and fills the summaries, and
 * channels(), weeks() and EmitWeeks call it first. EmitWeeks reads each spool back, sorts it by
 * channel and start, and hands over one PlainUpdate per week.
 */
#include "xmltv/xmltv_convert.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "base/cp1251.h"
#include "base/le_bytes.h"
#include "tvdata/weeks.h"
#include "updates/blocks.h"
#include "xmltv/xmltv_channel_id.h"
#include "xmltv/xmltv_time.h"

namespace zlt {

namespace {

// The longest name and site a channel description holds, and the longest
// text, logo and picture of a record (updates/records.h).
constexpr size_t kShortStringMax = 255;
// Also the largest logo file taken and the largest description a channel keeps.
constexpr size_t kLongFieldMax = 65535;
// The account tag of the update files made here.
constexpr char kAccountTag[] = "XMLTV";

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::string_view(" \t\r\n").find(s.front()) != std::string_view::npos) s.remove_prefix(1);
  while (!s.empty() && std::string_view(" \t\r\n").find(s.back()) != std::string_view::npos) s.remove_suffix(1);
  return s;
}

// The text of the chosen language, else the first; empty when none.
std::string Pick(const std::vector<XmltvText>& texts, const std::string& lang) {
  if (texts.empty()) return {};
  if (!lang.empty())
    for (const XmltvText& t : texts)
      if (t.lang == lang) return std::string(Trim(t.text));
  return std::string(Trim(texts.front().text));
}

// Windows-1251, cut to `max` bytes; `replaced` counts the characters
// written as '?' because the code page lacks them.
std::string Cp(std::string_view utf8, size_t max, bool* cut = nullptr, size_t* replaced = nullptr) {
  std::string s = Utf8ToCp1251(utf8);
  // '?' characters already in the input are subtracted. A text with one '?' of its own and two
  // letters the code page lacks has three after conversion, so 2 are counted.
  if (replaced) *replaced += size_t(std::count(s.begin(), s.end(), '?') - std::count(utf8.begin(), utf8.end(), '?'));
  if (cut) *cut = s.size() > max;
  // Windows-1251 uses one byte per character, so cutting at a byte never splits a character.
  if (s.size() > max) s.resize(max);
  return s;
}

// "title. sub-title. desc" of the parts present.
std::string ProgrammeText(const std::string& title, const std::string& sub_title, const std::string& desc) {
  std::string text = title;
  for (const std::string* part : {&sub_title, &desc}) {
    if (part->empty()) continue;
    if (!text.empty()) {
      const char last = text.back();
      const bool ends = last == '.' || last == '!' || last == '?' || text.ends_with("\xE2\x80\xA6");
      text += ends ? " " : ". ";
    }
    text += *part;
  }
  return text;
}

// <length units="seconds|minutes|hours">N</length> in days.
std::optional<TDateTime> LengthDays(const std::string& value, const std::string& units) {
  const std::string_view v = Trim(value);
  long long n = 0;
  const auto r = std::from_chars(v.data(), v.data() + v.size(), n);
  // The whole trimmed value must be digits, so "60 min" fails. The number itself is capped at 366
  // days' worth of seconds, whatever the units. For example, "60" in minutes is 60 / 1440 ≈ 0.0417
  // days.
  if (r.ec != std::errc() || r.ptr != v.data() + v.size() || n < 0 || n > 366LL * 86400) return std::nullopt;
  if (units == "seconds") return n / 86400.0;
  if (units == "minutes") return n / 1440.0;
  if (units == "hours") return n / 24.0;
  return std::nullopt;
}

std::string ReadSmallFile(const std::string& path, size_t limit, bool& too_big) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  // One byte beyond the limit is read, so a larger file is detected without reading all of it.
  std::string data(limit + 1, '\0');
  in.read(data.data(), std::streamsize(data.size()));
  data.resize(size_t(in.gcount()));
  too_big = data.size() > limit;
  return data;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  // "/logo.gif" gives "/", "logo.gif" gives ".", and "a/b/logo.gif" gives "a/b".
  return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

// A spooled programme: uint32 channel index, uint32 length, an encoded
// programme record (updates/records.h).
constexpr size_t kSpoolHeadSize = 8;
// An encoded programme record is at most its 24-byte head, its text and its
// picture, each of up to 65535 bytes (updates/records.h).
constexpr uint32_t kMaxSpooledRecord = 24 + 2 * 65535;

}  // namespace

// A programme whose end waits on the next start of its channel, together with the line used in
// notes.
struct XmltvConverter::Pending {
  ProgrammeRecord record;
  long line = 0;
};

struct XmltvConverter::Channel {
  std::string id;
  ChannelRecord record;
  std::optional<Pending> pending;  // a programme waiting for the next start
};

XmltvConverter::XmltvConverter(XmltvOptions options, ChannelLookup lookup)
    : options_(std::move(options)), lookup_(std::move(lookup)) {}

XmltvConverter::~XmltvConverter() {
  // Every entry in spools_ is an open tmpfile, and a tmpfile is removed when it is closed.
  for (auto& [monday, f] : spools_) std::fclose(f);
}

void XmltvConverter::Read(const std::function<void(XmltvReader&)>& read) {
  // read_ is set before reading, so even a read that threw leaves the converter used.
  if (read_) throw std::logic_error("XmltvConverter: one file per converter");
  read_ = true;
  XmltvReader reader;
  reader.on_channel = [this](XmltvChannel& c) { OnChannel(c); };
  reader.on_programme = [this](XmltvProgramme& p) { OnProgramme(p); };
  reader.progress = progress;
  read(reader);
}

void XmltvConverter::ReadFile(const std::string& path) {
  // Relative icon paths then resolve beside the file: "/data/tv.xml" gives "/data".
  if (options_.icon_folder.empty()) options_.icon_folder = FolderOf(path);
  Read([&](XmltvReader& r) { r.ReadFile(path); });
}

void XmltvConverter::ReadText(const std::string& xml) {
  if (options_.icon_folder.empty()) options_.icon_folder = ".";
  Read([&](XmltvReader& r) { r.ReadText(xml); });
}

// The channel of `id`, made (named by the id) when the file has not
// described it.
size_t XmltvConverter::ChannelIndex(const std::string& id, long line) {
  auto it = by_id_.find(id);
  if (it != by_id_.end()) return it->second;
  XmltvChannel bare;
  bare.line = line;
  bare.id = id;
  OnChannel(bare);
  return channels_.size() - 1;
}

void XmltvConverter::OnChannel(XmltvChannel& c) {
  if (c.id.empty()) {
    Note(c.line, "a channel without an id is skipped");
    return;
  }
  if (by_id_.count(c.id)) {
    Note(c.line, "channel \"" + c.id + "\" is described a second time; the first description is kept");
    return;
  }
  const std::string shown = Pick(c.display_names, options_.lang);
  size_t replaced = 0;
  // The display name in the chosen language is used, else the id, cut to 255 bytes.
  std::string name = Cp(shown.empty() ? c.id : shown, kShortStringMax, nullptr, &replaced);
  if (replaced > 0)
    Note(c.line, "the name of channel \"" + c.id + "\" has characters Windows-1251 does not have; they are written as '?'");
  // Two ids, one name: the update data know channels by name alone.
  for (const Channel& other : channels_)
    if (other.record.name == name) {
      name = Cp(Cp1251ToUtf8(name) + " (" + c.id + ")", kShortStringMax);
      Note(c.line, "channel \"" + c.id + "\" shares its name with \"" + other.id + "\"; it is named " +
                       Cp1251ToUtf8(name));
      break;
    }
  const std::string id = Cp(c.id, kShortStringMax);
  // The lookup receives the Windows-1251 id and name. When it reports is_new, its proposed name is
  // taken but the rest of what it returned is dropped, so no other database field is reused.
  std::optional<KnownChannel> known = lookup_ ? lookup_(id, name) : std::nullopt;
  if (known && known->is_new) {
    Note(c.line, "channel \"" + c.id + "\": another channel of the database has the name " + Cp1251ToUtf8(name) +
                     "; it is named " + Cp1251ToUtf8(known->name));
    name = known->name;
    known.reset();
  }
  Channel ch;
  ch.id = c.id;
  ch.record.name = known ? known->name : name;
  // The site is the file's first URL, else the database site, else empty.
  ch.record.site = c.urls.empty() ? (known ? known->site : std::string()) : Cp(Trim(c.urls.front()), kShortStringMax);
  ch.record.info = InfoWithXmltvId(known ? known->info : std::string(), id);
  // A description that would exceed 65535 bytes keeps only the id line.
  if (ch.record.info.size() > kLongFieldMax) ch.record.info = InfoWithXmltvId({}, id);
  ch.record.logo = Logo(c.icons, c.line);
  // A logo from the file wins; the database logo is kept only when the file gives none.
  if (ch.record.logo.empty() && known) ch.record.logo = known->logo;
  // The index is recorded before push_back, so it equals the new element's position.
  by_id_[c.id] = channels_.size();
  channels_.push_back(std::move(ch));
}

std::string XmltvConverter::Logo(const std::vector<std::string>& icons, long line) {
  if (icons.empty()) return {};
  std::string src(Trim(icons.front()));
  if (src.starts_with("file://")) {
    src.erase(0, 7);
    if (src.starts_with("localhost/")) src.erase(0, 9);
  } else if (src.find("://") != std::string::npos) {
    Note(line, "the icon " + src + " is not a local file; the channel gets no logo");
    return {};
  }
  // Percent escapes in file URLs.
  std::string path;
  for (size_t i = 0; i < src.size(); ++i) {
    int v = 0;
    // Decodes %XX escapes only when both characters are hex digits: "my%20logo.gif" gives "my
    // logo.gif", while a malformed '%' is copied as it is.
    if (src[i] == '%' && i + 2 < src.size() &&
        std::from_chars(src.data() + i + 1, src.data() + i + 3, v, 16).ptr == src.data() + i + 3) {
      path += char(v);
      i += 2;
    } else {
      path += src[i];
    }
  }
  // A relative path is joined to icon_folder, which ReadFile or ReadText set.
  if (!path.starts_with("/")) path = options_.icon_folder + "/" + path;
  std::string data;
  bool too_big = false;
  try {
    data = ReadSmallFile(path, kLongFieldMax, too_big);
  } catch (const std::exception&) {
    Note(line, "the icon " + path + " cannot be read; the channel gets no logo");
    return {};
  }
  // Only a GIF signature is accepted, and the size is checked after it, so an oversized file of
  // another kind gets the note about its type.
  if (data.starts_with("GIF87a") || data.starts_with("GIF89a")) {
    if (!too_big) return data;
    Note(line, "the icon " + path + " is larger than 65535 bytes; the channel gets no logo");
    return {};
  }
  if (data.starts_with("\x89PNG") || data.starts_with("\xFF\xD8\xFF"))
    Note(line, "the icon " + path + " is PNG or JPEG, which cannot be made a GIF here; the channel gets no logo");
  else
    Note(line, "the icon " + path + " is not a GIF image; the channel gets no logo");
  return {};
}

void XmltvConverter::OnProgramme(XmltvProgramme& p) {
  if (p.channel.empty()) {
    Note(p.line, "a programme without a channel attribute is skipped");
    return;
  }
  std::string why;
  const std::optional<TDateTime> start = ParseXmltvTime(p.start, &why);
  if (!start) {
    Note(p.line, "start: " + why + "; the programme is skipped");
    return;
  }
  std::optional<TDateTime> stop;
  if (!p.stop.empty()) {
    stop = ParseXmltvTime(p.stop, &why);
    if (!stop) {
      Note(p.line, "stop: " + why + "; the programme is skipped");
      return;
    }
    // A stop equal to the start is accepted.
    if (*stop < *start) {
      Note(p.line, "the stop " + p.stop + " is before the start " + p.start + "; the programme is skipped");
      return;
    }
  } else if (p.length) {
    // A length is used only when there is no stop. For example, a start of 06:00 with 60 minutes
    // gives an end of 07:00.
    if (const std::optional<TDateTime> days = LengthDays(*p.length, p.length_units))
      stop = FromUnixSeconds(ToUnixSeconds(*start + *days));
    else
      Note(p.line, "the length \"" + *p.length + "\" does not read; the end is taken from the next start");
  }
  for (const std::string& part : p.cut)
    Note(p.line, "the " + part + " is longer than " + std::to_string(kXmltvTextLimit) + " bytes; it is cut");
  bool cut = false;
  ProgrammeRecord r;
  r.begin = *start;
  // Until a later start supplies an end, the record ends at its own start.
  r.end = stop.value_or(*start);
  r.genre = options_.categories.GenreOf(p.categories);
  size_t replaced = 0;
  r.desc = Cp(ProgrammeText(Pick(p.titles, options_.lang), Pick(p.sub_titles, options_.lang),
                            Pick(p.descs, options_.lang)),
              kLongFieldMax, &cut, &replaced);
  // The note is made only for the first programme with replaced characters; replaced_ goes on
  // counting the programmes after it.
  if (replaced > 0 && replaced_++ == 0)
    Note(p.line, "the programme text has characters Windows-1251 does not have; they are written as '?' "
                 "(here and in every such text after it)");
  if (cut) Note(p.line, "the programme text is longer than 65535 bytes; it is cut there");

  const size_t index = ChannelIndex(p.channel, p.line);
  Channel& ch = channels_[index];
  // A waiting programme is settled by this start before this one is spooled or held. A waiting
  // programme at 06:00 followed by one at 07:00 is spooled as 06:00–07:00; a next start that is
  // equal or earlier drops it.
  if (ch.pending) {
    if (ch.pending->record.begin < r.begin) {
      ch.pending->record.end = r.begin;
      Spool(index, ch.pending->record);
    } else {
      Note(ch.pending->line, "the programme has no stop and the next one on its channel does not start later; "
                             "its end cannot be known and it is skipped");
    }
    ch.pending.reset();
  }
  if (stop)
    Spool(index, r);
  else
    ch.pending = Pending{std::move(r), p.line};
}

// A record goes to the week of its start, even when it runs into the next week. Each frame is the
// channel index, the byte count, then the encoded record.
void XmltvConverter::Spool(size_t channel, const ProgrammeRecord& record) {
  const TDateTime monday = WeekStart(record.begin);
  // operator[] adds a null entry for a new week. On failure it is erased, so spools_ holds only
  // open files for the destructor and weeks().
  std::FILE*& f = spools_[monday];
  if (!f) {
    f = std::tmpfile();
    if (!f) {
      spools_.erase(monday);
      throw std::runtime_error("cannot make a temporary file for the programmes");
    }
  }
  const std::string bytes = EncodeProgrammeRecord(record);
  std::string frame;
  AppendU32(frame, uint32_t(channel));
  AppendU32(frame, uint32_t(bytes.size()));
  frame += bytes;
  if (std::fwrite(frame.data(), 1, frame.size(), f) != frame.size())
    throw std::runtime_error("cannot write a temporary file for the programmes");
  // Channels can be added after earlier spools, so the summary grows to match before it is
  // indexed.
  if (summary_.size() < channels_.size()) summary_.resize(channels_.size());
  XmltvChannelSummary& s = summary_[channel];
  // first and last are the earliest begin and the latest end, taken from the first record on.
  if (s.programmes == 0 || record.begin < s.first) s.first = record.begin;
  if (s.programmes == 0 || record.end > s.last) s.last = record.end;
  ++s.programmes;
  // weeks stays sorted with no repeats.
  if (std::find(s.weeks.begin(), s.weeks.end(), monday) == s.weeks.end()) {
    s.weeks.push_back(monday);
    std::sort(s.weeks.begin(), s.weeks.end());
  }
}

void XmltvConverter::Settle() {
  // Runs once; later calls keep the first result.
  if (settled_) return;
  settled_ = true;
  for (Channel& ch : channels_)
    if (ch.pending) {
      Note(ch.pending->line, "the last programme of channel \"" + ch.id +
                                 "\" has no stop and no length; its end cannot be known and it is skipped");
      ch.pending.reset();
    }
  // Channels that never spooled a programme still get a summary, with a count of zero.
  summary_.resize(channels_.size());
  for (size_t i = 0; i < channels_.size(); ++i) {
    summary_[i].id = channels_[i].id;
    summary_[i].name = channels_[i].record.name;
  }
}

const std::vector<XmltvChannelSummary>& XmltvConverter::channels() {
  Settle();
  return summary_;
}

std::vector<TDateTime> XmltvConverter::weeks() {
  Settle();
  std::vector<TDateTime> mondays;
  for (const auto& [monday, f] : spools_) mondays.push_back(monday);
  return mondays;
}

// This counts programmes as spooled. EmitWeeks drops duplicates of the same start, so this can
// exceed emitted_.
size_t XmltvConverter::programmes() {
  size_t n = 0;
  for (const XmltvChannelSummary& s : channels()) n += s.programmes;
  return n;
}

void XmltvConverter::EmitWeeks(const std::function<void(PlainUpdate week)>& on_week) {
  Settle();
  for (auto& [monday, f] : spools_) {
    // The week's programmes back from the spool.
    std::vector<std::pair<uint32_t, ProgrammeRecord>> week;
    // Writes left the position at the end, so reading starts from the beginning.
    std::rewind(f);
    uint8_t head[kSpoolHeadSize];
    // The spool is a file like any other: what comes back is checked
    // before it sizes a buffer or indexes the channels.
    auto damaged = [] { throw std::runtime_error("a temporary file of the programmes cannot be read back"); };
    while (std::fread(head, 1, kSpoolHeadSize, f) == kSpoolHeadSize) {
      const uint32_t channel = GetU32(head);
      const uint32_t size = GetU32(head + 4);
      // A channel index outside channels_ or a size above the largest encodable record means the
      // spool is damaged.
      if (channel >= channels_.size() || size > kMaxSpooledRecord) damaged();
      std::string bytes(size, '\0');
      if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) damaged();
      ProgrammeReader reader(bytes);
      ProgrammeRecord r;
      if (!reader.Next(r)) damaged();
      week.emplace_back(channel, std::move(r));
    }
    // The position is returned to the end, where any further write appends.
    std::fseek(f, 0, SEEK_END);
    // A stable sort keeps file order among equal (channel, start) pairs, which lets the later one
    // win below.
    std::stable_sort(week.begin(), week.end(), [](const auto& a, const auto& b) {
      return a.first != b.first ? a.first < b.first : a.second.begin < b.second.begin;
    });
    PlainUpdate update;
    update.week = monday;
    update.account_tag = kAccountTag;
    // Every week carries every channel's block, including channels with no programme that week.
    for (const Channel& ch : channels_)
      update.blocks.push_back({BlockKind::kChannel, {}, EncodeChannelRecord(ch.record)});
    for (size_t i = 0; i < week.size();) {
      const uint32_t channel = week[i].first;
      std::vector<ProgrammeRecord> records;
      for (; i < week.size() && week[i].first == channel; ++i) {
        // The same start twice: the later one in the file wins.
        if (!records.empty() && records.back().begin == week[i].second.begin)
          records.back() = std::move(week[i].second);
        else
          records.push_back(std::move(week[i].second));
      }
      emitted_ += records.size();
      // One programmes block per channel with records that week, keyed by the channel's record
      // name.
      update.blocks.push_back({BlockKind::kProgrammes, channels_[channel].record.name, EncodeProgrammes(records)});
    }
    // The records are in the update now: not held while it is imported.
    std::vector<std::pair<uint32_t, ProgrammeRecord>>().swap(week);
    on_week(std::move(update));
  }
}

// Reads the file with one converter, encodes each week as an update file, and copies the notes
// last, after EmitWeeks has added any Settle notes.
std::vector<XmltvWeek> XmltvFileToUpdateData(const std::string& path, const XmltvOptions& options,
                                             std::vector<XmltvNote>* notes, ChannelLookup lookup) {
  XmltvConverter converter(options, std::move(lookup));
  converter.ReadFile(path);
  std::vector<XmltvWeek> weeks;
  converter.EmitWeeks([&](PlainUpdate week) { weeks.push_back({week.week, EncodeUpdateFile(week)}); });
  if (notes) *notes = converter.notes();
  return weeks;
}

}  // namespace zlt
