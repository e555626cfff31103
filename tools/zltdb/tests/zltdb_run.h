#pragma once
// Runs the zltdb built beside the tests (ZLT_TEST_BIN_DIR) and collects what
// it wrote and its exit status.

#include <string>
#include <vector>

namespace zlt::test {

struct ZltdbRun {
  int status = -1;  // the exit status; -1 when it did not exit normally
  std::string out, err;
};

// `args` go to zltdb as they are (UTF-8); stdin is empty.
ZltdbRun RunZltdb(const std::vector<std::string>& args);

}  // namespace zlt::test
