// zltdb gen / mkupdate / scan / import / unpack: update data from the shell.
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/app_core.h"
#include "app/terminal_output.h"
#include "base/cp1251.h"
#include "base/datetime.h"
#include "base/parse.h"
#include "engine/file_format.h"
#include "tools/sample/sample_update.h"
#include "tools/zltdb/commands.h"
#include "tvdata/tv_base.h"
#include "tvdata/tv_settings.h"
#include "tvdata/weeks.h"
#include "tvdata/zones.h"
#include "updates/blocks.h"
#include "updates/container.h"
#include "updates/update_error.h"
#include "updates/update_scan.h"
#include "updates/update_session.h"

namespace zltdb {

namespace {

using zlt::TDateTime;
using zlt::TTVBase;

// Truncates or creates the file. The stream state is checked after close, so a failed open, write
// or final flush each print the message and return false.
bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "zltdb: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

// Appends 64 KiB chunks until fread returns 0. That happens at end of file or on a read error, and
// the two are not told apart. The caller keeps and closes f.
std::string ReadAll(std::FILE* f) {
  std::string data;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
  return data;
}

// Opens a TV database for writing (import) under the application core's
// rules; `db` stays the caller's.
bool OpenTvForWriting(const std::string& file, TTVBase& db) {
  // The caller owns db and must close it. On failure this only prints the message.
  if (!zlt::AppCore::OpenDatabase(db, file)) {
    std::fprintf(stderr, "zltdb: cannot open %s\n", file.c_str());
    return false;
  }
  return true;
}

}  // namespace

int CmdGen(const Args& args) {
  const char* usage = "gen needs OUT --week dd.mm.yyyy --channels N [--seed S] [--pictures]";
  std::string out;
  TDateTime week = 0;
  long long channels = 0, seed = 0;
  bool pictures = false, have_week = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // more is false when no argument follows. A value option in last place then falls through to
    // the "needs a value" branch.
    const bool more = i + 1 < args.size();
    if (a == "--week" && more) {
      // The week must parse, carry no time of day (DateOf leaves it unchanged) and fall on a
      // Monday. A Tuesday gives DayOfWeekMon1 of 2 and is refused.
      if (!zlt::TryParseDateToMinute(args[++i], week) || week != zlt::DateOf(week) || zlt::DayOfWeekMon1(week) != 1)
        return Usage("--week needs the date of a Monday, dd.mm.yyyy");
      have_week = true;
    } else if (a == "--channels" && more) {
      // The range starts at 1, so channels still being 0 at the final check means the option was
      // never given.
      if (!zlt::ParseInteger(args[++i], 1, 5000, channels)) return Usage("--channels needs 1..5000");
    } else if (a == "--seed" && more) {
      // Seeds are limited to 0..0xFFFFFFFF, so the uint32_t cast below loses no bits.
      if (!zlt::ParseInteger(args[++i], 0, 0xFFFFFFFFll, seed)) return Usage("--seed needs a number");
    } else if (a == "--pictures") {
      pictures = true;
    } else if (a == "--week" || a == "--channels" || a == "--seed") {
      return Usage(a + " needs a value\n" + usage);
    } else if (IsOption(a)) {
      return ForeignOption("gen", a, usage);
    } else if (out.empty()) {
      out = a;
    } else {
      return Usage(usage);
    }
  }
  if (out.empty() || !have_week || channels == 0) return Usage(usage);
  const zlt::sample::SampleUpdate update = zlt::sample::MakeSampleUpdate(week, int(channels), uint32_t(seed), pictures);
  const std::string& data = update.data;
  const size_t programmes = update.programmes;
  // Nothing is printed as done unless the whole image was written.
  if (!WriteFile(out, data)) return kExitError;
  std::printf("%s: %lld channels, %zu programmes, %zu bytes\n", out.c_str(), channels, programmes, data.size());
  return kExitOk;
}

