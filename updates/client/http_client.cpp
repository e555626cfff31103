/*
 * Runs each request as one libcurl easy handle inside its own multi handle, driven by a poll loop
 * in the caller's thread so that Cancel can wake it from another thread and the stall limit can be
 * checked between polls. OnData and OnProgress reach the request's state through a Transfer that
 * Perform keeps on its stack; they stop the transfer by returning an error code. Afterwards
 * Perform turns what they recorded, together with libcurl's result, into one HttpError, checking
 * the causes in a fixed order. Classify sorts libcurl's remaining failures into kinds, and
 * UserMessage turns a kind into the wizard's Windows-1251 text.
 */
#include "updates/client/http_client.h"

#include <curl/curl.h>

#include <chrono>
#include <exception>
#include <memory>

#include "base/cp1251.h"

namespace zlt {
namespace {

constexpr char kUserAgent[] = "ZeltraviaVEDE";
constexpr char kAcceptHeader[] = "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*";
constexpr char kFormType[] = "Content-Type: application/x-www-form-urlencoded";
constexpr long kMaxRedirects = 10;
// How long the request thread sleeps in the poll at most between looks at
// the cancel flag (Cancel also wakes it at once).
constexpr int kPollMs = 100;

// call_once runs curl_global_init for the first request only, even when requests start in several
// threads at once.
void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// What the callbacks share with the request.
struct Transfer {
  std::string reply;
  // The limit on reply.size(); OnData refuses any chunk that would pass it.
  size_t max_reply = 0;
  bool too_large = false;
  const HttpProgress* progress = nullptr;
  // The counts last handed to the progress callback; they start at -1 so the first report always
  // differs.
  int64_t last_received = -1, last_total = -1;
  // An exception from the progress callback is kept here instead of being thrown through libcurl's
  // C frames; Perform rethrows it after cleanup.
  std::exception_ptr callback_error;
  const std::atomic<bool>* cancelled = nullptr;
  // When a byte last arrived (the request's start before the first).
  std::chrono::steady_clock::time_point last_byte;
};

size_t OnData(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t n = size * count;
  // Cancellation is checked on every chunk too, so a fast reply stops without waiting for the poll
  // loop; CURL_WRITEFUNC_ERROR ends the transfer.
  if (t.cancelled->load()) return CURL_WRITEFUNC_ERROR;
  // Compared as the room left rather than as size() + n, so the sum cannot overflow; reply never
  // grows past max_reply, so the subtraction cannot wrap. Example: with max_reply 100 and 90 bytes
  // held, a 20-byte chunk is refused.
  if (n > t.max_reply - t.reply.size()) {
    t.too_large = true;
    return CURL_WRITEFUNC_ERROR;
  }
  t.reply.append(data, n);
  // Only received data resets the stall clock; progress calls without new bytes do not.
  t.last_byte = std::chrono::steady_clock::now();
  return n;
}

int OnProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
  auto& t = *static_cast<Transfer*>(user);
  // A non-zero return aborts the transfer with CURLE_ABORTED_BY_CALLBACK, which Perform reports as
  // kCancelled unless a callback exception was kept.
  if (t.cancelled->load()) return 1;
  // libcurl calls this often without new data, so the callback sees only changed counts, and an
  // empty std::function is never invoked.
  if (*t.progress && (dlnow != t.last_received || dltotal != t.last_total)) {
    t.last_received = dlnow;
    t.last_total = dltotal;
    try {
      (*t.progress)(dlnow, dltotal);
    } catch (...) {
      t.callback_error = std::current_exception();
      return 1;
    }
  }
  return 0;
}

// The request's failure as an HttpError (`result` is not CURLE_OK).
HttpError Classify(CURLcode result, CURL* easy, const ProxyOptions& proxy, const char* detail) {
  // libcurl's error buffer is more specific when it was filled; otherwise the generic text for the
  // code is used.
  const std::string message = *detail ? detail : curl_easy_strerror(result);
  const int code = static_cast<int>(result);
  curl_off_t connect_time = 0;
  // A connect time of 0 means no connection was ever completed, which tells a connect timeout from
  // one during the transfer.
  curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connect_time);
  bool connect_phase = false;
  switch (result) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_PROXY:
      return HttpError(HttpError::Kind::kProxy, code, message);
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      connect_phase = true;
      break;
    case CURLE_OPERATION_TIMEDOUT:
      // Example: a connect timeout leaves connect_time at 0 and becomes kConnect, or kProxy
      // through a proxy; a timeout after connecting is kTransfer.
      connect_phase = connect_time == 0;
      break;
    case CURLE_GOT_NOTHING:
      // Connected, but not one byte of an answer: as good as no server.
      return HttpError(HttpError::Kind::kConnect, code, message);
    default:
      break;
  }
  // Through a proxy, the connection that failed is the one to the proxy
  // (or the proxy's own to the server).
  if (connect_phase && proxy.enabled && result != CURLE_URL_MALFORMAT && result != CURLE_UNSUPPORTED_PROTOCOL)
    return HttpError(HttpError::Kind::kProxy, code, message);
  // Everything else is kTransfer, including too many redirects and the CURLE_FAILED_INIT from a
  // failed multi step. A malformed address or unsupported scheme stays kConnect even through a
  // proxy.
  return HttpError(connect_phase ? HttpError::Kind::kConnect : HttpError::Kind::kTransfer, code, message);
}

}  // namespace

