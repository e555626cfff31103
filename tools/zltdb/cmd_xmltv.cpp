// zltdb xmltv-convert / xmltv-import / xmltv-export: XMLTV listings in and
// out (the work itself is in xmltv/).
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app_core.h"
#include "base/datetime.h"
#include "base/parse.h"
#include "tools/zltdb/commands.h"
#include "tvdata/tv_base.h"
#include "tvdata/zones.h"
#include "xmltv/xmltv_categories.h"
#include "xmltv/xmltv_convert.h"
#include "xmltv/xmltv_export.h"
#include "xmltv/xmltv_import.h"
#include "xmltv/xmltv_reader.h"

namespace zltdb {

namespace {

namespace fs = std::filesystem;

// The category table: --categories FILE, else the file next to the
// program, else the built-in one.
zlt::XmltvCategories Categories(const std::string& path) {
  // An explicit --categories path is loaded as given and never falls back to the file beside the
  // program or the built-in table.
  if (!path.empty()) return zlt::XmltvCategories::Load(path);
  std::error_code ec;
  // /proc/self/exe is Linux's link to the running binary; when it cannot be read (no /proc), the
  // error code is set and the lookup beside the program is skipped.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const fs::path beside = exe.parent_path() / zlt::kXmltvCategoriesFileName;
    // The error_code overload of exists does not throw, so a failed check counts as "no file
    // there" and the built-in table is used.
    if (fs::exists(beside, ec)) return zlt::XmltvCategories::Load(beside.string());
  }
  return zlt::XmltvCategories::Defaults();
}

// Notes are remarks from reading that did not stop it; each goes to stderr on its own line,
// prefixed with the listings file.
void PrintNotes(const std::string& file, const std::vector<zlt::XmltvNote>& notes) {
  for (const zlt::XmltvNote& n : notes) std::fprintf(stderr, "zltdb: %s: %s\n", file.c_str(), n.Text().c_str());
}

// Options shared by the commands: --lang L, --categories FILE, --zone Z.
struct Parsed {
  std::vector<std::string> files;
  std::string lang, categories;
  // Stays kStoredZone unless --zone is given; only xmltv-import reads it.
  long long zone = zlt::kStoredZone;
};

// Returns the exit code when the command must stop (its message already printed), or nullopt when
// `out.files` holds exactly two positional arguments. With takes_lang or takes_zone false,
// "--lang" or "--zone" skips its branches and IsOption refuses it as an option the command does
// not take.
std::optional<int> ParseArgs(const std::string& command, const Args& args, bool takes_lang, bool takes_zone,
                             const char* usage, Parsed& out) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // The value is consumed only when one follows; an option given last falls through to the
    // "needs a value" branch.
    const bool more = i + 1 < args.size();
    if (a == "--categories" && more) {
      out.categories = args[++i];
    } else if (takes_lang && a == "--lang" && more) {
      out.lang = args[++i];
    } else if (takes_zone && a == "--zone" && more) {
      // Out of range or not a number is a usage error; "--zone 6" stores 6 half hours.
      if (!zlt::ParseInteger(args[++i], -60, 60, out.zone)) return Usage("--zone needs -60..60 half hours");
    } else if (a == "--categories" || (takes_lang && a == "--lang") || (takes_zone && a == "--zone")) {
      return Usage(a + " needs a value\n" + usage);
    } else if (IsOption(a)) {
      return ForeignOption(command, a, usage);
    } else {
      out.files.push_back(a);
    }
  }
  // Source and destination, in that order; one or three positional arguments are a usage error.
  if (out.files.size() != 2) return Usage(usage);
  return std::nullopt;
}

// The listings' own error (the line in it): nothing was converted or
// imported.
int FileError(const std::string& file, const zlt::XmltvError& e) {
  // Callers use it only when reading the listings threw, so the "nothing was written" wording
  // holds there.
  std::fprintf(stderr, "zltdb: %s: %s; nothing was written\n", file.c_str(), e.what());
  return kExitError;
}

// Strips .gz, then .xml, then .xmltv, each at most once: "tv.xml.gz" becomes "tv.xml" and then
// "tv", and "tv.xmltv" becomes "tv". A name that is only an extension, such as ".xml", is kept
// because its size must exceed the extension's.
std::string Stem(const std::string& path) {
  std::string name = fs::path(path).filename().string();
  for (const char* ext : {".gz", ".xml", ".xmltv"})
    if (name.size() > std::string(ext).size() && name.ends_with(ext)) name.resize(name.size() - std::string(ext).size());
  return name;
}

}  // namespace

