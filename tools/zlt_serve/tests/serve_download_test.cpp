// zlt-serve as a process on a free port, with the client and `zltdb
// download` against it: a whole download and import, a second one that
// finds nothing new, each fail mode's message and exit status, a wrong
// password, file names that try to leave the folder, and a log without
// the password's digest.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <utility>
#include <string>
#include <thread>
#include <vector>

#include "base/cp1251.h"
#include "engine/tests/test_util.h"
#include "tools/zlt_serve/served_folder.h"
#include "tvdata/tv_base.h"
#include "tvdata/tv_settings.h"
#include "updates/client/channel_choice.h"
#include "updates/client/http_client.h"
#include "updates/client/server_download.h"
#include "updates/client/server_protocol.h"

// posix_spawn is handed the test's own environment, so ZLT_TEST_BIN_DIR and the rest reach the
// child programs.
extern char** environ;

namespace zlt {
namespace {

using namespace std::chrono_literals;

// Turns UTF-8 literals into CP1251 for passwords and server messages. Program output in Finished
// stays UTF-8.
std::string W(const char* utf8) { return Utf8ToCp1251(utf8); }

std::string Bin(const char* name) {
  // Programs come from ZLT_TEST_BIN_DIR, or from the current directory when it is unset.
  const char* dir = std::getenv("ZLT_TEST_BIN_DIR");
  return std::string(dir ? dir : ".") + "/" + name;
}

// Starts `argv` with stdout and stderr into files; returns its pid.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& out, const std::string& err) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Both outputs go to files that each run truncates and that only the owner can read or write.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> args;
  // posix_spawn takes non-const char pointers. The strings stay alive in argv until the call
  // returns.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn does not search PATH, so argv[0] must be a path such as the one Bin gives.
  const int rc = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // Returns -1 when the spawn failed. RunProgram then skips waiting and reports status -1.
  return rc == 0 ? pid : -1;
}

struct Finished {
  // Stays -1 unless the program exited normally, so a killed or signalled run never matches an
  // expected exit status.
  int status = -1;
  std::string out, err;  // UTF-8
};

// Runs a program to its end; one still running after a minute is killed
// (status -1).
Finished RunProgram(const std::vector<std::string>& argv, const test::TempDir& dir) {
  const std::string out = dir.File("run.out"), err = dir.File("run.err");
  const pid_t pid = Spawn(argv, out, err);
  Finished f;
  int status = 0;
  pid_t ended = 0;
  // Polls every 10 ms for up to 6000 rounds, about one minute, before giving up.
  for (int waited = 0; pid > 0 && ended == 0 && waited < 6000; ++waited) {
    ended = waitpid(pid, &status, WNOHANG);
    if (ended == 0) std::this_thread::sleep_for(10ms);
  }
  if (pid > 0 && ended == 0) {
    // The killed child is still reaped, so it does not linger as a zombie.
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  } else if (ended == pid && WIFEXITED(status)) {
    f.status = WEXITSTATUS(status);
  }
  // The files are read only after the process has ended, so they hold all of its output.
  f.out = test::ReadFileBytes(out);
  f.err = test::ReadFileBytes(err);
  return f;
}

// zlt-serve on a free port of the loopback until the end of the scope.
class ServeProcess {
 public:
  ServeProcess(const test::TempDir& dir, const std::string& served, const std::string& accounts,
               const std::string& fail = {}) {
    // The fail mode is part of each file name, so servers started one after another in a test keep
    // separate files. With no mode, the log is "serve-.log".
    log_ = dir.File("serve-" + fail + ".log");
    const std::string out = dir.File("serve-" + fail + ".out");
    // Port 0 lets the system pick a free port, which the server prints on stdout.
    std::vector<std::string> argv{Bin("zlt-serve"), served, "--accounts", accounts, "--port", "0", "--log", log_};
    if (!fail.empty()) argv.insert(argv.end(), {"--fail", fail});
    // Then stdout is polled every 10 ms for up to 1000 rounds. If the listening line never
    // appears, port_ stays 0, which each test asserts against.
    pid_ = Spawn(argv, out, dir.File("serve-" + fail + ".err"));
    // "zlt-serve: listening on http://127.0.0.1:PORT/ ..."
    for (int i = 0; i < 1000 && port_ == 0 && pid_ > 0; ++i) {
      const std::string text = test::ReadFileBytes(out);
      const size_t at = text.find("127.0.0.1:");
      const size_t end = at == std::string::npos ? at : text.find('/', at);
      if (end != std::string::npos) port_ = std::atoi(text.substr(at + 10, end - at - 10).c_str());
      else std::this_thread::sleep_for(10ms);
    }
  }
  ~ServeProcess() {
    if (pid_ > 0) {
      // SIGTERM ends the server, and waitpid reaps it before the scope closes, so the next case's
      // server starts after this one is gone.
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }
  int port() const { return port_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  std::string log() const { return test::ReadFileBytes(log_); }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::string log_;
};

class ServeDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    served_ = dir_.File("served");
    accounts_ = dir_.File("accounts");
    password_file_ = dir_.File("password");
    db_ = dir_.File("tvbase.zlt");
    // Two weeks of four channels give the eight offers that the tests count.
    ASSERT_EQ(Run({Bin("zltdb"), "mkserve", served_, "--week", "14.12.2026", "--weeks", "2", "--channels", "4"}).status, 0);
    // The same file feeds adduser and download, so both sides use the same password.
    test::WriteFileBytes(password_file_, "секрет\n");
    ASSERT_EQ(Run({Bin("zlt-serve"), "adduser", accounts_, "ivan", "--password-file", password_file_}).status, 0);
    ASSERT_EQ(Run({Bin("zltdb"), "create", db_}).status, 0);
  }
  Finished Run(const std::vector<std::string>& argv) { return RunProgram(argv, dir_); }
  Finished Download(const ServeProcess& server) {
    // --now pins the client's clock to a day inside the first served week, so the outcome does not
    // depend on the real date.
    return Run({Bin("zltdb"), "download", db_, "--server", server.base(), "--login", "ivan", "--password-file",
                password_file_, "--now", "16.12.2026 12:00"});
  }
  LoadedSet Loaded() {
    TTVBase db;
    // The database is opened and closed on each call, so every check sees what the last download
    // wrote.
    EXPECT_TRUE(db.OpenFile(db_, std::string(kTvAccessWord)));
    LoadedSet loaded = LoadedChannels(db);
    db.CloseFile(false);
    return loaded;
  }
  // "name=yyyy-mm-dd" of every offer the folder makes.
  std::set<std::string> Offered() const {
    std::set<std::string> offered;
    const serve::ServedFolder folder = serve::ServedFolder::Load(served_);
    for (const std::string& offer : folder.offers())
      offered.insert(offer.substr(0, offer.find('=') + 11));
    return offered;
  }
  // Whether `text` holds the digest of the password, in either letter case.
  static bool HoldsDigest(const std::string& text, const std::string& password_utf8) {
    // The digest is taken of the password's CP1251 form.
    const std::string digest = PasswordDigest(W(password_utf8.c_str()));
    std::string lower = digest;
    // Both the digest as returned and its lower-case form are searched for, so a log that changed
    // the case still counts.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text.find(digest) != std::string::npos || text.find(lower) != std::string::npos;
  }