// The description: {"week": "dd.mm.yyyy", "channels": [{"name", "site", "info",
// "logo" (a file), "describe" (default true: a ZLTc block), "programmes":
// [{"begin": "dd.mm.yyyy hh:nn", "end", "genre", "desc", "picture" (a file)}]}]}.
// Texts in UTF-8; --week overrides "week". A server reply (no header) with --reply.
int CmdMkUpdate(const Args& args) {
  const char* usage = "mkupdate needs OUT [--week dd.mm.yyyy] [--reply] FILE.json";
  std::string out, json_path;
  TDateTime week = 0;
  bool have_week = false, reply = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--week" && i + 1 < args.size()) {
      // Unlike gen, this --week is not required to be a Monday or a bare date.
      if (!zlt::TryParseDateToMinute(args[++i], week)) return Usage("--week needs dd.mm.yyyy");
      have_week = true;
    } else if (args[i] == "--reply") {
      reply = true;
    } else if (args[i] == "--week") {
      return Usage("--week needs a value\n" + std::string(usage));
    } else if (IsOption(args[i])) {
      return ForeignOption("mkupdate", args[i], usage);
    } else if (out.empty()) {
      out = args[i];
    } else if (json_path.empty()) {
      json_path = args[i];
    } else {
      return Usage(usage);
    }
  }
  if (out.empty() || json_path.empty()) return Usage(usage);
  std::ifstream in(json_path);
  if (!in) {
    std::fprintf(stderr, "zltdb: cannot read %s\n", json_path.c_str());
    return kExitError;
  }
  const nlohmann::json doc = nlohmann::json::parse(in);  // raises with the position on bad JSON
  // A missing key gives an empty string. A present one is converted from UTF-8 to CP1251, the
  // encoding the update blocks carry.
  auto text = [](const nlohmann::json& j, const char* key) {
    return j.contains(key) ? zlt::Utf8ToCp1251(j.at(key).get<std::string>()) : std::string();
  };
  // A missing key gives no bytes. A named file that cannot be opened throws, which ends the
  // command before OUT is written.
  auto file_bytes = [](const nlohmann::json& j, const char* key) -> std::string {
    if (!j.contains(key)) return {};
    const std::string path = j.at(key).get<std::string>();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) throw std::runtime_error("cannot read " + path);
    std::string data = ReadAll(f);
    std::fclose(f);
    return data;
  };
  // Both begin and end are required. A missing or unparsable value throws with the key's name.
  auto date = [](const nlohmann::json& j, const char* key) {
    TDateTime t;
    if (!j.contains(key) || !zlt::TryParseDateToMinute(j.at(key).get<std::string>(), t))
      throw std::runtime_error(std::string("\"") + key + "\" needs \"dd.mm.yyyy hh:nn\"");
    return t;
  };
  // A reply has no header, so no week is needed. Without --reply the week comes from --week, else
  // from "week".
  if (!have_week && !reply) {
    if (!doc.contains("week") || !zlt::TryParseDateToMinute(doc.at("week").get<std::string>(), week))
      return Usage("the week comes from --week or \"week\": \"dd.mm.yyyy\"");
  }
  std::string data = reply ? std::string() : zlt::EncodeUpdateHeader(week, "zltdb mkupdate");
  // A description with no "channels" key yields only the header, or nothing at all with --reply.
  for (const nlohmann::json& c : doc.value("channels", nlohmann::json::array())) {
    const std::string name = text(c, "name");
    // With "describe" false the channel's description block is left out, but its programmes are
    // still appended under its name.
    if (c.value("describe", true))
      zlt::AppendChannel(data, zlt::ChannelRecord{name, text(c, "site"), text(c, "info"), file_bytes(c, "logo"), ""});
    if (!c.contains("programmes")) continue;
    std::vector<zlt::ProgrammeRecord> records;
    for (const nlohmann::json& p : c.at("programmes")) {
      // A programme without "genre" gets 14. Values outside 0..255 throw, since the genre is
      // stored in one byte.
      const int genre = p.value("genre", 14);
      if (genre < 0 || genre > 255) throw std::runtime_error("\"genre\" needs 0..255");
      records.push_back(zlt::ProgrammeRecord{date(p, "begin"), date(p, "end"), uint8_t(genre), text(p, "desc"),
                                             file_bytes(p, "picture")});
    }
    zlt::AppendProgrammes(data, name, records);
  }
  // OUT is touched only after every channel and programme has been encoded, so any throw above
  // leaves it as it was.
  if (!WriteFile(out, data)) return kExitError;
  std::printf("%s: %zu bytes\n", out.c_str(), data.size());
  return kExitOk;
}

int CmdScan(const Args& args) {
  const char* usage = "scan needs FILE [--db DB]";
  std::string file, db_path;
  for (size_t i = 0; i < args.size(); ++i) {
    // A trailing --db with no value, or a second positional argument, reaches the usage branch.
    if (args[i] == "--db" && i + 1 < args.size())
      db_path = args[++i];
    else if (IsOption(args[i]) && args[i] != "--db")
      return ForeignOption("scan", args[i], usage);
    else if (file.empty() && !IsOption(args[i]))
      file = args[i];
    else
      return Usage(usage);
  }
  if (file.empty()) return Usage(usage);
  TTVBase db;
  // With --db the scan sees which channels the database already holds. The database is switched to
  // read-only, so scanning cannot change it. Without --db the session gets no database.
  if (!db_path.empty()) {
    if (!OpenTvForWriting(db_path, db)) return kExitError;
    db.SetReadOnlyMode(true);
  }
  zlt::UpdateSession session(db_path.empty() ? nullptr : &db);
  session.ScanFile(file);
  std::printf("week %s\n", zlt::WeekRangeText(session.week()).c_str());
  for (const zlt::ScannedChannel& c : session.channels())
    std::printf("[%c]%s %s\n", c.checked ? 'x' : ' ', c.enabled ? "" : " (loaded)", Out(c.name).c_str());
  return kExitOk;
}

