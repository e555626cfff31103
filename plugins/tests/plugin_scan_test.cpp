// Which files the guide registers as plug-ins, and in which order.

#include "plugins/plugin_scan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "engine/tests/test_util.h"

namespace zlt {
namespace {

// The user folder comes first: its .plg files are sorted by byte order of name, so a leading dot
// and capitals come before lower case. The extension matches without case, hidden files count, and
// other names and a folder named *.plg are skipped.
TEST(PluginScanTest, PlgFilesByNameFolderByFolderTheFirstNameWins) {
  test::TempDir dir;
  const std::string user = dir.File("user");
  const std::string shipped = dir.File("shipped");
  ASSERT_EQ(::mkdir(user.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(shipped.c_str(), 0700), 0);
  for (const char* name : {"b.plg", "A.PLG", ".hidden.plg", "notes.txt", "plg", "c.plg.bak"})
    test::WriteFileBytes(user + "/" + name, "x");
  ASSERT_EQ(::mkdir((user + "/folder.plg").c_str(), 0700), 0);
  for (const char* name : {"b.plg", "a.plg", "z.plg"}) test::WriteFileBytes(shipped + "/" + name, "x");

  // The shipped b.plg is dropped as already found, while a.plg stays because A.PLG differs in
  // case. The user folder's trailing slash does not double, and a missing folder adds nothing.
  EXPECT_EQ(FindPluginFiles({user + "/", shipped, dir.File("missing")}),
            (std::vector<std::string>{user + "/.hidden.plg", user + "/A.PLG", user + "/b.plg", shipped + "/a.plg",
                                      shipped + "/z.plg"}));
  EXPECT_TRUE(FindPluginFiles({dir.File("missing")}).empty());
}

}  // namespace
}  // namespace zlt
