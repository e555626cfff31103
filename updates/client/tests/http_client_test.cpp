// The HTTP client against a small server of our own on 127.0.0.1: the
// requests exactly as the server receives them, redirects, progress, the
// proxy, cancelling from another thread, and each failure with the
// wizard's message.
#include "updates/client/http_client.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/cp1251.h"
#include "engine/tests/test_util.h"

namespace zlt {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Windows-1251 bytes for the expected Cyrillic messages.
std::string W(const char* utf8) { return Utf8ToCp1251(utf8); }

// What the server saw of one request.
struct Seen {
  // The request target is as sent: path and query, or the full URL when the server acts as a
  // proxy.
  std::string method, target, version, body;
  std::multimap<std::string, std::string> headers;  // without the server's own REMOTE_/LOCAL_ entries
};

// A cpp-httplib server on a free port of the loopback, in its own thread.
class LocalServer {
 public:
  // Takes any httplib::Server, an SSLServer too; binding before the thread starts makes port()
  // valid at once, and the wait on is_running keeps the first request from arriving before the
  // listener.
  explicit LocalServer(std::unique_ptr<httplib::Server> server = std::make_unique<httplib::Server>())
      : owned_(std::move(server)), server_(*owned_) {
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(1ms);
  }
  ~LocalServer() {
    // Set before stop() so Trickle providers asleep between pieces give up within 10 ms; otherwise
    // join would wait out their whole pause.
    stopping_ = true;
    server_.stop();
    thread_.join();
  }
  httplib::Server& server() { return server_; }
  int port() const { return port_; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  bool stopping() const { return stopping_; }
  // A handler that records the request and answers `reply`.
  void Record(const std::string& pattern, std::vector<Seen>& seen, const std::string& reply) {
    // reply is copied into the handler; seen is held by reference and must outlive the server's
    // use of it.
    auto handler = [&seen, reply](const httplib::Request& req, httplib::Response& res) {
      Seen s{req.method, req.target, req.version, req.body, {}};
      // The dropped entries are ones cpp-httplib adds itself for the peer's and its own address,
      // which change from run to run.
      for (const auto& [name, value] : req.headers)
        if (!name.starts_with("REMOTE_") && !name.starts_with("LOCAL_")) s.headers.emplace(name, value);
      seen.push_back(s);
      res.set_content(reply, "application/octet-stream");
    };
    // One handler for both methods, so a test tells from the recorded method which one the client
    // used.
    server_.Get(pattern, handler);
    server_.Post(pattern, handler);
  }
  // Answers `total` bytes (announced) in pieces of `piece` bytes, with
  // `pause` before each piece after the first; `cut_after` bytes sent, the
  // connection is dropped.
  void Trickle(const std::string& pattern, size_t total, size_t piece, std::chrono::milliseconds pause,
               size_t cut_after = SIZE_MAX) {
    // The announced total becomes the Content-Length the client sees. Example: Trickle("/drop",
    // 1000, 100, 0ms, 300) sends pieces at offsets 0, 100 and 200, then returns false at offset
    // 300, dropping the connection after 300 of 1000 bytes.
    server_.Get(pattern, [=, this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(total, "application/octet-stream",
                               [=, this](size_t offset, size_t, httplib::DataSink& sink) {
                                 if (offset >= cut_after) return false;
                                 if (offset > 0) {
                                   // Sleeps in 10 ms steps so a stopping server is noticed within
                                   // one step.
                                   for (auto slept = 0ms; slept < pause && !stopping_; slept += 10ms)
                                     std::this_thread::sleep_for(10ms);
                                 }
                                 if (stopping_) return false;
                                 // The last piece is cut to what remains of total.
                                 const std::string bytes(std::min(piece, total - offset), 'x');
                                 return sink.write(bytes.data(), bytes.size());
                               });
    });
  }

 private:
  std::unique_ptr<httplib::Server> owned_;
  httplib::Server& server_;
  int port_ = 0;
  std::thread thread_;
  // Atomic because the providers read it on the server's threads while the destructor sets it on
  // the test's thread.
  std::atomic<bool> stopping_{false};
};

// A port on which nothing listens (a server's, after it stopped).
int RefusedPort() {
  // The server is bound and then destroyed on return, so its port is left with nothing listening.
  LocalServer gone;
  return gone.port();
}

// The Accept header the client is expected to send on every request.
const char kAccept[] = "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*";

TEST(HttpClientTest, RequestsAsTheServerReceivesThem) {
  LocalServer server;
  std::vector<Seen> seen;
  // Built with an explicit length so the zero byte and 0xFF stay in; the reply must come back byte
  // for byte.
  const std::string reply("blocks\0\x01\xff and more", 19);
  server.Record("/cgi-bin/zeltravialite.cgi", seen, reply);
  const std::string host = "127.0.0.1:" + std::to_string(server.port());

  HttpClient client;
  EXPECT_EQ(client.Get(server.Url("/cgi-bin/zeltravialite.cgi?func=gettvp&login=a%20b&pwd=00"), {}), reply);
  EXPECT_EQ(client.Post(server.Url("/cgi-bin/zeltravialite.cgi?func=savetvp&type=2"), "&chl=a.zlt_c&chl=b.zlt_l", {}),
            reply);
  ASSERT_EQ(seen.size(), 2u);

  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].target, "/cgi-bin/zeltravialite.cgi?func=gettvp&login=a%20b&pwd=00");
  // The client speaks HTTP/1.0, and the headers below are the whole set it sends.
  EXPECT_EQ(seen[0].version, "HTTP/1.0");
  EXPECT_EQ(seen[0].body, "");
  EXPECT_EQ(seen[0].headers, (std::multimap<std::string, std::string>{
                                 {"Host", host}, {"User-Agent", "ZeltraviaVEDE"}, {"Accept", kAccept}}));