std::string HttpClient::Get(const std::string& url, const ProxyOptions& proxy, const HttpProgress& progress) {
  return Perform(url, nullptr, proxy, progress);
}

std::string HttpClient::Post(const std::string& url, const std::string& body, const ProxyOptions& proxy,
                             const HttpProgress& progress) {
  return Perform(url, &body, proxy, progress);
}

void HttpClient::Cancel() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Only a running request can be cancelled; with no multi handle the flag stays as it is, and
  // Perform clears it at the start of each request anyway.
  if (!multi_) return;
  cancelled_ = true;
  // Wakes a curl_multi_poll in progress, so the loop sees the flag at once instead of after up to
  // kPollMs. The mutex keeps this from reaching a handle Perform is freeing.
  curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

std::string HttpClient::Perform(const std::string& url, const std::string* body, const ProxyOptions& proxy,
                                const HttpProgress& progress) {
  InitCurlOnce();
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) throw HttpError(HttpError::Kind::kConnect, CURLE_FAILED_INIT, "libcurl could not start a request");
  CURL* e = easy.get();

  Transfer transfer;
  transfer.max_reply = limits_.max_reply;
  transfer.progress = &progress;
  transfer.cancelled = &cancelled_;
  // libcurl writes its error text here; the buffer lives on this stack frame until the handle is
  // cleaned up.
  char detail[CURL_ERROR_SIZE] = "";

  std::unique_ptr<curl_slist, SlistDeleter> headers;
  // Each append may return a new list head, so ownership is released for the call and taken back
  // from its result.
  const auto add_header = [&headers](const char* h) { headers.reset(curl_slist_append(headers.release(), h)); };
  add_header(kAcceptHeader);
  // A header with no value removes the one libcurl would otherwise send.
  add_header("Pragma:");  // never a no-cache pragma: caching is allowed
  if (body) add_header(kFormType);

  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  // Keeps libcurl from using signals, as requests run in threads other than the main one.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, detail);
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
  curl_easy_setopt(e, CURLOPT_USERAGENT, kUserAgent);
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
  // Limits both the first address and every redirect target to http and https.
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits_.connect_timeout.count()));
  // Rejects a reply whose announced length is over the limit before its body arrives; OnData
  // covers replies that announce no length.
  curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits_.max_reply));
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnData);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
  // Progress calls must be switched on, or OnProgress, which also checks the cancel flag, would
  // never run.
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, &transfer);
  if (body) {
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    // An explicit size lets a zero-byte body be sent as such; libcurl does not copy POSTFIELDS, so
    // the caller's body must stay alive during the request.
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, body->data());
  }
  if (proxy.enabled) {
    curl_easy_setopt(e, CURLOPT_PROXY, proxy.host.c_str());
    curl_easy_setopt(e, CURLOPT_PROXYPORT, static_cast<long>(proxy.port));
    curl_easy_setopt(e, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
    if (!proxy.login.empty()) {
      curl_easy_setopt(e, CURLOPT_PROXYUSERNAME, proxy.login.c_str());
      curl_easy_setopt(e, CURLOPT_PROXYPASSWORD, proxy.password.c_str());
    }
  } else {
    // An empty proxy switches off the environment's proxies as well.
    curl_easy_setopt(e, CURLOPT_PROXY, "");
  }

  CURLM* multi = curl_multi_init();
  if (!multi) throw HttpError(HttpError::Kind::kConnect, CURLE_FAILED_INIT, "libcurl could not start a request");
  curl_multi_add_handle(multi, e);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Reset and published together under the lock, so a Cancel from before this request is
    // forgotten and one after it always finds the handle.
    cancelled_ = false;
    multi_ = multi;
  }
  CURLcode result = CURLE_OK;
  bool done = false, stalled = false;
  // Starting the clock here makes the stall limit count from the request's start until the first
  // byte arrives.
  transfer.last_byte = std::chrono::steady_clock::now();
  while (!done && !cancelled_) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      // A failure of the multi step is recorded as CURLE_FAILED_INIT, which Classify reports as
      // kTransfer.
      result = CURLE_FAILED_INIT;
      break;
    }
    int queued = 0;
    // Only one easy handle is attached, so a DONE message carries its result.
    while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
      if (msg->msg == CURLMSG_DONE) {
        result = msg->data.result;
        done = true;
      }
    }
    if (done || cancelled_) break;
    // A stall is measured here rather than as libcurl's low-speed limit,
    // whose average over a few seconds lets a trickle of bytes pass.
    if (std::chrono::steady_clock::now() - transfer.last_byte > limits_.stall_timeout) {
      stalled = true;
      break;
    }
    // Waits for socket activity, a wakeup from Cancel or kPollMs, whichever comes first.
    curl_multi_poll(multi, nullptr, 0, kPollMs, nullptr);
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Cleared under the lock before the handle is freed, so any Cancel from now on does nothing.
    multi_ = nullptr;
  }
  curl_multi_remove_handle(multi, e);
  curl_multi_cleanup(multi);

  // The order decides which cause wins: a progress exception first, then cancellation (even when
  // libcurl had finished meanwhile), the stall, the size, libcurl's result and last the HTTP
  // status.
  if (transfer.callback_error) std::rethrow_exception(transfer.callback_error);
  if (cancelled_ || result == CURLE_ABORTED_BY_CALLBACK)
    throw HttpError(HttpError::Kind::kCancelled, CURLE_ABORTED_BY_CALLBACK, "cancelled");
  if (stalled)
    throw HttpError(HttpError::Kind::kTransfer, CURLE_OPERATION_TIMEDOUT,
                    "no data for " + std::to_string(limits_.stall_timeout.count()) + " ms");
  // too_large comes from OnData when no length was announced; CURLE_FILESIZE_EXCEEDED comes from
  // libcurl's check of an announced length. Both give one message.
  if (transfer.too_large || result == CURLE_FILESIZE_EXCEEDED)
    throw HttpError(HttpError::Kind::kTransfer, CURLE_FILESIZE_EXCEEDED,
                    "the reply is larger than " + std::to_string(limits_.max_reply) + " bytes");
  if (result != CURLE_OK) throw Classify(result, e, proxy, detail);
  long status = 0;
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
  // Redirects have already been followed, so only the final status counts here.
  if (status >= 400)
    throw HttpError(HttpError::Kind::kTransfer, static_cast<int>(status), "HTTP status " + std::to_string(status));
  return std::move(transfer.reply);
}

