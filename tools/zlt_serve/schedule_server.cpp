/*
 * Serves schedule updates over HTTP with cpp-httplib. The constructor sets up the server: worker
 * pool, body limit, socket options, the one script route and a logger. Bind must come before Run,
 * which blocks while answering requests until Stop. Each script request goes through Handle, which
 * applies the fail modes, checks the account, and then builds the channel list or joins the
 * requested files. Handle's finish step sends the body through Answer, which may cut or trickle it
 * according to the fail mode, then writes one log line. Workers share the log file under a mutex,
 * so their lines never interleave.
 */
#include "tools/zlt_serve/schedule_server.h"

#include <httplib.h>

#include <sys/socket.h>

#include <ctime>
#include <thread>
#include <vector>

#include "base/cp1251.h"

namespace zlt::serve {
namespace {

constexpr char kScript[] = "/cgi-bin/zeltravialite.cgi";
constexpr char kTextType[] = "text/plain; charset=windows-1251";
constexpr char kDataType[] = "application/octet-stream";

// The protocol's error answer is an "ERROR:" line, then the message line, each ending in CRLF. The
// message is converted to Windows-1251 because text answers declare that charset.
std::string ErrorAnswer(const char* message_utf8) { return "ERROR:\r\n" + Utf8ToCp1251(message_utf8) + "\r\n"; }

// A login for the log: UTF-8, control characters and spaces as "?", so
// that a line stays one line with fields apart.
std::string LogText(const std::string& cp1251) {
  std::string text = Cp1251ToUtf8(cp1251);
  for (char& c : text)
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) c = '?';
  // An empty login becomes "-" so every log line keeps the same number of fields.
  return text.empty() ? "-" : text;
}

// Percent-decoding of a form value ("+" is a space).
std::string FormDecode(std::string_view text) {
  std::string out;
  const auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    // Both hex digits must be present and valid; otherwise "%" is kept as is. For example,
    // "a%2Bb+c" decodes to "a+b c", and a trailing "%4" stays "%4".
    if (text[i] == '%' && i + 2 < text.size() + 0 && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      out += text[i] == '+' ? ' ' : text[i];
    }
  }
  return out;
}

// The "chl" items of a body "&chl=A&chl=B", in order; other fields are
// ignored.
std::vector<std::string> ChlItems(const std::string& body) {
  std::vector<std::string> items;
  size_t at = 0;
  // The `<=` lets an empty last field be visited. "&chl=A&chl=B" yields the fields "", "chl=A" and
  // "chl=B"; after the last one `at` is size + 1 and the loop ends. An empty body yields one empty
  // field.
  while (at <= body.size()) {
    size_t end = body.find('&', at);
    if (end == std::string::npos) end = body.size();
    const std::string_view field(body.data() + at, end - at);
    if (field.starts_with("chl=")) items.push_back(FormDecode(field.substr(4)));
    at = end + 1;
  }
  return items;
}

}  // namespace

bool ParseFailMode(const std::string& text, FailMode& mode) {
  if (text == "error") mode = FailMode::kError;
  else if (text == "version2") mode = FailMode::kVersion2;
  else if (text == "empty") mode = FailMode::kEmpty;
  else if (text == "drop") mode = FailMode::kDrop;
  else if (text == "slow") mode = FailMode::kSlow;
  else return false;
  return true;
}

ScheduleServer::ScheduleServer(const ServedFolder& folder, Accounts& accounts, const ServeOptions& options,
                               std::FILE* log)
    : folder_(folder), accounts_(accounts), options_(options), log_(log), server_(std::make_unique<httplib::Server>()) {
  // A thread count of zero or less falls back to one worker.
  const size_t threads = options_.threads > 0 ? size_t(options_.threads) : 1;
  // cpp-httplib calls this to create its worker pool, so the pool size follows the options.
  server_->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  server_->set_payload_max_length(kMaxBody);
  // A client may send at most 100 requests over one kept-alive connection.
  server_->set_keep_alive_max_count(100);
  // Not cpp-httplib's default SO_REUSEPORT, with which a second server
  // would bind a port already in use and share its connections; only
  // SO_REUSEADDR, so that a restart binds past connections still closing.
  server_->set_socket_options([this](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // The callback runs on the listening socket during binding; the socket is saved so Bind can
    // widen its backlog afterwards.
    listen_socket_ = sock;
  });
  const auto handler = [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); };
  server_->Get(kScript, handler);
  server_->Post(kScript, handler);
  // What never reached the script (another path, a body over the limit).
  server_->set_logger([this](const httplib::Request& req, const httplib::Response& res) {
    // Requests to the script are logged by Handle, so they are skipped here to avoid double lines.
    // The exception is a 413, which never reaches Handle.
    if (req.path != kScript || res.status == 413) Log(req, "-", "-", res.status, res.body.size());
  });
}

ScheduleServer::~ScheduleServer() = default;

int ScheduleServer::Bind() {
  int port = options_.port;
  if (port == 0) {
    // bind_to_any_port returns the chosen port; a failure shows as a value of 0 or less, which the
    // check below catches.
    port = server_->bind_to_any_port(options_.listen);
  } else if (!server_->bind_to_port(options_.listen, port)) {
    port = -1;
  }
  if (port <= 0)
    throw std::runtime_error("cannot listen on " + options_.listen + ":" + std::to_string(options_.port) +
                             " (the port is busy or the address is not one of this machine's)");
  // cpp-httplib listens with a backlog of 5: of many clients connecting at
  // once, the rest would have their connection attempts dropped and retried
  // a second later. Listening again on the socket only widens the queue.
  if (listen_socket_ >= 0) ::listen(listen_socket_, SOMAXCONN);
  return port;
}