  test::TempDir dir_;
  std::string served_, accounts_, password_file_, db_;
};

TEST_F(ServeDownloadTest, ADownloadImportsEveryWeekAndASecondFindsNothingNew) {
  ServeProcess server(dir_, served_, accounts_);
  ASSERT_GT(server.port(), 0);
  const std::set<std::string> offered = Offered();
  ASSERT_EQ(offered.size(), 8u);

  const Finished first = Download(server);
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  EXPECT_NE(first.out.find("Добавление выбранных каналов закончено."), std::string::npos) << first.out;
  const LoadedSet loaded = Loaded();
  // Each offered channel week must be in the database exactly once.
  for (const std::string& name_week : offered) EXPECT_EQ(loaded.name_weeks.count(name_week), 1u) << name_week;

  const Finished second = Download(server);
  EXPECT_EQ(second.status, 0) << second.err;
  // The second run sees all eight as loaded and chooses none.
  EXPECT_NE(second.out.find("8 loaded already, 0 chosen"), std::string::npos) << second.out;
  EXPECT_NE(second.out.find("nothing to download"), std::string::npos) << second.out;
  EXPECT_EQ(Loaded().name_weeks, loaded.name_weeks);

  const std::string log = server.log();
  size_t lists = 0, schedules = 0;
  // Each download fetches the list once. Only the first asks for schedules, and it does so in a
  // single request.
  for (size_t at = 0; (at = log.find(" gettvp ivan 200 ", at)) != std::string::npos; ++at) ++lists;
  for (size_t at = 0; (at = log.find(" savetvp ivan 200 ", at)) != std::string::npos; ++at) ++schedules;
  EXPECT_EQ(lists, 2u) << log;
  EXPECT_EQ(schedules, 1u) << log;
  EXPECT_FALSE(HoldsDigest(log, "секрет")) << log;
  // The log must hold neither the password's digest nor the text "pwd".
  EXPECT_EQ(log.find("pwd"), std::string::npos) << log;
}

TEST_F(ServeDownloadTest, EachFailModeGivesItsMessageAndExitStatus) {
  const struct {
    const char* mode;
    int status;
    const char* message;  // on stderr; for a success, on stdout
  } kCases[] = {
      {"error", 4, "Сервер временно не принимает запросы. Повторите попытку позже."},
      {"version2", 4, "Изменился формат данных для обновления телепрограммы."},
      {"empty", 3, "Не удалось установить соединение с сайтом. Проверьте свои настройки интернета"},
      {"drop", 5, "Ошибка при скачивании данных."},
      {"slow", 0, "Добавление выбранных каналов закончено."},
  };
  // Taken from the freshly created database before any case runs.
  const std::set<std::string> initial = Loaded().name_weeks;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.mode);
    // One server per mode, stopped when the iteration ends.
    ServeProcess server(dir_, served_, accounts_, c.mode);
    ASSERT_GT(server.port(), 0);
    const Finished f = Download(server);
    EXPECT_EQ(f.status, c.status) << f.out << f.err;
    const std::string& where = c.status == 0 ? f.out : f.err;
    EXPECT_NE(where.find(c.message), std::string::npos) << where;
    // A failure imports nothing; the slow server's data all arrive.
    const std::set<std::string> now = Loaded().name_weeks;
    if (c.status != 0) {
      // Every failure is compared with the same initial set. The one succeeding mode, "slow", must
      // therefore stay last, or the failures after it would see its imports.
      EXPECT_EQ(now, initial);
    } else {
      for (const std::string& name_week : Offered()) EXPECT_EQ(now.count(name_week), 1u) << name_week;
    }
  }
}