  EXPECT_EQ(seen[1].method, "POST");
  EXPECT_EQ(seen[1].target, "/cgi-bin/zeltravialite.cgi?func=savetvp&type=2");
  EXPECT_EQ(seen[1].version, "HTTP/1.0");
  EXPECT_EQ(seen[1].body, "&chl=a.zlt_c&chl=b.zlt_l");
  EXPECT_EQ(seen[1].headers, (std::multimap<std::string, std::string>{
                                 {"Host", host},
                                 {"User-Agent", "ZeltraviaVEDE"},
                                 {"Accept", kAccept},
                                 {"Content-Type", "application/x-www-form-urlencoded"},
                                 {"Content-Length", "24"}}));
}

TEST(HttpClientTest, RedirectsAreFollowed) {
  LocalServer server;
  std::vector<Seen> seen;
  // A relative redirect followed by an absolute one with a query; the query must survive and the
  // User-Agent must still be sent after both.
  server.server().Get("/first", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/second", 301); });
  server.server().Get("/second", [&server](const httplib::Request&, httplib::Response& res) {
    res.set_redirect(server.Url("/last?x=1"), 302);
  });
  server.Record("/last", seen, "arrived");
  HttpClient client;
  EXPECT_EQ(client.Get(server.Url("/first"), {}), "arrived");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].target, "/last?x=1");
  EXPECT_EQ(seen[0].headers.find("User-Agent")->second, "ZeltraviaVEDE");
}

TEST(HttpClientTest, ProgressRunsUpToTheAnnouncedLength) {
  LocalServer server;
  constexpr size_t kTotal = 300000;
  // 300000 bytes in six 50000-byte pieces, 20 ms apart.
  server.Trickle("/big", kTotal, 50000, 20ms);
  HttpClient client;
  std::vector<std::pair<int64_t, int64_t>> calls;
  const std::string reply = client.Get(server.Url("/big"), {}, [&](int64_t received, int64_t total) {
    calls.emplace_back(received, total);
  });
  EXPECT_EQ(reply.size(), kTotal);
  ASSERT_GE(calls.size(), 2u);
  // The received count never goes down from one call to the next.
  for (size_t i = 1; i < calls.size(); ++i) EXPECT_GE(calls[i].first, calls[i - 1].first);
  // The final call reports the whole reply against the total from Content-Length.
  EXPECT_EQ(calls.back(), std::make_pair(int64_t{kTotal}, int64_t{kTotal}));
  // The pieces arrive apart, so some call saw part of the reply.
  bool part = false;
  for (const auto& [received, total] : calls) part |= received > 0 && received < int64_t{kTotal};
  EXPECT_TRUE(part);
}

