// zlt-serve: a schedule server for a folder of update data (docs/SERVER.md).
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/parse.h"
#include "tools/zlt_serve/accounts.h"
#include "tools/zlt_serve/schedule_server.h"
#include "tools/zlt_serve/served_folder.h"

namespace {

using namespace zlt::serve;

// Exit codes: 2 for a wrong command line, 1 for a failure while running.
constexpr int kExitOk = 0, kExitError = 1, kExitUsage = 2;

// Returns kExitUsage so callers can write `return Usage(...)`.
int Usage(const std::string& problem = {}) {
  if (!problem.empty()) std::fprintf(stderr, "zlt-serve: %s\n", problem.c_str());
  std::fputs(
      "usage:\n"
      "  zlt-serve DIR --accounts FILE [--listen ADDR] [--port N] [--threads N] [--log FILE]\n"
      "            [--fail error|version2|empty|drop|slow]\n"
      "      serve DIR's week folders (default 127.0.0.1, port 0: any free port, printed)\n"
      "  zlt-serve adduser ACCOUNTS LOGIN [--password-file F]\n"
      "      add or replace LOGIN in ACCOUNTS; the password is the first line of F,\n"
      "      else of stdin\n",
      stderr);
  return kExitUsage;
}

std::string FirstLine(std::istream& in) {
  std::string line;
  std::getline(in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

int AddUserCommand(const std::vector<std::string>& args) {
  std::string accounts, login, password_file;
  for (size_t i = 0; i < args.size(); ++i) {
    // A trailing "--password-file" with no value fails this test and is then reported by the "--"
    // branch.
    if (args[i] == "--password-file" && i + 1 < args.size()) password_file = args[++i];
    else if (args[i].starts_with("--")) return Usage("adduser does not take " + args[i]);
    else if (accounts.empty()) accounts = args[i];
    else if (login.empty()) login = args[i];
    else return Usage();
  }
  if (accounts.empty() || login.empty()) return Usage("adduser needs ACCOUNTS LOGIN");
  std::string password;
  if (!password_file.empty()) {
    std::ifstream in(password_file);
    if (!in) {
      std::fprintf(stderr, "zlt-serve: cannot read %s\n", password_file.c_str());
      return kExitError;
    }
    password = FirstLine(in);
  } else {
    // The prompt is shown only on a terminal, so a password piped in gets no stray text.
    if (isatty(STDIN_FILENO)) std::fputs("password: ", stderr);
    password = FirstLine(std::cin);
  }
  // An empty first line and an input with no lines both end up here.
  if (password.empty()) {
    std::fprintf(stderr, "zlt-serve: an empty password\n");
    return kExitError;
  }
  AddUser(accounts, login, password);
  std::printf("%s: %s added\n", accounts.c_str(), login.c_str());
  return kExitOk;
}

int ServeCommand(const std::vector<std::string>& args) {
  std::string dir, accounts_path, log_path;
  ServeOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // `more` is taken before any value is consumed. An option with no following value skips its
    // own branch and reaches the "--" branch with "needs a value".
    const bool more = i + 1 < args.size();
    long long n = 0;
    if (a == "--accounts" && more) {
      accounts_path = args[++i];
    } else if (a == "--listen" && more) {
      options.listen = args[++i];
    } else if (a == "--port" && more) {
      // ParseInteger fails on text that is not a whole number within 0..65535; port 0 asks for any
      // free port.
      if (!zlt::ParseInteger(args[++i], 0, 65535, n)) return Usage("--port needs 0..65535");
      options.port = int(n);
    } else if (a == "--threads" && more) {
      if (!zlt::ParseInteger(args[++i], 1, 256, n)) return Usage("--threads needs 1..256");
      options.threads = int(n);
    } else if (a == "--log" && more) {
      log_path = args[++i];
    } else if (a == "--fail" && more) {
      if (!ParseFailMode(args[++i], options.fail)) return Usage("--fail needs error, version2, empty, drop or slow");
    } else if (a.starts_with("--")) {
      return Usage(a + (more ? " is not an option of zlt-serve" : " needs a value"));
    } else if (dir.empty()) {
      dir = a;
    } else {
      return Usage();
    }
  }
  if (dir.empty() || accounts_path.empty()) return Usage("zlt-serve needs DIR --accounts FILE");

  std::vector<std::string> warnings;
  // Loading problems throw and reach main's catch (exit 1); warnings only print.
  const ServedFolder folder = ServedFolder::Load(dir, &warnings);
  for (const std::string& w : warnings) std::fprintf(stderr, "zlt-serve: %s\n", w.c_str());
  const std::unique_ptr<Accounts> accounts = Accounts::Load(accounts_path);
  std::FILE* log = stderr;
  // Append mode keeps earlier log lines across restarts.
  if (!log_path.empty() && !(log = std::fopen(log_path.c_str(), "a"))) {
    std::fprintf(stderr, "zlt-serve: cannot open the log %s\n", log_path.c_str());
    return kExitError;
  }

  // SIGINT and SIGTERM end the server; a thread waits for them, so that no
  // handler has to stop it from inside a signal.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  // The mask must be set before the server creates its worker threads, since threads inherit it.
  // Otherwise SIGINT or SIGTERM could reach a worker and kill the process with its default action
  // instead of reaching sigwait.
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  // Ignoring SIGPIPE makes a write to a client that has hung up return an error instead of ending
  // the process.
  signal(SIGPIPE, SIG_IGN);

  ScheduleServer server(folder, *accounts, options, log);
  // Binds before printing, so with --port 0 the line shows the real port.
  const int port = server.Bind();
  std::printf("zlt-serve: listening on http://%s:%d/ (%zu files, %zu channel-weeks, %zu accounts)\n",
              options.listen.c_str(), port, folder.file_count(), folder.offers().size(), accounts->size());
  // Flushes so a script reading stdout through a pipe sees the port line at once.
  std::fflush(stdout);
  // The signal set is copied in. sigwait takes a pending SIGINT or SIGTERM, and Stop then makes
  // Run return.
  std::thread waiter([&server, stop_signals] {
    int sig = 0;
    sigwait(&stop_signals, &sig);
    server.Stop();
  });
  server.Run();
  // Run ended without a signal (the listener failed): wake the waiter.
  kill(getpid(), SIGTERM);
  waiter.join();
  if (log != stderr) std::fclose(log);
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // With no arguments, prints the usage and exits with 2.
  if (args.empty()) return Usage();
  try {
    if (args[0] == "adduser") return AddUserCommand({args.begin() + 1, args.end()});
    if (args[0] == "-h" || args[0] == "--help") {
      // Help prints the same usage but exits with 0.
      Usage();
      return kExitOk;
    }
    // Anything that is not "adduser" or help is read as serve arguments.
    return ServeCommand(args);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zlt-serve: %s\n", e.what());
    return kExitError;
  }
}