TEST_F(ServeDownloadTest, AServerThatCannotStartSaysWhy) {
  // Holds a port so that the first case can try to listen on it.
  ServeProcess running(dir_, served_, accounts_);
  ASSERT_GT(running.port(), 0);
  // A line without a tab, which the accounts file does not accept.
  test::WriteFileBytes(dir_.File("bad-accounts"), "no tab\n");
  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* message;
  } kCases[] = {
      {"port in use", {served_, "--accounts", accounts_, "--port", std::to_string(running.port())}, "cannot listen on 127.0.0.1:"},
      {"no folder", {dir_.File("missing"), "--accounts", accounts_}, "no such folder"},
      {"no accounts", {served_, "--accounts", dir_.File("missing")}, "cannot read the accounts"},
      {"bad accounts", {served_, "--accounts", dir_.File("bad-accounts")}, "not LOGIN TAB HASH"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> argv{Bin("zlt-serve")};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const Finished f = Run(argv);  // returns: a server that started would not
    // Each case must end with exit status 1 and name its reason on stderr.
    EXPECT_EQ(f.status, 1);
    EXPECT_NE(f.err.find(c.message), std::string::npos) << f.err;
  }
}

TEST_F(ServeDownloadTest, TheClientIsRefusedAWrongPasswordAndFilesOutsideTheFolder) {
  ServeProcess server(dir_, served_, accounts_);
  ASSERT_GT(server.port(), 0);
  HttpClient http;
  const std::string wrong = W("Неверный логин или пароль.");
  // A wrong password for a real login and a real password for an unknown login must get the same
  // answer.
  for (const auto& [login, password] : {std::pair<std::string, std::string>{"ivan", W("не тот")},
                                        std::pair<std::string, std::string>{"nobody", W("секрет")}}) {
    ServerAccount account;
    account.base = server.base();
    account.login = login;
    account.password = password;
    ServerDownload download(http, account);
    ChannelChoice choice;
    try {
      download.FetchChannelList(choice, LoadedSet{}, EncodeDate(2026, 12, 16));
      // Reached only when the list was fetched despite the bad account.
      ADD_FAILURE() << login << " let in";
    } catch (const DownloadError& e) {
      EXPECT_EQ(e.kind(), DownloadError::Kind::kServerAnswer);
      EXPECT_EQ(std::string(e.what()), wrong);
    }
  }

  // The right account: the offers, and a file outside the served folder is
  // never handed out.
  ServerAccount account;
  account.base = server.base();
  account.login = "ivan";
  account.password = W("секрет");
  ServerDownload download(http, account);
  ChannelChoice choice;
  download.FetchChannelList(choice, LoadedSet{}, EncodeDate(2026, 12, 16));
  // The folder's eight offers plus two further entries of the choice.
  EXPECT_EQ(choice.entries().size(), 2u + 8u);
  const std::string url = ScheduleUrl(server.base(), "ivan", W("секрет"), kDefaultLanguage, false);
  // Each body asks for files by "chl". A bad or missing item must refuse the whole request, even
  // when a good name comes first.
  const struct {
    const char* name;
    std::string body;
  } kRefused[] = {
      {"the accounts file", "&chl=../accounts"},
      {"up and back in", "&chl=../served/2026-12-14/ch001.zlt_c"},
      {"a path", "&chl=2026-12-14/ch001.zlt_c"},
      {"an absolute path", "&chl=%2Fetc%2Fpasswd"},
      {"encoded dots", "&chl=%2E%2E%2Faccounts"},
      {"another kind", "&chl=ch001.zlt_x"},
      {"not there", "&chl=ch099.zlt_c"},
      {"a good name, then a bad one", "&chl=ch001.zlt_c&chl=../accounts"},
      {"no item", "&other=1"},
  };
  for (const auto& c : kRefused) {
    SCOPED_TRACE(c.name);
    try {
      // A 400 answer shows up as an HttpError of kind kTransfer, never as a reply.
      const std::string reply = http.Post(url, c.body, {});
      ADD_FAILURE() << "answered " << reply.size() << " bytes";
    } catch (const HttpError& e) {
      EXPECT_EQ(e.kind(), HttpError::Kind::kTransfer);
      EXPECT_EQ(e.code(), 400);
    }
  }
  // Two plain names of served files do get a non-empty answer.
  EXPECT_FALSE(http.Post(url, "&chl=ch001.zlt_c&chl=2026-12-14_ch001.zlt_l", {}).empty());

  const std::string log = server.log();
  EXPECT_FALSE(HoldsDigest(log, "не тот")) << log;
  EXPECT_FALSE(HoldsDigest(log, "секрет")) << log;
  // Refused schedule requests are still logged, with status 400.
  EXPECT_NE(log.find(" savetvp ivan 400 "), std::string::npos) << log;
}

}  // namespace
}  // namespace zlt
