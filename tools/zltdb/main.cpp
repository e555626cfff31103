// zltdb: the command-line tool for the guide's database and update files.
#include <cstdio>
#include <exception>
#include <string>

#include "tools/zltdb/commands.h"

namespace zltdb {

int Usage(const std::string& problem) {
  if (!problem.empty()) std::fprintf(stderr, "zltdb: %s\n", problem.c_str());
  std::fputs(
      "usage:\n"
      "  zltdb codec shrink-encode           stdin -> raw Shrink code stream on stdout\n"
      "  zltdb codec shrink-decode --size N  raw Shrink code stream on stdin -> N bytes on stdout\n"
      "  zltdb codec crc32                   CRC-32 of stdin as 8 hex digits\n"
      "  zltdb new FILE [--pages N] [--word W] [--version V]\n"
      "                                      write an empty database file\n"
      "  zltdb dump FILE [OID]               header fields and page count; with an OID\n"
      "                                      ((x,y), x,y or a number) that element's type,\n"
      "                                      class and payload in hex\n"
      "  zltdb schema DB [--word W]          the project: classes, attributes (code, offset,\n"
      "                                      width), record sizes, stored roots\n"
      "  zltdb roots DB [--word W]           root names with their OIDs and element types\n",
      stderr);
  return kExitUsage;
}

}  // namespace zltdb

int main(int argc, char** argv) {
  using namespace zltdb;
  if (argc < 2) return Usage();
  std::string cmd = argv[1];
  Args args(argv + 2, argv + argc);
  try {
    if (cmd == "codec") return CmdCodec(args);
    if (cmd == "new") return CmdNew(args);
    if (cmd == "dump") return CmdDump(args);
    if (cmd == "schema") return CmdSchema(args);
    if (cmd == "roots") return CmdRoots(args);
    if (cmd == "-h" || cmd == "--help" || cmd == "help") {
      Usage();
      return kExitOk;
    }
    return Usage("unknown command '" + cmd + "'");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zltdb: %s\n", e.what());
    return kExitError;
  }
}
