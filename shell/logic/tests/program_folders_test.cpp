// Program folders: where shipped files are read and the user's files are
// written, the search path over them, and the path helpers.
#include "shell/logic/program_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "engine/tests/test_util.h"
#include "shell/logic/desktop_integration.h"

namespace zlt::test {
namespace {

// This is false when stat fails, so a missing path is simply not a folder.
bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type,
// so a folder made with 0700 compares equal to 0700. A failed stat gives -1.
int Mode(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Each test gets a temporary tree. The XDG config and data homes point into it but are not
// created, so a test can tell whether resolving created them. The file "plain" makes every path
// below it impossible to create.
class ProgramFoldersTest : public ::testing::Test {
 protected:
  ProgramFoldersTest() {
    xdg_.config_home = tmp_.File("config");
    xdg_.data_home = tmp_.File("data");
    WriteFileBytes(tmp_.File("plain"), "x");
  }
  // The test fails if the folder cannot be made. The returned path has no trailing slash.
  std::string Folder(const std::string& name) {
    EXPECT_TRUE(MakeFolders(tmp_.File(name)));
    return tmp_.File(name);
  }
  // A folder no one can create files in, root included: it lies under a
  // regular file.
  std::string Unwritable() { return tmp_.File("plain/bin"); }

  TempDir tmp_;
  XdgFolders xdg_;
};

// Exactly one slash separates folder and name, however many either side brings, as in
// "/usr/share//" + "/help". An empty folder returns the name unchanged, and an empty name returns
// the folder exactly as given.
TEST(JoinPathTest, ExactlyOneSlash) {
  struct Case {
    const char *folder, *name, *expected;
  } cases[] = {
      {"/usr/share", "help", "/usr/share/help"},
      {"/usr/share/", "help", "/usr/share/help"},
      {"/usr/share//", "help", "/usr/share/help"},
      {"/usr/share", "/help", "/usr/share/help"},
      {"/usr/share/", "/help", "/usr/share/help"},
      {"/", "etc", "/etc"},
      {"rel", "a/b.txt", "rel/a/b.txt"},
      {"/opt/z/", "", "/opt/z/"},
      {"", "tvbase.zlt", "tvbase.zlt"},
      {"", "/tvbase.zlt", "/tvbase.zlt"},
  };
  // The message prints both inputs, so a failing row can be identified inside the loop.
  for (const Case& c : cases)
    EXPECT_EQ(JoinPath(c.folder, c.name), c.expected) << "'" << c.folder << "' + '" << c.name << "'";
}

// Every missing level is created, and each one must have mode 0700 exactly. Asking again for an
// existing folder, even with a trailing slash, succeeds. A regular file, or any path below one,
// fails.
TEST_F(ProgramFoldersTest, MakeFoldersMakesEveryMissingLevelForThisUserOnly) {
  const std::string deep = tmp_.File("a/b/c");
  EXPECT_TRUE(MakeFolders(deep));
  for (const std::string& f : {tmp_.File("a"), tmp_.File("a/b"), deep}) {
    EXPECT_TRUE(IsFolder(f)) << f;
    EXPECT_EQ(Mode(f), 0700) << f;
  }
  EXPECT_TRUE(MakeFolders(deep + "/"));  // there already
  EXPECT_FALSE(MakeFolders(tmp_.File("plain")));
  EXPECT_FALSE(MakeFolders(tmp_.File("plain/sub/deeper")));
}

// The probe must leave the folder empty afterwards. A missing path, a regular file and a path
// under a file all count as not writable.
TEST_F(ProgramFoldersTest, FolderWritableProbesAndLeavesNothing) {
  const std::string ok = Folder("ok");
  EXPECT_TRUE(FolderWritable(ok));
  EXPECT_TRUE(FolderWritable(ok + "/"));
  EXPECT_EQ(FolderEntries(ok), std::vector<std::string>{});
  EXPECT_FALSE(FolderWritable(tmp_.File("missing")));
  EXPECT_FALSE(FolderWritable(tmp_.File("plain")));
  EXPECT_FALSE(FolderWritable(Unwritable()));
  if (::geteuid() != 0) {  // root writes into a folder of mode 0555 all the same
    const std::string locked = Folder("locked");
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
    EXPECT_FALSE(FolderWritable(locked));
    ::chmod(locked.c_str(), 0755);
  }
}

// The program path comes back with a trailing slash and also serves as the data folder. There is
// no shared folder, the XDG data home is never created, and the search path has only the program
// folder.
TEST_F(ProgramFoldersTest, AWritableProgramFolderKeepsEverythingTogether) {
  const std::string program = Folder("portable");
  const ProgramFolders f = ResolveProgramFolders(program, std::nullopt, xdg_);
  EXPECT_EQ(f.program, program + "/");
  EXPECT_EQ(f.data, f.program);
  EXPECT_EQ(f.shared, "");
  EXPECT_FALSE(IsFolder(xdg_.data_home));
  EXPECT_EQ(f.SearchPath("Skins"), std::vector<std::string>{program + "/Skins/"});
}

// When the program folder cannot be written, user files go to "zeltravia-vure/" under the XDG data
// home, which the resolver creates.
TEST_F(ProgramFoldersTest, AnInstalledGuideKeepsTheUsersFilesInTheXdgDataFolder) {
  const ProgramFolders f = ResolveProgramFolders(Unwritable() + "/", std::nullopt, xdg_);
  EXPECT_EQ(f.program, Unwritable() + "/");
  EXPECT_EQ(f.data, xdg_.data_home + "/zeltravia-vure/");
  EXPECT_TRUE(IsFolder(f.data));
}

// The chosen folder wins whether or not the program folder is writable. Its missing parents are
// made, it gets a trailing slash, and the XDG home stays uncreated. On the second pass the folder
// already exists.
TEST_F(ProgramFoldersTest, FolderOptionWinsAndIsMadeWhenMissing) {
  for (const std::string& program : {Folder("portable"), Unwritable()}) {
    const std::string chosen = tmp_.File("chosen/by/user");
    const ProgramFolders f = ResolveProgramFolders(program, chosen, xdg_);
    EXPECT_EQ(f.data, chosen + "/") << program;
    EXPECT_TRUE(IsFolder(chosen)) << program;
    EXPECT_FALSE(IsFolder(xdg_.data_home)) << program;
  }
}

// A shared folder is set only when the program folder is named "bin" and share/zeltravia-vure
// exists beside it. A trailing slash on "bin" changes nothing, while the same layout under
// "opt/guide" gives none.
TEST_F(ProgramFoldersTest, SharedFolderOnlyForABinFolderWithItsShareBeside) {
  const std::string bin = Folder("usr/bin");
  EXPECT_EQ(ResolveProgramFolders(bin, std::nullopt, xdg_).shared, "");  // no share folder yet
  const std::string share = Folder("usr/share/zeltravia-vure");
  EXPECT_EQ(ResolveProgramFolders(bin, std::nullopt, xdg_).shared, share + "/");
  EXPECT_EQ(ResolveProgramFolders(bin + "/", std::nullopt, xdg_).shared, share + "/");
  // The same layout under a folder not named "bin".
  Folder("opt/guide");
  Folder("opt/share/zeltravia-vure");
  EXPECT_EQ(ResolveProgramFolders(tmp_.File("opt/guide"), std::nullopt, xdg_).shared, "");
}

// The order is data, program, then shared, each joined with the subfolder and ending in one slash,
// so "help/" is not doubled. An empty shared folder is left out. A data folder equal to the
// program folder appears once, even when written without the slash.
TEST_F(ProgramFoldersTest, SearchPathUsersFirstWithoutDuplicates) {
  ProgramFolders f;
  f.program = "/usr/bin/";
  f.data = "/home/u/.local/share/zeltravia-vure/";
  f.shared = "/usr/share/zeltravia-vure/";
  EXPECT_EQ(f.SearchPath("Skins"),
            (std::vector<std::string>{"/home/u/.local/share/zeltravia-vure/Skins/", "/usr/bin/Skins/",
                                      "/usr/share/zeltravia-vure/Skins/"}));
  EXPECT_EQ(f.SearchPath("help/"),
            (std::vector<std::string>{"/home/u/.local/share/zeltravia-vure/help/", "/usr/bin/help/",
                                      "/usr/share/zeltravia-vure/help/"}));
  f.data = f.program;
  f.shared.clear();
  EXPECT_EQ(f.SearchPath("Language"), std::vector<std::string>{"/usr/bin/Language/"});
  f.data = "/usr/bin";  // the same folder written without the slash
  EXPECT_EQ(f.SearchPath("Language"), std::vector<std::string>{"/usr/bin/Language/"});
}

// Find returns the first search-path folder holding a regular file of that name. A file missing
// everywhere, or a subfolder that does not exist, gives "".
TEST_F(ProgramFoldersTest, FindTakesTheFirstExistingFile) {
  ProgramFolders f;
  f.data = Folder("data") + "/";
  f.program = Folder("prefix/bin") + "/";
  f.shared = Folder("prefix/share/zeltravia-vure") + "/";
  // Because data's Blue.skn is a folder, Find skips it and takes the program folder's file, even
  // though data comes first in the search order.
  Folder("data/Skins/Blue.skn");  // a folder of that name is no file
  Folder("prefix/bin/Skins");
  Folder("prefix/share/zeltravia-vure/Skins");
  WriteFileBytes(f.program + "Skins/Blue.skn", "program");
  WriteFileBytes(f.shared + "Skins/Blue.skn", "shared");
  WriteFileBytes(f.shared + "Skins/Grey.skn", "shared");
  WriteFileBytes(f.data + "Skins/Red.skn", "user");
  WriteFileBytes(f.program + "Skins/Red.skn", "program");

  EXPECT_EQ(f.Find("Skins", "Red.skn"), f.data + "Skins/Red.skn");
  EXPECT_EQ(f.Find("Skins", "Blue.skn"), f.program + "Skins/Blue.skn");
  EXPECT_EQ(f.Find("Skins", "Grey.skn"), f.shared + "Skins/Grey.skn");
  EXPECT_EQ(f.Find("Skins", "Pink.skn"), "");
  EXPECT_EQ(f.Find("Language", "Red.skn"), "");
}

}  // namespace
}  // namespace zlt::test
