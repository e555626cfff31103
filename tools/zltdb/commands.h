#pragma once
// zltdb sub-commands. Each takes the arguments after its own name and
// returns the process exit code: 0 ok, 1 error (message on stderr), 2 usage.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zlt {
class AppCore;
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
int CmdUnpack(const Args& args);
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

// Takes "DB [--word W]" for `command` (W in UTF-8, `default_word` when
// absent) and opens DB read-only in Core(), as the guide's database when
// `tv`, else as any database: nothing is ever written. Returns the exit code
// of a usage error (nothing opened), else nullopt. A refused open leaves
// Core() closed; what the open raises passes through.
std::optional<int> OpenForReading(const std::string& command, const Args& args, bool tv, std::string& file,
                                  const std::string& default_word = {});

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
