/*
 * Runs the built zltdb through the shell with each argument single-quoted, stdin empty, and stdout
 * and stderr redirected into files in a temporary directory that are read back after the run.
 */
#include "tools/zltdb/tests/zltdb_run.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/tests/test_util.h"

namespace zlt::test {

namespace {

std::string Quoted(const std::string& arg) {
  std::string q = "'";
  // Each embedded quote becomes '\'' (close, escaped quote, reopen), so any argument reaches zltdb
  // as one literal word.
  for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// An empty string when the file cannot be opened.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

ZltdbRun RunZltdb(const std::vector<std::string>& args) {
  // Throws before running anything when the variable is unset.
  const char* bin = std::getenv("ZLT_TEST_BIN_DIR");
  if (!bin) throw std::runtime_error("ZLT_TEST_BIN_DIR is not set");
  TempDir dir;
  std::string command = Quoted(std::string(bin) + "/zltdb");
  for (const std::string& a : args) command += " " + Quoted(a);
  command += " < /dev/null > " + Quoted(dir.File("out")) + " 2> " + Quoted(dir.File("err"));
  const int raw = std::system(command.c_str());
  ZltdbRun run;
  // -1 from system or an abnormal end, such as a signal, leaves the status at its default of -1.
  if (raw != -1 && WIFEXITED(raw)) run.status = WEXITSTATUS(raw);
  run.out = ReadWhole(dir.File("out"));
  run.err = ReadWhole(dir.File("err"));
  return run;
}

}  // namespace zlt::test