int CmdImport(const Args& args) {
  const char* usage = "import needs DB [--reply] FILE [--only NAME,...] [--zone Z]";
  std::string db_path, file, only;
  // The zone stays kStoredZone unless --zone gives a value in half hours, -60..60.
  long long zone = zlt::kStoredZone;
  bool reply = false, have_only = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const bool more = i + 1 < args.size();
    if (args[i] == "--reply") {
      reply = true;
    } else if (args[i] == "--only" && more) {
      // The list is converted to CP1251 before it is split, so each name is compared in that
      // encoding against the scanned names.
      only = zlt::Utf8ToCp1251(args[++i]);
      have_only = true;
    } else if (args[i] == "--zone" && more) {
      if (!zlt::ParseInteger(args[++i], -60, 60, zone)) return Usage("--zone needs -60..60 half hours");
    } else if (args[i] == "--only" || args[i] == "--zone") {
      return Usage(args[i] + " needs a value\n" + usage);
    } else if (IsOption(args[i])) {
      return ForeignOption("import", args[i], usage);
    } else if (db_path.empty()) {
      db_path = args[i];
    } else if (file.empty()) {
      file = args[i];
    } else {
      return Usage(usage);
    }
  }
  if (db_path.empty() || file.empty()) return Usage(usage);
  TTVBase db;
  if (!OpenTvForWriting(db_path, db)) return kExitError;
  zlt::UpdateSession session(&db);
  if (reply) {
    // A reply that begins with no schedule block imports nothing: that is
    // a failure of the command, not a success with nothing to do.
    std::string data = zlt::ReadUpdateFile(file);
    // Only the first block is inspected. An empty reply, or one whose first block is of unknown
    // kind, fails before the session takes the data.
    zlt::BlockReader reader(data);
    zlt::Block first;
    if (!reader.Next(first) || first.kind == zlt::BlockKind::kUnknown) {
      std::fprintf(stderr, "zltdb: %s holds no schedule data; nothing was imported\n", file.c_str());
      return kExitError;
    }
    session.TakeReply(std::move(data));
  } else {
    // As the wizard: scan first; the channels taking part are those named
    // by --only, else every one not yet loaded for the week (a loaded line
    // cannot be checked).
    session.ScanFile(file);
    // Split on commas: "--only A,B" checks A and B and unchecks every other scanned channel. Names
    // that were not scanned match nothing and are not reported.
    std::set<std::string> wanted;
    if (have_only) {
      std::stringstream ss(only);
      for (std::string n; std::getline(ss, n, ',');) wanted.insert(n);
    }
    for (size_t i = 0; i < session.channels().size(); ++i)
      session.SetChecked(i, !have_only || wanted.count(session.channels()[i].name) > 0);
  }
  // The callback prints each progress step as a right-aligned percentage and its text.
  session.RunImport(int(zone), [](const std::string& text, int percent) {
    std::printf("%3d%% %s\n", percent, Out(text).c_str());
  });
  // The file is closed whether or not the import stopped, and only then is the error checked.
  db.CloseFile(true);
  if (!session.import_error().empty()) {
    std::fprintf(stderr, "zltdb: import stopped: %s\n", zlt::TerminalText(session.import_error()).c_str());
    return kExitError;
  }
  return kExitOk;
}

// Decompresses a container from the named file, or from stdin when no argument is given, and
// writes the raw result to stdout.
int CmdUnpack(const Args& args) {
  const char* usage = "unpack needs [BOX] (else stdin)";
  for (const std::string& a : args)
    if (IsOption(a)) return ForeignOption("unpack", a, usage);
  // More than one path is refused, and any option is refused at the check above.
  if (args.size() > 1) return Usage(usage);
  std::string box;
  if (args.empty()) {
    box = ReadAll(stdin);
  } else {
    std::FILE* f = std::fopen(args[0].c_str(), "rb");
    if (!f) {
      std::fprintf(stderr, "zltdb: cannot read %s\n", args[0].c_str());
      return kExitError;
    }
    box = ReadAll(f);
    std::fclose(f);
  }
  // The decompressed bytes go to stdout unchanged and unconverted.
  const std::string data = zlt::DecompressContainer(box);
  std::fwrite(data.data(), 1, data.size(), stdout);
  return kExitOk;
}

}  // namespace zltdb
