// zltdb create / info / channels / groups / weeks / alarms / check: the TV
// database as the guide sees it. Every command but create opens read-only.
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "app/app_core.h"
#include "base/cp1251.h"
#include "base/datetime.h"
#include "engine/file_format.h"
#include "engine/integrity_check.h"
#include "engine/qdb_kernel.h"
#include "tools/zltdb/commands.h"
#include "tvdata/tv_base.h"
#include "tvdata/tv_check.h"
#include "tvdata/tv_settings.h"
#include "tvdata/tv_template.h"
#include "tvdata/weeks.h"
#include "tvdata/zones.h"

namespace zltdb {

namespace {

using zlt::Oid;
using zlt::TTVBase;

// Opens DB read-only as the TV database of Core(); the exit code (message
// printed) when it cannot be.
std::optional<int> OpenTv(const char* command, const Args& args) {
  // The opened file's name is not needed here and is dropped; true asks OpenForReading for the TV
  // database, where the schema command passes false.
  std::string file;
  return OpenForReading(command, args, true, file);
}

// Only the date part is shown, as used for week Mondays in the channel table.
std::string Day(zlt::TDateTime t) { return zlt::FormatDateTime("dd.mm.yyyy", t); }

}  // namespace

// The one positional argument is the file, and --force is handed to CreateTvFile. A second
// positional argument, or any other option, is refused before anything is written.
int CmdCreate(const Args& args) {
  const char* usage = "create needs DB [--force]";
  std::string file;
  bool force = false;
  for (const std::string& a : args) {
    if (a == "--force")
      force = true;
    else if (IsOption(a))
      return ForeignOption("create", a, usage);
    else if (file.empty())
      file = a;
    else
      return Usage(usage);
  }
  if (file.empty()) return Usage(usage);
  zlt::AppCore::CreateTvFile(file, force);
  // The byte count printed is the size of the template image, not a size read back from the
  // written file.
  std::printf("%s: template TV database written (%zu bytes)\n", file.c_str(), zlt::TvTemplateImage().size());
  return kExitOk;
}

int CmdInfo(const Args& args) {
  if (auto rc = OpenTv("info", args)) return *rc;
  TTVBase& db = Core().tv();
  const int version = zlt::KernelGetVersion(db.db_handle(), db.user_handle());
  std::printf("version      %d\n", version);
  std::printf("enciphered   %s\n", db.StringsEnciphered() ? "yes" : "no");
  std::printf("pages        %llu\n", static_cast<unsigned long long>(db.PageCount()));
  for (const auto& [name, oid] : db.Roots())
    std::printf("root         %-10s %s\n", Out(name).c_str(), zlt::OidText(oid).c_str());
  // Entries are the user channels summed over every group, and programmes are each channel's List
  // summed over every channel. Every group and channel object is loaded once to count them.
  int entries = 0, programmes = 0;
  for (Oid g : db.lGroup().ElementOids()) entries += zlt::LoadTvObject<zlt::tGroup>(db, g)->lUserChanel->Count();
  for (Oid c : db.lChanel().ElementOids()) programmes += zlt::LoadTvObject<zlt::tChanel>(db, c)->List->Count();
  std::printf("channels     %d\n", db.lChanel().Count());
  std::printf("groups       %d\n", db.lGroup().Count());
  std::printf("entries      %d\n", entries);
  std::printf("weeks        %d\n", db.lUpdates().Count());
  std::printf("programmes   %d\n", programmes);
  std::printf("reminders    %d\n", db.lAlarm().Count());
  return kExitOk;
}

int CmdChannels(const Args& args) {
  if (auto rc = OpenTv("channels", args)) return *rc;
  TTVBase& db = Core().tv();
  std::printf("#\tname\town name\tzone\tprogrammes\tweeks\n");
  int pos = 0;
  // pos numbers the rows from 1 in the order ElementOids returns the channels.
  for (Oid oid : db.lChanel().ElementOids()) {
    auto c = zlt::LoadTvObject<zlt::tChanel>(db, oid);
    std::string weeks;
    // Each week this channel holds is printed as the date of its Weeks value, joined with ", ".
    for (Oid w : c->lWeeks->ElementOids()) {
      if (!weeks.empty()) weeks += ", ";
      weeks += Day(zlt::LoadTvObject<zlt::tUpdates>(db, w)->Weeks);
    }
    std::printf("%d\t%s\t%s\t%s\t%d\t%s\n", ++pos, Out(c->name).c_str(), Out(c->userName).c_str(),
                zlt::ZoneLabel(c->zone).c_str(), c->List->Count(), weeks.c_str());
  }
  return kExitOk;
}

int CmdGroups(const Args& args) {
  if (auto rc = OpenTv("groups", args)) return *rc;
  TTVBase& db = Core().tv();
  int pos = 0;
  for (Oid g_oid : db.lGroup().ElementOids()) {
    auto g = zlt::LoadTvObject<zlt::tGroup>(db, g_oid);
    std::printf("%d\t%s\t(%d entries)\n", ++pos, Out(g->name).c_str(), g->lUserChanel->Count());
    for (Oid u_oid : g->lUserChanel->ElementOids()) {
      auto u = zlt::LoadTvObject<zlt::tUserChanel>(db, u_oid);
      std::string chanel = "?";
      // The entry's channel link is followed only when its target is an object; any other target
      // prints "?".
      if (db.ElementType(u->chanel->target()) == zlt::qdbfmt::kTypeObject)
        chanel = Out(zlt::LoadTvObject<zlt::tChanel>(db, u->chanel->target())->ShownName());
      std::printf("\t%s\t-> %s\t%s\n", Out(u->name).c_str(), chanel.c_str(), zlt::ZoneLabel(u->zone).c_str());
    }
  }
  return kExitOk;
}

int CmdWeeks(const Args& args) {
  if (auto rc = OpenTv("weeks", args)) return *rc;
  TTVBase& db = Core().tv();
  for (Oid w_oid : db.lUpdates().ElementOids()) {
    auto w = zlt::LoadTvObject<zlt::tUpdates>(db, w_oid);
    std::string names;
    for (Oid c : w->lUpdated->ElementOids()) {
      if (!names.empty()) names += ", ";
      names += Out(zlt::LoadTvObject<zlt::tChanel>(db, c)->ShownName());
    }
    std::printf("%s\t%d channels\t%s\n", zlt::WeekRangeText(w->Weeks).c_str(), w->lUpdated->Count(), names.c_str());
  }
  return kExitOk;
}

int CmdAlarms(const Args& args) {
  if (auto rc = OpenTv("alarms", args)) return *rc;
  TTVBase& db = Core().tv();
  for (Oid a_oid : db.lAlarm().ElementOids()) {
    auto a = zlt::LoadTvObject<zlt::tAlarm>(db, a_oid);
    // The owner's zone shows the time: a channel or a group entry.
    std::string owner = "?";
    // An owner that is neither a channel nor a user channel keeps "?" and the stored zone.
    int zone = zlt::kStoredZone;
    const Oid o = a->owner->target();
    if (db.ElementType(o) == zlt::qdbfmt::kTypeObject && db.ElementClass(o) == zlt::kClassChanel) {
      auto c = zlt::LoadTvObject<zlt::tChanel>(db, o);
      owner = Out(c->ShownName());
      zone = c->zone;
    } else if (db.ElementType(o) == zlt::qdbfmt::kTypeObject && db.ElementClass(o) == zlt::kClassUserChanel) {
      auto u = zlt::LoadTvObject<zlt::tUserChanel>(db, o);
      owner = Out(u->name);
      zone = u->zone;
    }
    const Oid p_oid = a->per->target();
    // A reminder whose programme link no longer reaches a programme object is still listed, by id
    // and owner, and no time is printed.
    if (db.ElementType(p_oid) != zlt::qdbfmt::kTypeObject || db.ElementClass(p_oid) != zlt::kClassPer) {
      std::printf("%s\t%s\t(programme gone)\n", zlt::OidText(a_oid).c_str(), owner.c_str());
      continue;
    }
    auto p = zlt::LoadTvObject<zlt::tPer>(db, p_oid);
    std::printf("%s\t%s\t%s\t%s\n", zlt::OidText(a_oid).c_str(), owner.c_str(),
                zlt::FormatDateTime("dd.mm.yyyy hh:nn", zlt::ToZoneTime(p->dBegin, zone)).c_str(),
                Out(p->desc).c_str());
  }
  return kExitOk;
}

int CmdCheck(const Args& args) {
  // The word starts as the TV access word, and ParseDbArgs may replace it.
  std::string file, word(zlt::kTvAccessWord);
  if (auto rc = ParseDbArgs("check", args, file, word)) return *rc;
  // Checked in a wrong word, the TV data's rules would report the garbled
  // names as damage.
  if (!WordFits(file, word)) return WrongWord(file);
  // The TV data's own rules run on top of the file's structure check, on
  // the same read-only open (or its rolled-back copy).
  zlt::FileCheckOptions options;
  // The database is built as a TTVBase so that extra_checks can cast the d_Database it receives
  // back to that type.
  options.make_database = [] { return std::make_unique<TTVBase>(); };
  options.extra_checks = [](zlt::d_Database& db, std::vector<std::string>& problems) {
    for (std::string& p : zlt::CheckTvInvariants(static_cast<TTVBase&>(db))) problems.push_back(std::move(p));
  };
  std::vector<std::string> problems = zlt::CheckFileIntegrity(file, word, options);
  // A single "cannot open" problem means the file was refused as a TV database.
  if (problems.size() == 1 && problems[0].starts_with("cannot open")) {
    // Refused as a TV database (signature, roots): the file's structure is
    // still worth reporting when the engine itself can open it.
    std::vector<std::string> structure = zlt::CheckFileIntegrity(file, word);
    // If the engine opens the file, its structure problems are printed with the TV refusal last.
    // If the engine refuses it as well, only the first message is kept. Example: two structure
    // problems give three lines of output.
    if (structure.empty() || !structure[0].starts_with("cannot open")) {
      structure.push_back(problems[0]);
      problems = std::move(structure);
    }
  }
  for (const std::string& p : problems) std::printf("%s\n", Out(p).c_str());
  // Any problem prints the count to stderr and gives the error exit.
  if (!problems.empty()) {
    std::fprintf(stderr, "zltdb: %s: %zu problem(s)\n", file.c_str(), problems.size());
    return kExitError;
  }
  std::printf("ok\n");
  return kExitOk;
}

}  // namespace zltdb
