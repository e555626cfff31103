// Desktop registration: the XDG folders, the Exec quoting, the autostart
// entry and the file type (MIME package and application entry), written in
// a temporary home.
#include "shell/logic/desktop_integration.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include "base/cp1251.h"
#include "engine/tests/test_util.h"
#include "shell/logic/program_folders.h"

namespace zlt::test {
namespace {

class DesktopIntegrationTest : public ::testing::Test {
 protected:
  // Each test gets a fresh temporary folder. HOME and both XDG variables point into it while the
  // fixture lives, and xdg_ is read after them because members initialise in declaration order.
  TempDir tmp_;
  const std::string home_ = tmp_.File("home");
  const std::string config_ = tmp_.File("config");
  const std::string data_ = tmp_.File("data");
  ScopedEnv home_env_{"HOME", home_.c_str()};
  ScopedEnv config_env_{"XDG_CONFIG_HOME", config_.c_str()};
  ScopedEnv data_env_{"XDG_DATA_HOME", data_.c_str()};
  const XdgFolders xdg_ = XdgFolders::FromEnvironment();
};

TEST_F(DesktopIntegrationTest, XdgFoldersFromTheEnvironment) {
  struct Case {
    const char *config, *data, *expected_config, *expected_data;
  } cases[] = {
      {"/x/conf", "/x/share", "/x/conf", "/x/share"},
      {"/x/conf/", "/x/share//", "/x/conf", "/x/share"},
      {nullptr, nullptr, "{home}/.config", "{home}/.local/share"},
      {"", "", "{home}/.config", "{home}/.local/share"},
      {"relative/conf", "/x/share", "{home}/.config", "/x/share"},  // only absolute paths count
  };
  // Replaces a leading {home} with the fixture's home folder, so expected defaults can be written
  // relative to it.
  auto expand = [&](std::string s) { return s.rfind("{home}", 0) == 0 ? home_ + s.substr(6) : s; };
  // Trailing slashes are stripped, a missing or empty value falls back to .config and .local/share
  // under home, and a relative value is ignored. The nullptr cases show as "(unset)" in messages.
  for (const Case& c : cases) {
    ScopedEnv config("XDG_CONFIG_HOME", c.config);
    ScopedEnv data("XDG_DATA_HOME", c.data);
    const XdgFolders xdg = XdgFolders::FromEnvironment();
    EXPECT_EQ(xdg.config_home, expand(c.expected_config)) << (c.config ? c.config : "(unset)");
    EXPECT_EQ(xdg.data_home, expand(c.expected_data)) << (c.data ? c.data : "(unset)");
  }
}

// The program is quoted only when it holds a reserved character such as space, quote, ';', '&',
// tab or newline. Inside quotes '"', '$', '`' and '\' get a backslash, which the value escaping
// doubles again, so '"' is written as \\" in the file. '%' is doubled whether quoted or not, so
// 100% alone stays unquoted as 100%%. Tab and newline are written as \t and \n, and an empty
// program becomes "".
TEST(DesktopExecTest, QuotesAndEscapesByTheDesktopEntryRules) {
  struct Case {
    const char *program, *args, *expected;
  } cases[] = {
      {"/usr/bin/zeltravia", "%f", "/usr/bin/zeltravia %f"},
      {"/usr/bin/zeltravia", "", "/usr/bin/zeltravia"},
      {"/opt/My Guide/zlt", "%f", R"("/opt/My Guide/zlt" %f)"},
      {"/opt/it's/zlt", "", R"("/opt/it's/zlt")"},
      {R"(/opt/a"b/zlt)", "", R"("/opt/a\\"b/zlt")"},
      {"/opt/a$b/zlt", "", R"("/opt/a\\$b/zlt")"},
      {"/opt/a`b/zlt", "", R"("/opt/a\\`b/zlt")"},
      {R"(/opt/a\b/zlt)", "", R"("/opt/a\\\\b/zlt")"},
      {"/opt/100%/zlt", "%f", "/opt/100%%/zlt %f"},
      {"/opt/100% sure/zlt", "", R"("/opt/100%% sure/zlt")"},
      {"/opt/a;b&c/zlt", "", R"("/opt/a;b&c/zlt")"},
      {"/opt/tab\there", "", R"("/opt/tab\there")"},
      {"/opt/line\nbreak", "", R"("/opt/line\nbreak")"},
      {"", "%f", R"("" %f)"},
  };
  for (const Case& c : cases) EXPECT_EQ(DesktopExec(c.program, c.args), c.expected) << c.program;
}

TEST_F(DesktopIntegrationTest, AutorunOnOff) {
  // The autostart entry's path under the config home.
  const std::string entry = config_ + "/autostart/zeltravia-vure.desktop";
  EXPECT_FALSE(IsAutorun(xdg_));

  ASSERT_TRUE(SetAutorun(xdg_, true, "/opt/My Guide/zeltravia"));
  EXPECT_TRUE(IsAutorun(xdg_));
  // The Exec line is quoted because the path holds a space.
  EXPECT_EQ(ReadFileBytes(entry),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Zeltavia VURE\n"
            "Exec=\"/opt/My Guide/zeltravia\"\n"
            "Terminal=false\n");
  // The autostart folder gets exactly one file.
  EXPECT_EQ(FolderEntries(config_ + "/autostart"), std::vector<std::string>{"zeltravia-vure.desktop"});

  // Switching on again overwrites the entry; this path needs no quotes.
  ASSERT_TRUE(SetAutorun(xdg_, true, "/usr/bin/zeltravia"));  // again: replaced
  EXPECT_NE(ReadFileBytes(entry).find("Exec=/usr/bin/zeltravia\n"), std::string::npos);

  ASSERT_TRUE(SetAutorun(xdg_, false, ""));
  EXPECT_FALSE(IsAutorun(xdg_));
  EXPECT_FALSE(FileExists(entry));
  EXPECT_TRUE(SetAutorun(xdg_, false, ""));  // nothing to remove
}

TEST_F(DesktopIntegrationTest, AutorunSwitchedOffByTheDesktopIsOff) {
  const std::string entry = config_ + "/autostart/zeltravia-vure.desktop";
  const std::string start = "[Desktop Entry]\nType=Application\nExec=zeltravia\n";
  struct Case {
    // Each case rewrites the entry as a base plus one added line. Keys count only inside the
    // [Desktop Entry] group, spaces around '=' are allowed, and comment lines are ignored.
    std::string added;
    bool on;
  } cases[] = {
      {"Hidden=true\n", false},
      {"Hidden = true\n", false},
      {"X-GNOME-Autostart-enabled=false\n", false},
      {"Hidden=false\nX-GNOME-Autostart-enabled=true\n", true},
      {"[Desktop Action x]\nHidden=true\n", true},  // not the entry's own key
      {"# Hidden=true\n", true},
  };
  ASSERT_TRUE(SetAutorun(xdg_, true, "zeltravia"));
  for (const Case& c : cases) {
    WriteFileBytes(entry, start + c.added);
    EXPECT_EQ(IsAutorun(xdg_), c.on) << c.added;
  }
  // Switching on rewrites the entry from scratch, which drops any key that had disabled it.
  ASSERT_TRUE(SetAutorun(xdg_, true, "zeltravia"));
  EXPECT_TRUE(IsAutorun(xdg_));
}

TEST_F(DesktopIntegrationTest, RegisterFileTypeWritesThePackageAndTheApplicationEntry) {
  const std::string name = Utf8ToCp1251("Телегид «Zeltravia» & <VURE>");
  // The extension is taken with or without its leading dot. Both give identical files, and the
  // second write replaces the first.
  for (const char* extension : {"zlt_l", ".zlt_l"}) {
    ASSERT_TRUE(RegisterFileType(xdg_, extension, name, "/opt/My Guide/zeltravia",
                                 "/opt/My Guide/zeltravia.png"))
        << extension;
    // The name is given in CP1251 and written as UTF-8. The XML comment escapes &, < and >, while
    // the desktop entry keeps them as they are.
    EXPECT_EQ(ReadFileBytes(data_ + "/mime/packages/zeltravia-vure.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
              "  <mime-type type=\"application/x-zeltravia-update\">\n"
              "    <comment>Телегид «Zeltravia» &amp; &lt;VURE&gt; file</comment>\n"
              "    <glob pattern=\"*.zlt_l\"/>\n"
              "  </mime-type>\n"
              "</mime-info>\n");
    EXPECT_EQ(ReadFileBytes(data_ + "/applications/zeltravia-vure.desktop"),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Телегид «Zeltravia» & <VURE>\n"
              "Exec=\"/opt/My Guide/zeltravia\" %f\n"
              "Icon=/opt/My Guide/zeltravia.png\n"
              "MimeType=application/x-zeltravia-update;\n"
              "Terminal=false\n");
  }
  EXPECT_EQ(FolderEntries(data_ + "/mime/packages"), std::vector<std::string>{"zeltravia-vure.xml"});

  // An empty icon path leaves out the Icon line.
  ASSERT_TRUE(RegisterFileType(xdg_, "zlt_l", "Zeltravia", "/usr/bin/zeltravia", ""));
  EXPECT_EQ(ReadFileBytes(data_ + "/applications/zeltravia-vure.desktop").find("Icon="),
            std::string::npos);
  // An extension that is empty once its dot is dropped is refused.
  EXPECT_FALSE(RegisterFileType(xdg_, "", "Zeltravia", "/usr/bin/zeltravia", ""));
  EXPECT_FALSE(RegisterFileType(xdg_, ".", "Zeltravia", "/usr/bin/zeltravia", ""));
}

TEST_F(DesktopIntegrationTest, AFileWhereAFolderShouldBeFailsQuietly) {
  struct Case {
    const char* what;
    std::string blocked;  // made a regular file
    bool autorun, file_type;
  } cases[] = {
      {"config home", config_, false, true},
      {"autostart", config_ + "/autostart", false, true},
      {"data home", data_, true, false},
      {"mime", data_ + "/mime", true, false},
      {"applications", data_ + "/applications", true, false},
  };
  // Each case uses its own temporary folder, so one blocked path cannot affect the next case.
  for (const Case& c : cases) {
    TempDir fresh;
    const XdgFolders xdg{fresh.File("config"), fresh.File("data")};
    // Rebases the path from tmp_ onto fresh: tmp_/config/autostart becomes fresh/config/autostart.
    std::string blocked = fresh.path() + c.blocked.substr(tmp_.path().size());
    // Parent folders are made first, so that only the last part of the path is a regular file.
    ASSERT_TRUE(MakeFolders(blocked.substr(0, blocked.rfind('/'))));
    WriteFileBytes(blocked, "not a folder");
    // A file in place of a folder on the config side makes only autorun fail, and on the data side
    // only the file type. Both failures are reported as false.
    EXPECT_EQ(SetAutorun(xdg, true, "/usr/bin/zeltravia"), c.autorun) << c.what;
    EXPECT_EQ(IsAutorun(xdg), c.autorun) << c.what;
    EXPECT_TRUE(SetAutorun(xdg, false, "")) << c.what;  // no entry can be there: off
    EXPECT_FALSE(IsAutorun(xdg)) << c.what;
    EXPECT_EQ(RegisterFileType(xdg, "zlt_l", "Zeltravia", "/usr/bin/zeltravia", ""), c.file_type)
        << c.what;
    // The failed writes leave the blocking file as it was.
    EXPECT_EQ(ReadFileBytes(blocked), "not a folder") << c.what;
  }
}

}  // namespace
}  // namespace zlt::test