TEST(HttpClientTest, CancelFromAnotherThreadEndsASlowTransfer) {
  LocalServer server;
  server.Trickle("/slow", 200 * 100, 100, 100ms);  // twenty seconds in all
  HttpClient client;
  std::atomic<bool> started{false};
  // Waits for the first bytes so Cancel hits a transfer that is running, not one not yet begun.
  std::thread canceller([&] {
    while (!started) std::this_thread::sleep_for(1ms);
    client.Cancel();
  });
  const auto begin = Clock::now();
  try {
    client.Get(server.Url("/slow"), {}, [&](int64_t received, int64_t) {
      if (received > 0) started = true;
    });
    ADD_FAILURE() << "not cancelled";
  } catch (const HttpError& e) {
    EXPECT_EQ(e.kind(), HttpError::Kind::kCancelled);
    // A cancel yields an empty user message, so nothing is shown for it.
    EXPECT_EQ(UserMessage(e, false), "");
  }
  canceller.join();
  // Far under the twenty seconds the server would take, so the cancel itself ended the transfer.
  EXPECT_LT(Clock::now() - begin, 5s);

  // A Cancel while nothing runs is forgotten.
  std::vector<Seen> seen;
  server.Record("/fast", seen, "ok");
  client.Cancel();
  EXPECT_EQ(client.Get(server.Url("/fast"), {}), "ok");
}

TEST(HttpClientTest, FailuresAndTheirMessages) {
  LocalServer server;
  server.server().Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
  // /drop cuts off after 300 of 1000 bytes; /stall sends 10 bytes, then pauses 4 s, longer than
  // the 500 ms stall limit below; /large announces 5000 bytes, over the 4000-byte reply limit.
  server.Trickle("/drop", 1000, 100, 0ms, 300);
  server.Trickle("/stall", 1000, 10, 4000ms);
  server.Trickle("/large", 5000, 1000, 0ms);
  std::vector<Seen> seen;
  server.Record("/fine", seen, "fine");
  const std::string refused = "http://127.0.0.1:" + std::to_string(RefusedPort()) + "/x";

  const std::string no_list = W("Не удалось установить соединение с сайтом. Проверьте свои настройки интернета "
                                "или повторите попытку позже.");
  const std::string no_schedule = W("Не удалось скачать телепрограмму с сайта. Проверьте свои настройки интернета "
                                    "или повторите попытку позже.");
  const std::string broken = W("Ошибка при скачивании данных.");
  ProxyOptions dead_proxy;
  dead_proxy.enabled = true;
  dead_proxy.host = "127.0.0.1";
  dead_proxy.port = RefusedPort();

  const struct {
    const char* name;
    std::string url;
    ProxyOptions proxy;
    HttpError::Kind kind;
    std::string list_message, schedule_message;  // proxy: the start only
  } kCases[] = {
      {"connection refused", refused, {}, HttpError::Kind::kConnect, no_list, no_schedule},
      {"unknown host", "http://no-such-host.invalid/x", {}, HttpError::Kind::kConnect, no_list, no_schedule},
      {"not http", "ftp://127.0.0.1/x", {}, HttpError::Kind::kConnect, no_list, no_schedule},
      {"status 404", server.Url("/missing"), {}, HttpError::Kind::kTransfer, broken, broken},
      {"dropped mid-answer", server.Url("/drop"), {}, HttpError::Kind::kTransfer, broken, broken},
      {"stalled", server.Url("/stall"), {}, HttpError::Kind::kTransfer, broken, broken},
      {"larger than the limit", server.Url("/large"), {}, HttpError::Kind::kTransfer, broken, broken},
      {"proxy refused", server.Url("/fine"), dead_proxy, HttpError::Kind::kProxy, broken + "\r7: ", broken + "\r7: "},
  };
  HttpLimits limits;
  limits.stall_timeout = 500ms;
  limits.max_reply = 4000;
  // One client serves every case, so each failure must leave it able to make the next request.
  HttpClient client(limits);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto begin = Clock::now();
    try {
      client.Get(c.url, c.proxy);
      ADD_FAILURE() << "no error";
    } catch (const HttpError& e) {
      EXPECT_EQ(e.kind(), c.kind) << e.what();
      if (c.kind == HttpError::Kind::kProxy) {
        EXPECT_TRUE(UserMessage(e, false).starts_with(c.list_message)) << Cp1251ToUtf8(UserMessage(e, false));
        EXPECT_GT(UserMessage(e, false).size(), c.list_message.size());  // the client's message follows
        EXPECT_TRUE(UserMessage(e, true).starts_with(c.schedule_message));
      } else {
        EXPECT_EQ(UserMessage(e, false), c.list_message);
        EXPECT_EQ(UserMessage(e, true), c.schedule_message);
      }
    }
    EXPECT_LT(Clock::now() - begin, 3s);  // the stall is noticed long before the server goes on
  }
  // The stand-alone no-connection messages equal those given for kConnect failures; the flag picks
  // the schedule wording over the list wording.
  EXPECT_EQ(NoConnectionMessage(false), no_list);
  EXPECT_EQ(NoConnectionMessage(true), no_schedule);
  // The proxy was refused before any request reached the server, so /fine never saw one.
  EXPECT_TRUE(seen.empty());
}

