#pragma once
// zltdb sub-commands. Each takes the arguments after its own name and
// returns the process exit code: 0 ok, 1 error (message on stderr), 2 usage.

#include <string>
#include <vector>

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

// Parses "(x,y)", "x,y", decimal or 0x-hex OID text; false when malformed.
bool ParseOid(const std::string& text, uint32_t& oid);

}  // namespace zltdb