void ScheduleServer::Run() { server_->listen_after_bind(); }

void ScheduleServer::Stop() { server_->stop(); }

void ScheduleServer::Log(const httplib::Request& req, const std::string& func, const std::string& login, int status,
                         size_t bytes) {
  // gmtime_r is used because workers log concurrently and gmtime shares a static result.
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char when[32];
  std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &utc);
  const std::string line = std::string(when) + " " + req.remote_addr + ":" + std::to_string(req.remote_port) + " " +
                           func + " " + LogText(login) + " " + std::to_string(status) + " " + std::to_string(bytes) +
                           "\n";
  // The line is built before the lock is taken, so the lock covers only the write and the flush.
  std::lock_guard<std::mutex> lock(log_mutex_);
  std::fputs(line.c_str(), log_);
  // Flushing each line keeps the log complete even if the process is killed.
  std::fflush(log_);
}

void ScheduleServer::Answer(httplib::Response& res, int status, std::string body, const char* type) {
  res.status = status;
  switch (options_.fail) {
    case FailMode::kDrop: {
      // The body moves into a shared_ptr because the provider lambda is copied and called after
      // Answer has returned.
      auto shared = std::make_shared<std::string>(std::move(body));
      res.set_content_provider(shared->size(), type, [shared](size_t offset, size_t, httplib::DataSink& sink) {
        const size_t half = shared->size() / 2;
        // The provider receives the number of bytes already sent. For a 1000-byte body,
        // Content-Length says 1000; the first call sends 500, the next sees offset 500 and returns
        // false, which closes the connection.
        if (offset >= half) return false;  // the connection is closed short of the length
        return sink.write(shared->data() + offset, half - offset);
      });
      return;
    }
    case FailMode::kSlow: {
      auto shared = std::make_shared<std::string>(std::move(body));
      res.set_content_provider(shared->size(), type, [shared](size_t offset, size_t, httplib::DataSink& sink) {
        // The first piece is sent without a pause. For a 1000-byte body: pieces of 256, 256, 256
        // and 232 bytes, with three pauses of 20 ms.
        if (offset > 0) std::this_thread::sleep_for(kSlowPause);
        const size_t n = std::min(kSlowPiece, shared->size() - offset);
        return sink.write(shared->data() + offset, n);
      });
      return;
    }
    default:
      res.set_content(std::move(body), type);
  }
}

void ScheduleServer::Handle(const httplib::Request& req, httplib::Response& res) {
  const std::string func = req.has_param("func") ? req.get_param_value("func") : "";
  const std::string login = req.has_param("login") ? req.get_param_value("login") : "";
  const std::string log_func = func.empty() ? "-" : LogText(func);
  const auto finish = [&](int status, std::string body, const char* type) {
    size_t bytes = body.size();
    // With kDrop only half the body is sent, so the log records half; integer division matches
    // Answer's `half`.
    if (options_.fail == FailMode::kDrop) bytes /= 2;
    Answer(res, status, std::move(body), type);
    Log(req, log_func, login, status, bytes);
  };

  // The error and empty fail modes answer before func or credentials are looked at, so every
  // script request gets them.
  if (options_.fail == FailMode::kError)
    return finish(200, ErrorAnswer("Сервер временно не принимает запросы. Повторите попытку позже."), kTextType);
  if (options_.fail == FailMode::kEmpty) return finish(200, "", kTextType);

  // The checks run in this order: the func, then whether login and pwd are present, then the
  // account. A request with several faults gets the first matching error.
  if (func != "gettvp" && func != "savetvp")
    return finish(400, ErrorAnswer("Неизвестный запрос."), kTextType);
  if (!req.has_param("login") || !req.has_param("pwd"))
    return finish(400, ErrorAnswer("В запросе нет логина или пароля."), kTextType);
  // Wrong credentials get status 200, as the protocol's own error. The login is passed in its raw
  // request bytes, which is the form Accounts keys by.
  if (!accounts_.Verify(login, req.get_param_value("pwd")))
    return finish(200, ErrorAnswer("Неверный логин или пароль."), kTextType);

  if (func == "gettvp") {
    std::string answer = folder_.ChannelListAnswer();
    // The first byte of the list is its format version digit; this mode replaces it with "2".
    if (options_.fail == FailMode::kVersion2) answer[0] = '2';
    return finish(200, std::move(answer), kTextType);
  }

  const std::vector<std::string> items = ChlItems(req.body);
  // Requests with no chl item or with more than kMaxItems are refused before any file is looked
  // up.
  if (items.empty() || items.size() > kMaxItems)
    return finish(400, ErrorAnswer("Неверный список файлов в запросе."), kTextType);
  std::string reply;
  for (const std::string& name : items) {
    // A name is looked up only when CheckFileName returns no problem text. One missing file fails
    // the whole request, so no partial reply is ever sent.
    const std::string* file = CheckFileName(name).empty() ? folder_.File(name) : nullptr;
    if (!file) return finish(400, ErrorAnswer("Запрошен файл, которого нет на сервере."), kTextType);
    reply += *file;
  }
  // The files are joined in request order and sent as binary data.
  finish(200, std::move(reply), kDataType);
}

}  // namespace zlt::serve