// https: the TLS handshake is made and the server's certificate is checked
// against the system's store, so a self-signed one is refused before any
// request is sent.
TEST(HttpClientTest, HttpsChecksTheServersCertificate) {
  test::TempDir dir;
  const std::string cert = dir.File("cert.pem"), key = dir.File("key.pem");
  const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -days 1 -keyout " + key +
                           " -out " + cert + " >/dev/null 2>&1";
  // Without the openssl command the test is skipped, not failed.
  if (std::system(make.c_str()) != 0) GTEST_SKIP() << "no openssl command to make a certificate";
  // SSLServer derives from httplib::Server, so LocalServer can own it and serve https on its port.
  auto tls = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
  ASSERT_TRUE(tls->is_valid());
  LocalServer server(std::move(tls));
  std::vector<Seen> seen;
  server.Record("/secret", seen, "secret");
  HttpClient client;
  try {
    client.Get("https://127.0.0.1:" + std::to_string(server.port()) + "/secret", {});
    ADD_FAILURE() << "a self-signed certificate was accepted";
  } catch (const HttpError& e) {
    EXPECT_EQ(e.kind(), HttpError::Kind::kConnect) << e.what();
    // The failure is a connect error carrying libcurl's code for a certificate that failed
    // verification.
    EXPECT_EQ(e.code(), CURLE_PEER_FAILED_VERIFICATION) << e.what();
  }
  EXPECT_TRUE(seen.empty());
}

TEST(HttpClientTest, ThroughTheProxyWithItsLogin) {
  LocalServer proxy_server;
  std::vector<Seen> seen;
  // The pattern matches every target, and a proxy receives the absolute URL as its target, as
  // checked below.
  proxy_server.Record(".*", seen, "via proxy");
  ProxyOptions proxy;
  proxy.enabled = true;
  proxy.host = "127.0.0.1";
  proxy.port = proxy_server.port();
  proxy.login = "user";
  // The password holds a colon, which must reach the proxy unchanged inside the encoded pair.
  proxy.password = "pa:ss";
  HttpClient client;
  EXPECT_EQ(client.Get("http://schedule.invalid/cgi-bin/zeltravialite.cgi?func=gettvp", proxy), "via proxy");
  // With the login cleared, no Proxy-Authorization header is sent even though a password is still
  // set.
  proxy.login.clear();
  EXPECT_EQ(client.Post("http://schedule.invalid/cgi-bin/zeltravialite.cgi?func=savetvp", "&chl=x", proxy),
            "via proxy");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].target, "http://schedule.invalid/cgi-bin/zeltravialite.cgi?func=gettvp");
  const auto auth = seen[0].headers.find("Proxy-Authorization");
  ASSERT_NE(auth, seen[0].headers.end());
  EXPECT_EQ(auth->second, "Basic dXNlcjpwYTpzcw==");  // base64 of "user:pa:ss"
  EXPECT_EQ(seen[1].method, "POST");
  EXPECT_EQ(seen[1].headers.count("Proxy-Authorization"), 0u);
}

TEST(HttpClientTest, TheEnvironmentsProxiesAreIgnored) {
  LocalServer server;
  std::vector<Seen> seen;
  server.Record("/direct", seen, "direct");
  const std::string dead = "http://127.0.0.1:" + std::to_string(RefusedPort());
  // The proxy variables point at a dead port and the no-proxy lists are unset, so the request can
  // only succeed by ignoring them.
  test::ScopedEnv http_proxy("http_proxy", dead.c_str());
  test::ScopedEnv all_proxy("ALL_PROXY", dead.c_str());
  test::ScopedEnv no_proxy("NO_PROXY", nullptr);
  test::ScopedEnv no_proxy_lower("no_proxy", nullptr);
  HttpClient client;
  EXPECT_EQ(client.Get(server.Url("/direct"), {}), "direct");
  EXPECT_EQ(seen.size(), 1u);
}

}  // namespace
}  // namespace zlt