std::string NoConnectionMessage(bool schedule_request) {
  // Converted once on first use: the source texts are UTF-8 and the wizard shows Windows-1251.
  static const std::string list = Utf8ToCp1251(
      "Не удалось установить соединение с сайтом. Проверьте свои настройки интернета или "
      "повторите попытку позже.");
  static const std::string schedule = Utf8ToCp1251(
      "Не удалось скачать телепрограмму с сайта. Проверьте свои настройки интернета или "
      "повторите попытку позже.");
  return schedule_request ? schedule : list;
}

std::string UserMessage(const HttpError& error, bool schedule_request) {
  static const std::string transfer = Utf8ToCp1251("Ошибка при скачивании данных.");
  switch (error.kind()) {
    case HttpError::Kind::kConnect:
      return NoConnectionMessage(schedule_request);
    case HttpError::Kind::kTransfer:
      return transfer;
    case HttpError::Kind::kProxy:
      // Example: with CURLE_COULDNT_CONNECT through a proxy, the text reads the transfer message,
      // a CR, "7: " and the client's message.
      return transfer + "\r" + std::to_string(error.code()) + ": " + error.what();
    case HttpError::Kind::kCancelled:
      // Breaks out of the switch to the empty text, so a cancel shows nothing.
      break;
  }
  return {};
}

}  // namespace zlt