int CmdXmltvConvert(const Args& args) {
  const char* usage = "xmltv-convert needs FILE.xml[.gz] DIR [--lang L] [--categories FILE]";
  Parsed p;
  if (auto status = ParseArgs("xmltv-convert", args, true, false, usage, p)) return *status;
  const std::string& file = p.files[0];
  const std::string& dir = p.files[1];
  zlt::XmltvOptions options;
  options.lang = p.lang;
  options.categories = Categories(p.categories);
  zlt::XmltvConverter converter(options);
  try {
    // The whole input is read before the directory is created, so a malformed file leaves nothing
    // on disk.
    converter.ReadFile(file);
  } catch (const zlt::XmltvError& e) {
    return FileError(file, e);
  }
  PrintNotes(file, converter.notes());
  std::error_code ec;
  // The error is ignored here; a directory that cannot be made shows up as the first fopen
  // failing.
  fs::create_directories(dir, ec);
  // Every week beside its final name first: a failure leaves none behind.
  std::vector<std::pair<std::string, std::string>> written;  // (part, final)
  // Removes only the .part names; nothing is renamed before every week has been written.
  auto discard = [&] {
    for (const auto& [part, final] : written) fs::remove(part, ec);
  };
  try {
    // EmitWeeks calls back once per week; each file is named STEM_yyyymmdd.zlt_l after that week's
    // Monday and goes into DIR.
    converter.EmitWeeks([&](zlt::PlainUpdate week) {
      const zlt::TDateTime monday = week.week;
      const std::string data = zlt::EncodeUpdateFile(week);
      const std::string final =
          (fs::path(dir) / (Stem(file) + "_" + zlt::FormatDateTime("yyyymmdd", monday) + ".zlt_l")).string();
      const std::string part = final + ".part";
      // Recorded before the open so that a week whose write fails is still removed by discard.
      written.emplace_back(part, final);
      std::FILE* f = std::fopen(part.c_str(), "wb");
      const bool ok = f && std::fwrite(data.data(), 1, data.size(), f) == data.size();
      // A short write and a failed fclose both count as failure; the throw leaves EmitWeeks and
      // reaches the catch below.
      if ((f && std::fclose(f) != 0) || !ok) throw std::runtime_error("cannot write " + part);
    });
    // fs::rename throws on failure, which also runs discard; renames already done by then are
    // kept.
    for (const auto& [part, final] : written) fs::rename(part, final);
  } catch (...) {
    discard();
    // The rethrown exception reaches RunCommand in main, which prints it and exits with 1.
    throw;
  }
  for (const auto& [part, final] : written) std::printf("%s\n", final.c_str());
  std::printf("%zu channels, %zu programmes, %zu weeks\n", converter.channels().size(), converter.programmes(),
              written.size());
  return kExitOk;
}

int CmdXmltvImport(const Args& args) {
  const char* usage = "xmltv-import needs FILE.xml[.gz] DB [--lang L] [--categories FILE] [--zone Z]";
  Parsed p;
  if (auto status = ParseArgs("xmltv-import", args, true, true, usage, p)) return *status;
  const std::string& file = p.files[0];
  const std::string& db_path = p.files[1];
  zlt::XmltvOptions options;
  options.lang = p.lang;
  options.categories = Categories(p.categories);
  zlt::TTVBase db;
  if (!zlt::AppCore::OpenDatabase(db, db_path)) {
    std::fprintf(stderr, "zltdb: cannot open %s\n", db_path.c_str());
    return kExitError;
  }
  zlt::XmltvImportResult r;
  try {
    // The zone came from ParseArgs bounded to -60..60, or is kStoredZone, so the cast to int keeps
    // its value.
    r = zlt::ImportXmltvFile(db, file, options, int(p.zone));
  } catch (const zlt::XmltvError& e) {
    return FileError(file, e);  // nothing was written
  }
  // Closed with saving only after the import returned; an XmltvError leaves through FileError
  // above and the close is left to the core.
  db.CloseFile(true);
  PrintNotes(file, r.notes);
  std::printf("%zu channels, %zu programmes in %zu weeks; %zu replaced; reminders: %zu moved, %zu deleted\n",
              r.channels, r.programmes, r.weeks, r.replaced, r.reminders_moved, r.reminders_dropped);
  return kExitOk;
}

int CmdXmltvExport(const Args& args) {
  const char* usage = "xmltv-export needs DB FILE.xml [--categories FILE]";
  Parsed p;
  if (auto status = ParseArgs("xmltv-export", args, false, false, usage, p)) return *status;
  const zlt::XmltvCategories categories = Categories(p.categories);
  zlt::TTVBase db;
  if (!zlt::AppCore::OpenDatabase(db, p.files[0])) {
    std::fprintf(stderr, "zltdb: cannot open %s\n", p.files[0].c_str());
    return kExitError;
  }
  // Read-only, and closed below with false, so exporting never saves the database.
  db.SetReadOnlyMode(true);
  // Failures of the export are not caught here; they propagate to RunCommand, which prints them
  // and exits with 1.
  const zlt::XmltvExportResult r = zlt::ExportXmltvFile(db, p.files[1], categories);
  db.CloseFile(false);
  std::printf("%zu channels, %zu programmes\n", r.channels, r.programmes);
  return kExitOk;
}

}  // namespace zltdb
