#pragma once
// ServerDownload: the schedule server's two requests with their answers
// read, as the wizard's server pages and `zltdb download` run them.
//
//   1. FetchChannelList: GET the channel list, read the answer
//      (ParseChannelListAnswer) and build the choice from it.
//   2. FetchSchedules: POST the choice's request body and hand the reply to
//      an UpdateSession (TakeReply), which then imports it.
//
// Errors: DownloadError, what() the wizard's message (Windows-1251) and
// kind() for the caller's own reaction (zltdb's exit status):
//   kNoConnection  no connection, or an empty answer
//   kServerAnswer  an "ERROR:" answer, a version other than 1, an answer
//                  that cannot be read
//   kTransfer      the transfer broke off, an HTTP error status, the proxy
//   kCancelled     HttpClient::Cancel (the message is empty)
//   kData          the schedule reply's blocks cannot be read (the
//                  session's UpdateError text)
// A schedule reply that is an "ERROR:" text (the server refusing the
// account) is kServerAnswer with its second line, rather than data that
// import nothing.
//
// Threading: as HttpClient; the client may be cancelled from another
// thread while a fetch runs.

#include <stdexcept>
#include <string>
#include <utility>

#include "base/datetime.h"
#include "updates/client/channel_choice.h"
#include "updates/client/http_client.h"
#include "updates/client/server_protocol.h"

namespace zlt {

class UpdateSession;

struct ServerAccount {
  std::string base;             // the service's address, ending in "/"
  std::string login, password;  // Windows-1251
  int language = kDefaultLanguage;
  bool lang_checked = false;    // schedules in the chosen language when possible
  ProxyOptions proxy;
};

class DownloadError : public std::runtime_error {
 public:
  enum class Kind { kNoConnection, kServerAnswer, kTransfer, kCancelled, kData };
  DownloadError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

class ServerDownload {
 public:
  // `http` must outlive this object.
  ServerDownload(HttpClient& http, ServerAccount account) : http_(http), account_(std::move(account)) {}

  // Replaces `choice`'s entries with the server's offers.
  void FetchChannelList(ChannelChoice& choice, const LoadedSet& loaded, TDateTime today,
                        const HttpProgress& progress = {});
  // Requests what `choice` has chosen and gives the reply to `session`
  // (which must not have begun its import). Returns the reply's size.
  size_t FetchSchedules(const ChannelChoice& choice, UpdateSession& session, const HttpProgress& progress = {});

 private:
  std::string Request(const std::string& url, const std::string* body, bool schedule, const HttpProgress& progress);

  HttpClient& http_;
  ServerAccount account_;
};

}  // namespace zlt
