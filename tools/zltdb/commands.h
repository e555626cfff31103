#pragma once
// zltdb sub-commands. Each takes the arguments after its own name and
// returns the process exit status: 0 done; 1 a failure it reports, its
// message on stderr; 2 a usage error, with the usage text.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zlt {
class AppCore;
enum class DbAccess;
}

namespace zltdb {

using Args = std::vector<std::string>;

constexpr int kExitOk = 0;
constexpr int kExitError = 1;
constexpr int kExitUsage = 2;

// Prints the usage text to stderr and returns kExitUsage.
int Usage(const std::string& problem = {});

int CmdCodec(const Args& args);
int CmdNew(const Args& args);
int CmdDump(const Args& args);
int CmdSchema(const Args& args);
int CmdRoots(const Args& args);
int CmdCreate(const Args& args);
int CmdInfo(const Args& args);
int CmdChannels(const Args& args);
int CmdGroups(const Args& args);
int CmdWeeks(const Args& args);
int CmdAlarms(const Args& args);
int CmdCheck(const Args& args);
int CmdGen(const Args& args);
int CmdMkUpdate(const Args& args);
int CmdScan(const Args& args);
int CmdImport(const Args& args);
int CmdDownload(const Args& args);
int CmdMkServe(const Args& args);
int CmdUnpack(const Args& args);
int CmdXmltvConvert(const Args& args);
int CmdXmltvImport(const Args& args);
int CmdXmltvExport(const Args& args);
int CmdOql(const Args& args);
int CmdSql(const Args& args);
int CmdCompact(const Args& args);
int CmdDeleteWeeks(const Args& args);
int CmdBackup(const Args& args);
int CmdWeek(const Args& args);
int CmdNow(const Args& args);
int CmdSearch(const Args& args);
int CmdReminders(const Args& args);

// Every argument that begins with "--" is an option; a command takes only
// its own and refuses any other, never reading it as a file or a text.
bool IsOption(const std::string& arg);
// The usage error of `option`, which `command` does not take: "COMMAND does
// not take OPTION", then `usage_line`. Returns kExitUsage.
int ForeignOption(const std::string& command, const std::string& option, const std::string& usage_line);

// Takes "DB [--word W]" for `command`: the file and, when given, the word
// (from UTF-8). The exit code of a usage error (message printed), nullopt
// when well formed.
std::optional<int> ParseDbArgs(const std::string& command, const Args& args, std::string& file, std::string& word);

// The application core of this run (app/app_core.h), made by main before
// the command runs: each command opens its database through it.
zlt::AppCore& Core();

// Every command that opens a database takes its access word from --word W
// (UTF-8), else the guide's (tvdata/tv_settings.h); dump and the update
// commands read no names and take none. A wrong word does not fail an open:
// it turns the names into other bytes. So the opens below refuse a word
// that is wrong, with "the names do not decipher: wrong access word?": for
// the guide's database any word but the guide's (its open checks the
// stored signature exactly), for another program's a word under which its
// names do not read as names (app/names_check.h; a word close to the right
// one can pass there).
//
// The opens below return the exit code when the command ends there (the
// message printed): 1 when the kernel refuses the file or the word is
// wrong; nullopt when the database is open in Core(). What else the open
// raises passes through.

// The guide's database, or one of its schema in another word. When the open
// fails (error 81, the signature, or the guide's roots missing), the word is
// checked as a cause.
std::optional<int> OpenTvDb(const std::string& file, zlt::DbAccess access, const std::string& word);
// Any database of the engine; with `tv_first`, as the guide's when it opens
// as one (AppCore::OpenTvOrAny).
std::optional<int> OpenAnyDb(const std::string& file, zlt::DbAccess access, const std::string& word,
                             bool tv_first = false);
// Whether `word` is right for `file` by the rules above, for a command that
// opens the file on its own (compact, check): quiet read-only opens in
// Core(), closed again; their messages would only repeat what the command's
// open says. True when the file does not open: the command's own open
// reports that.
bool WordFits(const std::string& file, const std::string& word);
// Prints "zltdb: FILE: the names do not decipher: wrong access word?" and
// returns kExitError.
int WrongWord(const std::string& file);

// Takes "DB [--word W]" for `command` and opens DB read-only in Core() as
// above, as the guide's database when `tv`, else as any database: nothing
// is ever written. The exit code when the command ends there: usage (2) or
// as the opens above.
std::optional<int> OpenForReading(const std::string& command, const Args& args, bool tv, std::string& file);

// CP1251 text as UTF-8 for the terminal: stored data (names, programmes).
// The engine's messages and errors go through zlt::TerminalText
// (app/terminal_output.h), which keeps the file names in them as given.
std::string Out(const std::string& cp1251);

// Prints "zltdb: cannot open FILE[: WHY]" (WHY the kernel's reason, CP1251)
// and returns kExitError.
int CannotOpen(const std::string& file, const std::string& why = {});

// Parses "(x,y)", "x,y", decimal or 0x-hex OID text; false when malformed.
bool ParseOid(const std::string& text, uint32_t& oid);

}  // namespace zltdb
