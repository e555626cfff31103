// Autosave: one copy with its rotation, the checking programs' command
// lines and exit codes, the fatal path, the timer and the settings.
#include "engine/keeper.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "base/cp1251.h"
#include "engine/access_cipher.h"
#include "engine/d_database.h"
#include "engine/d_value.h"
#include "engine/engine_hook.h"
#include "engine/qdb_errors.h"
#include "engine/tests/db_test_util.h"
#include "engine/tests/test_util.h"

namespace zlt {
namespace {

using test::ErrorMessage;

// Keeps every engine callback as text so a test can compare the whole sequence afterwards. Each
// method takes the mutex because the keeper can call in while it runs after Start, while the test
// thread reads the vectors.
class RecordingHook : public EngineHook {
 public:
  void ShowMessage(const std::string& caption, const std::string& text, EngineMessageKind) override {
    std::lock_guard<std::mutex> lock(mu);
    messages.push_back(caption + ": " + text);
  }
  void BeginBusy(const std::string& caption) override {
    std::lock_guard<std::mutex> lock(mu);
    // Busy captions and close texts come in Windows-1251 and are turned into UTF-8, so they can be
    // compared with the UTF-8 literals in the tests; message texts are kept as given.
    busy.push_back(Cp1251ToUtf8(caption));
  }
  void EndBusy() override {
    std::lock_guard<std::mutex> lock(mu);
    // The "end" marker shows that a BeginBusy was paired with its EndBusy, and in which order.
    busy.push_back("end");
  }
  void RequestApplicationClose(const std::string& caption, const std::string& text) override {
    std::lock_guard<std::mutex> lock(mu);
    closes.push_back(Cp1251ToUtf8(caption) + " / " + Cp1251ToUtf8(text));
  }
  std::mutex mu;
  std::vector<std::string> messages, busy, closes;
};

class KeeperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hook is installed before the database is opened and removed only after it is closed, so
    // nothing either step reports is missed.
    SetEngineHook(&hook_);
    tools_ = dir_.File("bin");
    ::mkdir(tools_.c_str(), 0755);
    file_ = dir_.File("base.qdb");
    // The file is created and then opened with the same access word; both must succeed before any
    // test runs.
    ASSERT_TRUE(d_Database::CreateDatabaseFile(file_, 9, 1, kWord));
    ASSERT_TRUE(db_.OpenFile(file_, kWord));
  }
  void TearDown() override {
    db_.CloseFile(false);
    SetEngineHook(nullptr);
  }
  // A checking program: records its arguments, one per line, keeps what it
  // was given to check as <tool>.copy, and exits with `code`.
  void MakeTool(const char* name, int code) {
    const std::string path = tools_ + "/" + name;
    // The script writes each argument on its own line into <tool>.args. It copies its second
    // argument, the file given after "/B", to <tool>.copy. With the arguments "/B", copy, "/K",
    // hex, $2 is the copy's path.
    std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"" << path << ".args\"\n"
                        << "cp \"$2\" \"" << path << ".copy\"\nexit " << code << "\n";
    ::chmod(path.c_str(), 0755);
  }
  // Returns no lines when the tool never ran, because the .args file is then missing.
  std::vector<std::string> ArgsOf(const char* name) {
    std::ifstream in(tools_ + "/" + name + ".args");
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  Oid AddText(const std::string& text) { return test::NewString(db_, text); }
  TqdbKeeper::Options Options() {
    TqdbKeeper::Options o;
    o.program_folder = tools_;
    // A 2 ms tick makes periods counted in ticks short: one minute is 60 ticks, which is 120 ms
    // here.
    o.tick = std::chrono::milliseconds(2);
    return o;
  }

  // The database's access word; the checking tools get it in enciphered form.
  static constexpr char kWord[] = "abcdefghi";
  RecordingHook hook_;
  test::TempDir dir_;
  std::string tools_, file_;
  d_Database db_;
};

// The existing copies move up one number (1 to 2, 2 to 3) before the new copy becomes base.1.
// base.4 lies beyond the kept count and must keep its old bytes.
TEST_F(KeeperTest, CopyRotatesTheNumberedCopies) {
  test::WriteFileBytes(dir_.File("base.1"), "old one");
  test::WriteFileBytes(dir_.File("base.2"), "old two");
  test::WriteFileBytes(dir_.File("base.4"), "beyond the count");
  const Oid text = AddText("not saved yet");
  TqdbKeeper k(db_, Options());
  ASSERT_TRUE(k.CopyNow());
  EXPECT_EQ(test::ReadFileBytes(dir_.File("base.2")), "old one");
  EXPECT_EQ(test::ReadFileBytes(dir_.File("base.3")), "old two");
  EXPECT_EQ(test::ReadFileBytes(dir_.File("base.4")), "beyond the count");
  // No scratch copy is left.
  EXPECT_EQ(test::FolderEntries(dir_.path()),
            (std::vector<std::string>{"base.1", "base.2", "base.3", "base.4", "base.qdb", "base.qdb.und", "bin/"}));
  // The caption is the Windows-1251 text converted by the hook.
  EXPECT_EQ(hook_.busy, (std::vector<std::string>{"Автосохранение БД", "end"}));
  // Copy 1 is the database as it stands, unsaved changes included, and the
  // database itself was not saved.
  d_Database copy;
  ASSERT_TRUE(copy.OpenFile(dir_.File("base.1"), kWord));
  EXPECT_EQ(test::StringAt(copy, text), "not saved yet");
  copy.CloseFile(false);
  // Copying must not save: the database still counts as modified.
  EXPECT_TRUE(db_.IsModified());
}

TEST_F(KeeperTest, CheckersGetTheCopyAndTheEncipheredWord) {
  MakeTool(kCheckTool, 0);
  MakeTool(kAppChecker, 0);
  TqdbKeeper::Options o = Options();
  o.use_check_tool = o.use_app_checker = true;
  const Oid text = AddText("to be checked");
  TqdbKeeper k(db_, o);
  ASSERT_TRUE(k.CopyNow());
  std::string hex;
  // The expected key is the access word enciphered with the check tool's key, each byte written as
  // two uppercase hex digits.
  for (unsigned char c : PrintableEncipher(kWord, CheckToolKey())) {
    char b[3];
    std::snprintf(b, sizeof b, "%02X", c);
    hex += b;
  }
  // Both get the same scratch copy beside the database, named after it.
  const std::vector<std::string> args = ArgsOf(kCheckTool);
  // The check tool gets six arguments; the application checker gets only the first four.
  ASSERT_EQ(args.size(), 6u);
  const std::string copy = args[1];
  // rfind with position 0 tests for a prefix: the scratch copy lies in the database's folder under
  // a name starting "base.autosave-".
  EXPECT_EQ(copy.rfind(dir_.File("base.autosave-"), 0), 0u) << copy;
  EXPECT_EQ(args, (std::vector<std::string>{"/B", copy, "/K", hex, "/SQDBS", "/H"}));
  EXPECT_EQ(ArgsOf(kAppChecker), (std::vector<std::string>{"/B", copy, "/K", hex}));
  // It was the database as it stood, and it became copy 1.
  for (const char* tool : {kCheckTool, kAppChecker}) {
    d_Database checked;
    ASSERT_TRUE(checked.OpenFile(tools_ + "/" + tool + ".copy", kWord)) << tool;
    EXPECT_EQ(test::StringAt(checked, text), "to be checked");
    checked.CloseFile(false);
  }
  // The scratch copy is gone, and base.1 holds the same bytes the tool was given to check.
  EXPECT_FALSE(test::FileExists(copy));
  EXPECT_EQ(test::ReadFileBytes(dir_.File("base.1")), test::ReadFileBytes(tools_ + "/" + kCheckTool + ".copy"));
}

// The copy is taken under a name no other file has: files beside the
// database, whatever their names, are left alone.
TEST_F(KeeperTest, CopyLeavesOtherFilesAlone) {
  test::WriteFileBytes(dir_.File("tmp.qdb"), "a file of the user's");
  test::WriteFileBytes(dir_.File("tmp.und"), "another one");
  std::vector<std::string> expected = test::FolderEntries(dir_.path());
  const Oid text = AddText("copied");
  TqdbKeeper k(db_, Options());
  ASSERT_TRUE(k.CopyNow());
  EXPECT_EQ(test::ReadFileBytes(dir_.File("tmp.qdb")), "a file of the user's");
  EXPECT_EQ(test::ReadFileBytes(dir_.File("tmp.und")), "another one");
  expected.push_back("base.1");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(test::FolderEntries(dir_.path()), expected);
  d_Database copy;
  ASSERT_TRUE(copy.OpenFile(dir_.File("base.1"), kWord));
  EXPECT_EQ(test::StringAt(copy, text), "copied");
  copy.CloseFile(false);
}

// A checker exiting with 1 must stop the keeper, set that checker's failure flag and ask for the
// application to close with the matching caption.
TEST_F(KeeperTest, ACheckerFindingAnErrorEndsTheApplication) {
  struct Case {
    const char* tool;
    bool check_tool;
    const char* close;
  };
  for (const Case& c : {Case{kCheckTool, true, "Системный контроль обнаружил ошибку в БД / Приложение завершается"},
                        Case{kAppChecker, false, "Прикладной контроль обнаружил ошибку в БД / Приложение завершается"}}) {
    SCOPED_TRACE(c.tool);
    hook_.closes.clear();
    MakeTool(c.tool, 1);
    TqdbKeeper::Options o = Options();
    o.use_check_tool = c.check_tool;
    o.use_app_checker = !c.check_tool;
    TqdbKeeper k(db_, o);
    k.Start();
    k.RequestCopy();
    // Waits at most 2000 × 5 ms = 10 s for the keeper's thread to stop.
    for (int i = 0; i < 2000 && k.running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(k.running());
    EXPECT_EQ(c.check_tool ? k.check_tool_failed() : k.app_checker_failed(), true);
    EXPECT_EQ(hook_.closes, std::vector<std::string>{c.close});
    // A failed copy is not kept, nor left under its scratch name.
    EXPECT_EQ(test::FolderEntries(dir_.path()), (std::vector<std::string>{"base.qdb", "base.qdb.und", "bin/"}));
    ::unlink((tools_ + "/" + c.tool).c_str());
  }
}

TEST_F(KeeperTest, AToolThatCannotStartIsShownAndIgnored) {
  const std::string tool = tools_ + "/" + kCheckTool;
  // The tool's file exists but is not executable. CopyNow still succeeds, and exactly one error
  // message names the command line, with the tool's path followed by " /B ".
  test::WriteFileBytes(tool, "not executable");
  TqdbKeeper::Options o = Options();
  o.use_check_tool = true;
  TqdbKeeper k(db_, o);
  EXPECT_TRUE(k.CopyNow());
  ASSERT_EQ(hook_.messages.size(), 1u);
  EXPECT_EQ(hook_.messages[0].rfind("Error: ", 0), 0u);
  EXPECT_NE(hook_.messages[0].find(tool + " /B "), std::string::npos);
}

TEST_F(KeeperTest, TheTimerCopiesOnlyAModifiedDatabase) {
  db_.Save();
  TqdbKeeper::Options o = Options();
  o.period_minutes = 1;  // 60 ticks of 2 ms
  TqdbKeeper k(db_, o);
  // The database was saved above, so the keeper starts from an unmodified state.
  k.Start();
  // Waits until the keeper has made `n` copies (false after 10 s).
  auto wait_for_copies = [&](int n) {
    for (int i = 0; i < 2000 && k.copies_made() < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return k.copies_made() >= n;
  };
  // Three periods and more: time enough for a copy of an unchanged database.
  const auto idle = std::chrono::milliseconds(400);
  // 400 ms is more than three 120 ms periods.
  std::this_thread::sleep_for(idle);
  EXPECT_EQ(k.copies_made(), 0);
  AddText("a change");
  ASSERT_TRUE(wait_for_copies(1));
  // The copy took the change: the unchanged database is not copied again.
  std::this_thread::sleep_for(idle);
  EXPECT_EQ(k.copies_made(), 1);
  // The copy clears ModifiedState. IsModified, checked in the rotation test, stays true after a
  // copy; the next period's skip matches ModifiedState.
  EXPECT_FALSE(db_.ModifiedState());
  // A further change is copied at the next period, and only once.
  AddText("another change");
  EXPECT_TRUE(db_.ModifiedState());
  ASSERT_TRUE(wait_for_copies(2));
  std::this_thread::sleep_for(idle);
  EXPECT_EQ(k.copies_made(), 2);
  k.RequestTerminate();
  // Allows up to 2 s for the keeper to stop after RequestTerminate.
  for (int i = 0; i < 400 && k.running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(k.running());
}

TEST_F(KeeperTest, SettingsNeedTheToolsAndOffStopsTheKeeper) {
  TqdbAutosave a(db_);
  a.SetProgramFolder(tools_);
  // Turning a tool on with no program for it in the folder throws a settings error, and the
  // setting stays off.
  EXPECT_EQ(ErrorMessage([&] { a.SetUseCheckTool(true); }), "Settings error: check.exe not found");
  EXPECT_EQ(ErrorMessage([&] { a.SetUseAppChecker(true); }), "Settings error: app_ckr.exe not found");
  EXPECT_FALSE(a.use_check_tool());
  MakeTool(kCheckTool, 0);
  a.SetUseCheckTool(true);
  EXPECT_TRUE(a.use_check_tool());
  a.SetUseCheckTool(false);
  // The defaults are a 60-minute period and three copies.
  EXPECT_EQ(a.period_minutes(), 60);
  EXPECT_EQ(a.copies(), 3);
  a.SetOn(true);
  ASSERT_NE(a.keeper(), nullptr);
  EXPECT_TRUE(a.keeper()->running());
  const auto t0 = std::chrono::steady_clock::now();
  a.SetOn(false);
  EXPECT_EQ(a.keeper(), nullptr);
  // SetOn(false) must destroy the keeper well within the default 60-minute period, so stopping
  // does not wait for a period to end.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
}

TEST_F(KeeperTest, ClosingTheDatabaseSwitchesAutosaveOff) {
  db_.Autosave().SetProgramFolder(tools_);
  db_.Autosave().SetTick(std::chrono::milliseconds(2));
  db_.Autosave().SetOn(true);
  ASSERT_TRUE(db_.Autosave().on());
  db_.CloseFile(false);
  // CloseFile switches autosave off as part of closing.
  EXPECT_FALSE(db_.Autosave().on());
}

}  // namespace
}  // namespace zlt
