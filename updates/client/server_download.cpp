/*
 * Wraps the two server requests so that every failure leaves as a DownloadError. Request maps
 * HttpError kinds and empty answers; the fetch methods map the parser's ServerAnswerError and the
 * session's UpdateError. FetchChannelList fills a ChannelChoice that FetchSchedules later reads
 * for its request body.
 */
#include "updates/client/server_download.h"

#include <vector>

#include "base/cp1251.h"
#include "updates/update_error.h"
#include "updates/update_session.h"

namespace zlt {

std::string ServerDownload::Request(const std::string& url, const std::string* body, bool schedule,
                                    const HttpProgress& progress) {
  std::string answer;
  try {
    answer = body ? http_.Post(url, *body, account_.proxy, progress) : http_.Get(url, account_.proxy, progress);
  } catch (const HttpError& e) {
    // kTransfer and kProxy both become kTransfer; the proxy's details survive only in the message
    // UserMessage builds.
    DownloadError::Kind kind = DownloadError::Kind::kTransfer;
    if (e.kind() == HttpError::Kind::kConnect) kind = DownloadError::Kind::kNoConnection;
    if (e.kind() == HttpError::Kind::kCancelled) kind = DownloadError::Kind::kCancelled;
    throw DownloadError(kind, UserMessage(e, schedule));
  }
  // An empty reply that libcurl accepted counts as no connection, with the message for the request
  // made.
  if (answer.empty()) throw DownloadError(DownloadError::Kind::kNoConnection, NoConnectionMessage(schedule));
  return answer;
}

void ServerDownload::FetchChannelList(ChannelChoice& choice, const LoadedSet& loaded, TDateTime today,
                                      const HttpProgress& progress) {
  const std::string answer = Request(
      ChannelListUrl(account_.base, account_.login, account_.password, account_.language), nullptr, false, progress);
  try {
    // ServerAnswerError can come from the parser or from BuildFromOffers; either way what() is
    // already the user's message.
    choice.BuildFromOffers(ParseChannelListAnswer(answer), loaded, today);
  } catch (const ServerAnswerError& e) {
    throw DownloadError(DownloadError::Kind::kServerAnswer, e.what());
  }
}

size_t ServerDownload::FetchSchedules(const ChannelChoice& choice, UpdateSession& session,
                                      const HttpProgress& progress) {
  const std::string body = choice.ScheduleRequestBody();
  std::string reply = Request(
      ScheduleUrl(account_.base, account_.login, account_.password, account_.language, account_.lang_checked), &body,
      true, progress);
  // Only the first six bytes are copied and upper-cased, so the test costs the same however long
  // the reply is; it runs before the session sees any bytes.
  if (UpperCase(reply.substr(0, 6)) == "ERROR:") {
    const std::vector<std::string> lines = SplitAnswerLines(reply);
    throw DownloadError(DownloadError::Kind::kServerAnswer, lines.size() >= 2 ? lines[1] : WrongAnswerMessage());
  }
  // Taken before the move, since a moved-from string's size is unspecified.
  const size_t size = reply.size();
  try {
    session.TakeReply(std::move(reply));
  } catch (const UpdateError& e) {
    throw DownloadError(DownloadError::Kind::kData, e.what());
  }
  return size;
}

}  // namespace zlt
