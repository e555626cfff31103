#pragma once
// HttpClient: the schedule server's two requests over HTTP (libcurl), into
// memory, synchronously.
//
// Every request: HTTP/1.0, user agent "ZeltraviaVEDE", the accept header
// "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*", redirects
// followed (at most 10, http and https only), nothing that forbids caching.
// A POST sends its body as "application/x-www-form-urlencoded". http:// and
// https:// addresses (certificates checked against the system's store); no
// other scheme.
//
// Proxy: with ProxyOptions.enabled the request goes through that HTTP proxy,
// with its login when one is given; otherwise through none at all (the
// environment's http_proxy and the like are ignored too).
//
// Limits (HttpLimits): connecting gives up after `connect_timeout`; a
// request that receives no byte of the reply's body for `stall_timeout`
// (from its start, or since the last byte) ends as kTransfer; so does a
// reply larger than `max_reply`.
//
// Errors: HttpError (below). A reply with status 400 or above is kTransfer;
// an empty body with status 200 is no error (the caller decides what an
// empty answer means: NoConnectionMessage).
//
// Threading: one request at a time per client, in the calling thread; the
// progress callback runs in it. Cancel() may be called from any thread: the
// request running then ends soon after with kCancelled. A Cancel while no
// request runs is forgotten (the next request runs normally).

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>

namespace zlt {

struct ProxyOptions {
  bool enabled = false;
  std::string host;
  int port = 0;
  std::string login, password;  // login empty: no proxy authentication
};

// Bytes received so far and the announced length (0 when not announced).
using HttpProgress = std::function<void(int64_t received, int64_t total)>;

struct HttpLimits {
  std::chrono::seconds connect_timeout{30};
  std::chrono::milliseconds stall_timeout{60000};
  size_t max_reply = size_t{256} << 20;
};

class HttpError : public std::runtime_error {
 public:
  enum class Kind {
    kConnect,    // no connection: host unknown, refused, connect timed out,
                 // TLS handshake failed, nothing at all came back
    kTransfer,   // the transfer broke off (socket error, stall, cut short),
                 // status >= 400, a reply over the size limit, too many redirects
    kProxy,      // the proxy could not be reached or refused the request
    kCancelled,  // Cancel()
  };
  // `code`: libcurl's result code, or the HTTP status for a status error;
  // `message` the client's own text (ASCII).
  HttpError(Kind kind, int code, const std::string& message)
      : std::runtime_error(message), kind_(kind), code_(code) {}
  Kind kind() const { return kind_; }
  int code() const { return code_; }

 private:
  Kind kind_;
  int code_;
};

class HttpClient {
 public:
  HttpClient() = default;
  explicit HttpClient(const HttpLimits& limits) : limits_(limits) {}
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // The reply body. Throws HttpError; an exception thrown by `progress`
  // ends the request and passes through.
  std::string Get(const std::string& url, const ProxyOptions& proxy, const HttpProgress& progress = {});
  std::string Post(const std::string& url, const std::string& body, const ProxyOptions& proxy,
                   const HttpProgress& progress = {});

  void Cancel();

 private:
  std::string Perform(const std::string& url, const std::string* body, const ProxyOptions& proxy,
                      const HttpProgress& progress);

  const HttpLimits limits_;
  std::mutex mutex_;
  void* multi_ = nullptr;  // the running request's multi handle; guarded by mutex_
  std::atomic<bool> cancelled_{false};
};

// The wizard's message for a request that found no server, Windows-1251:
// "Не удалось установить соединение с сайтом. ..." for the channel list,
// "Не удалось скачать телепрограмму с сайта. ..." for the schedules. Also
// what an empty answer shows.
std::string NoConnectionMessage(bool schedule_request);

// The wizard's message for a failed request (Windows-1251):
//   kConnect    NoConnectionMessage
//   kTransfer   "Ошибка при скачивании данных."
//   kProxy      the same, then "\r", the code, ": " and the client's message
//   kCancelled  "" (the user asked for it; nothing to show)
std::string UserMessage(const HttpError& error, bool schedule_request);

}  // namespace zlt
