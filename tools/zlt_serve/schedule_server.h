#pragma once
// ScheduleServer: the schedule server's HTTP side (cpp-httplib). One script,
// "/cgi-bin/zeltravialite.cgi", GET or POST, dispatching on "func":
//
//   gettvp   login, pwd: the channel-list answer of the served folder
//   savetvp  login, pwd, type; the body's "&chl=NAME" items: the named files
//            concatenated in request order
//
// A wrong login or password (pwd: the hex MD5 digest, letter case ignored)
// is answered "ERROR:" CR LF and a Russian message line (status 200: the
// protocol's own error). A request the server cannot take gets status 400
// with an "ERROR:" answer: an unknown func, a missing login or pwd, no chl
// item or more than kMaxItems, a chl name that is not a plain served file
// name. Bodies over kMaxBody bytes are refused by the HTTP layer (413).
// Anything else is 404.
//
// Fail modes, for the client's tests: every answer of both requests is
//   kError     "ERROR:" and a message, whatever was asked
//   kVersion2  (channel list only) the list with format version 2
//   kEmpty     an empty body
//   kDrop      its length announced, half of it sent, the connection closed
//   kSlow      trickled: kSlowPiece bytes every kSlowPause
//
// The access log gets one line per request: UTC time, peer address and
// port, func, login, status, body bytes. Never the pwd parameter (it is as
// good as the password).
//
// Threading: a pool of `threads` workers answers requests concurrently;
// the folder and the accounts are shared read-only (Accounts::Verify is
// thread-safe). Stop() may be called from any thread.

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "tools/zlt_serve/accounts.h"
#include "tools/zlt_serve/served_folder.h"

namespace httplib {
class Server;
class Request;
class Response;
}  // namespace httplib

namespace zlt::serve {

enum class FailMode { kNone, kError, kVersion2, kEmpty, kDrop, kSlow };

// "error", "version2", "empty", "drop", "slow" (false for anything else).
bool ParseFailMode(const std::string& text, FailMode& mode);

struct ServeOptions {
  std::string listen = "127.0.0.1";
  int port = 0;  // 0: any free port
  int threads = 8;
  FailMode fail = FailMode::kNone;
};

inline constexpr size_t kMaxBody = 64 * 1024;
inline constexpr size_t kMaxItems = 2000;
inline constexpr size_t kSlowPiece = 256;
inline constexpr std::chrono::milliseconds kSlowPause{20};

class ScheduleServer {
 public:
  // `log` (not owned, may be stderr) receives the access log.
  ScheduleServer(const ServedFolder& folder, Accounts& accounts, const ServeOptions& options, std::FILE* log);
  ~ScheduleServer();

  // Binds the address; returns the port. Throws std::runtime_error when
  // the address cannot be bound (port busy, address not local).
  int Bind();
  // Answers requests until Stop().
  void Run();
  void Stop();

 private:
  void Handle(const httplib::Request& req, httplib::Response& res);
  void Answer(httplib::Response& res, int status, std::string body, const char* type);
  void Log(const httplib::Request& req, const std::string& func, const std::string& login, int status, size_t bytes);

  const ServedFolder& folder_;
  Accounts& accounts_;
  const ServeOptions options_;
  std::FILE* log_;
  std::mutex log_mutex_;
  std::unique_ptr<httplib::Server> server_;
  int listen_socket_ = -1;  // set while binding
};

}  // namespace zlt::serve
