// zltdb: the command-line tool for the guide's database and update files.
#include <cstdio>
#include <exception>
#include <string>

#include "app/app_core.h"
#include "app/terminal_output.h"
#include "tools/zltdb/commands.h"

namespace zltdb {

namespace {
// Set by main before any command runs; Core() dereferences it without a check.
zlt::AppCore* g_core = nullptr;
}  // namespace

// Valid only while main's AppCore lives, which spans the whole command.
zlt::AppCore& Core() { return *g_core; }

// With an empty problem only the usage text is printed; otherwise the "zltdb: PROBLEM" line comes
// first.
int Usage(const std::string& problem) {
  if (!problem.empty()) std::fprintf(stderr, "zltdb: %s\n", problem.c_str());
  // The usage text goes to stderr even for help, so stdout stays empty in every case.
  std::fputs(
      "usage:\n"
      "  zltdb codec shrink-encode           stdin -> raw Shrink code stream on stdout\n"
      "  zltdb codec shrink-decode --size N  raw Shrink code stream on stdin -> N bytes on stdout\n"
      "  zltdb codec lzhuf-encode            stdin -> LZHUF stream on stdout\n"
      "  zltdb codec lzhuf-decode --size N   LZHUF stream on stdin -> N bytes on stdout\n"
      "  zltdb codec crc32                   CRC-32 of stdin as 8 hex digits\n"
      "  zltdb new FILE [--pages N] [--word W] [--version V]\n"
      "                                      write an empty database file\n"
      "  zltdb dump FILE [OID]               header fields and page count; with an OID\n"
      "                                      ((x,y), x,y or a number) that element's type,\n"
      "                                      class and payload in hex, as stored (no word)\n"
      "  zltdb schema DB [--word W]          the project: classes, attributes (code, offset,\n"
      "                                      width), record sizes, stored roots\n"
      "  zltdb roots DB [--word W]           root names with their OIDs and element types\n"
      "A command that opens a database uses the guide's access word unless --word W is given;\n"
      "a wrong word is refused (the names do not decipher).\n"
      "TV database:\n"
      "  zltdb create DB [--force]           write the template TV database (refuses to\n"
      "                                      overwrite without --force)\n"
      "  zltdb info DB                       version, flags, pages, roots and counts\n"
      "  zltdb channels DB                   position, name, own name, zone, programmes, weeks\n"
      "  zltdb groups DB                     groups with their entries\n"
      "  zltdb weeks DB                      weeks with the channels loaded for each\n"
      "  zltdb alarms DB                     reminders: owner, start in the owner's zone, text\n"
      "  zltdb check DB                      integrity of the whole file and of the TV data;\n"
      "                                      prints each problem, exit 1 when there is one\n"
      "Lists as the guide shows them (UTF-8; each takes --now \"dd.mm.yyyy hh:nn\", which stands in\n"
      "for the clock; week and search take --day-start H, the hour a programme day begins, default 6):\n"
      "  zltdb week DB CHANNEL|GROUP[/ENTRY] mon|tue|wed|thu|fri|sat|sun|week\n"
      "        [--week dd.mm.yyyy] [--by-channel] [--no-past] [--hide-types 0,3,...]\n"
      "                                      a day or the whole week of a channel, a group\n"
      "                                      (\"Все каналы\" for all) or a group entry\n"
      "  zltdb now DB [GROUP] [--plus N] [--by-channel]\n"
      "                                      what runs now and N more per channel\n"
      "  zltdb search DB TEXT [--alarms] [--by-channel] [--week dd.mm.yyyy]\n"
      "                                      programmes of the week holding the words in order;\n"
      "                                      --alarms: every reminder from now for 7 days\n"
      "  zltdb reminders DB [--show M] [--purge]\n"
      "                                      pending reminders with their popup times; --purge\n"
      "                                      removes the past ones as the guide does\n"
      "Update data:\n"
      "  zltdb gen OUT.zlt_l --week dd.mm.yyyy --channels N [--seed S] [--pictures]\n"
      "                                      a generated week of N channels\n"
      "  zltdb mkupdate OUT [--week dd.mm.yyyy] [--reply] FILE.json\n"
      "                                      an update file (or server reply) as described\n"
      "  zltdb scan FILE [--db DB]           the week and the channels of an update file\n"
      "  zltdb import DB FILE [--only NAME,...] [--zone Z]\n"
      "                                      import an update file (default: every channel\n"
      "                                      not yet loaded for its week; new channels get\n"
      "                                      zone Z, half hours from GMT, default 6)\n"
      "  zltdb import DB --reply FILE        import a server reply\n"
      "  zltdb unpack [BOX]                  one container (file or stdin) -> its bytes\n"
      "Schedule server (docs/SERVER.md):\n"
      "  zltdb mkserve DIR [--weeks N] [--channels N] [--week dd.mm.yyyy] [--seed S]\n"
      "                                      a folder for zlt-serve: N weeks (default 2) of\n"
      "                                      N sample channels (default 20) from this week on\n"
      "  zltdb download DB --server URL --login L --password-file F\n"
      "        [--channels A,B] [--weeks dd.mm.yyyy,...] [--proxy HOST:PORT]\n"
      "        [--proxy-login L --proxy-password-file F] [--lang N [--lang-schedules]]\n"
      "        [--zone Z] [--now \"dd.mm.yyyy hh:nn\"]\n"
      "                                      download and import as the update wizard does;\n"
      "                                      default: every channel not yet loaded of every\n"
      "                                      week not ended. Exit 3 no connection, 4 the\n"
      "                                      server refused, 5 the transfer broke off, 6 the\n"
      "                                      data cannot be imported\n"
      "XMLTV listings (docs/XMLTV.md; --categories FILE: the category table, default the\n"
      "xmltv_categories.txt next to zltdb; --lang L: the language of names and texts):\n"
      "  zltdb xmltv-convert FILE.xml[.gz] DIR [--lang L] [--categories FILE]\n"
      "                                      one update file per week into DIR\n"
      "  zltdb xmltv-import FILE.xml[.gz] DB [--lang L] [--categories FILE] [--zone Z]\n"
      "                                      import listings; a channel's programmes in the\n"
      "                                      file's range for it are replaced\n"
      "  zltdb xmltv-export DB FILE.xml [--categories FILE]\n"
      "                                      every channel and programme as XMLTV\n"
      "Queries (text in UTF-8; one line per result: the OID, the class and its scalar\n"
      "attributes):\n"
      "  zltdb oql DB ROOT|OID 'query' [--word W]\n"
      "                                      OQL on a root list or an object, e.g.\n"
      "                                      zltdb oql tv.zlt '(1,300)' 'select X from List.X\n"
      "                                      where X.genre=1'\n"
      "  zltdb sql DB 'query' [--word W]     SQL, e.g. zltdb sql tv.zlt 'select tChanel from lChanel'\n"
      "Maintenance:\n"
      "  zltdb compact DB [--word W]         rebuild the file smaller (the old one kept as\n"
      "                                      DB's .bak); Ctrl-C cancels, leaving it untouched\n"
      "  zltdb delete-weeks DB dd.mm.yyyy... delete the weeks with those Mondays (one\n"
      "                                      transaction), then compact\n"
      "  zltdb backup DB [--word W]          one autosave copy now (DB's base.1, .2, .3)\n",
      stderr);
  // The help branch in RunCommand ignores this value and returns kExitOk instead.
  return kExitUsage;
}

namespace {

// Dispatches on the exact command name. The catch blocks turn anything a command throws into exit
// 1, so no exception leaves this function and main always reaches its stdout check.
int RunCommand(const std::string& cmd, const Args& args) {
  try {
    if (cmd == "codec") return CmdCodec(args);
    if (cmd == "new") return CmdNew(args);
    if (cmd == "dump") return CmdDump(args);
    if (cmd == "schema") return CmdSchema(args);
    if (cmd == "roots") return CmdRoots(args);
    if (cmd == "create") return CmdCreate(args);
    if (cmd == "info") return CmdInfo(args);
    if (cmd == "channels") return CmdChannels(args);
    if (cmd == "groups") return CmdGroups(args);
    if (cmd == "weeks") return CmdWeeks(args);
    if (cmd == "alarms") return CmdAlarms(args);
    if (cmd == "check") return CmdCheck(args);
    if (cmd == "week") return CmdWeek(args);
    if (cmd == "now") return CmdNow(args);
    if (cmd == "search") return CmdSearch(args);
    if (cmd == "reminders") return CmdReminders(args);
    if (cmd == "gen") return CmdGen(args);
    if (cmd == "mkupdate") return CmdMkUpdate(args);
    if (cmd == "scan") return CmdScan(args);
    if (cmd == "import") return CmdImport(args);
    if (cmd == "download") return CmdDownload(args);
    if (cmd == "mkserve") return CmdMkServe(args);
    if (cmd == "unpack") return CmdUnpack(args);
    if (cmd == "xmltv-convert") return CmdXmltvConvert(args);
    if (cmd == "xmltv-import") return CmdXmltvImport(args);
    if (cmd == "xmltv-export") return CmdXmltvExport(args);
    if (cmd == "oql") return CmdOql(args);
    if (cmd == "sql") return CmdSql(args);
    if (cmd == "compact") return CmdCompact(args);
    if (cmd == "delete-weeks") return CmdDeleteWeeks(args);
    if (cmd == "backup") return CmdBackup(args);
    // Help is recognised only as the command name itself; "--help" after a command is that
    // command's own argument.
    if (cmd == "-h" || cmd == "--help" || cmd == "help") {
      Usage();
      return kExitOk;
    }
    // Any other name, including an empty one, is a usage error (exit 2) that quotes the name.
    return Usage("unknown command '" + cmd + "'");
  } catch (const std::exception& e) {
    // The layers below write their texts in CP1251 (the update layer's go
    // to the wizard as they are, the engine's name the file as given).
    std::fprintf(stderr, "zltdb: %s\n", zlt::TerminalText(e.what()).c_str());
    return kExitError;
  } catch (...) {
    // Exceptions not derived from std::exception carry no text, so only the command name is
    // reported.
    std::fprintf(stderr, "zltdb: %s failed\n", cmd.c_str());
    return kExitError;
  }
}

}  // namespace

}  // namespace zltdb

int main(int argc, char** argv) {
  using namespace zltdb;
  // The engine's messages go to stderr in UTF-8. The core ends after the
  // command, closing what the command left open without saving.
  zlt::TerminalHook hook;
  // Lives on main's stack: after the command it is destroyed on return, after the flush below, and
  // closes what was left open without saving.
  zlt::AppCore core(&hook);
  g_core = &core;
  // No command at all: the usage text and exit 2, before any dispatch.
  if (argc < 2) return Usage();
  // The command gets only the arguments after its own name; argv[0] and the command name are
  // dropped.
  int status = RunCommand(argv[1], Args(argv + 2, argv + argc));
  // What was printed must have reached its file: a command whose output
  // was lost has not done its work.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "zltdb: cannot write the output\n");
    // A usage or error status is kept as it is; only a success becomes exit 1.
    if (status == kExitOk) status = kExitError;
  }
  return status;
}
