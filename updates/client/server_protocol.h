#pragma once
// The schedule server's two requests and the channel-list answer, as plain
// functions over texts. Every text is Windows-1251 bytes.
//
// Both requests go to one script below the service's base address (which
// ends where the script path can be appended, "http://host/"):
//   channel list  GET  cgi-bin/zeltravialite.cgi?func=gettvp&login=L&pwd=D[&lang=N]
//   schedules     POST cgi-bin/zeltravialite.cgi?func=savetvp&login=L&pwd=D&type=2[&lang=N]
// L is the login URL-encoded (bytes other than A-Z a-z 0-9 - _ . ~ as %XX),
// D the PasswordDigest. The password itself is never sent.
//
// The channel-list answer is text, one item per line (LF or CR LF):
//   "ERROR:" (any letter case) at the start of line 1: line 2 is a message
//            for the user;
//   otherwise line 1 the format version (1), line 2 the account (a whole
//   number), line 3 unused, then one offer per line:
//            name "=" L "%" C and 11 more characters,
//   where L (the programme file's stem) begins with the week's Monday as
//   "yyyy-mm-dd" and C is the channel file's stem.
// The schedule answer is a block stream without header
// (UpdateSession::TakeReply).

#include <stdexcept>
#include <string>
#include <vector>

namespace zlt {

// The language number with which no "&lang=" is sent (Russian).
inline constexpr int kDefaultLanguage = 1049;

// The script path below the base address.
inline constexpr char kServerScript[] = "cgi-bin/zeltravialite.cgi";

// A channel-list answer the guide cannot use. what() is the message for the
// user (Windows-1251).
class ServerAnswerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// 32 upper-case hexadecimal digits of the MD5 of the password's bytes.
std::string PasswordDigest(const std::string& password);

// Bytes other than A-Z a-z 0-9 - _ . ~ as "%XX" (upper-case hex).
std::string UrlEncode(const std::string& bytes);

// The channel-list request: "&lang=N" unless `language` is 1049.
std::string ChannelListUrl(const std::string& base, const std::string& login,
                           const std::string& password, int language);

// The schedule request: "&lang=N" only when `language` is not 1049 and the
// user asked for schedules in the chosen language (`lang_checked`).
std::string ScheduleUrl(const std::string& base, const std::string& login,
                        const std::string& password, int language, bool lang_checked);

// The offer lines of a channel-list answer: its lines from the fourth on,
// as they stand (lines without "=" included; ChannelChoice skips them).
// Throws ServerAnswerError with
//   line 2                                   an "ERROR:" answer of two lines or more;
//   "Сервер вернул неправильную информацию." fewer than three lines ("ERROR:"
//                                            alone too), a version or an account
//                                            line that is not a whole number;
//   "Изменился формат данных ..."            a version other than 1.
std::vector<std::string> ParseChannelListAnswer(const std::string& body);

// The messages, for callers that detect the cases themselves.
std::string WrongAnswerMessage();
std::string FormatChangedMessage();

// Splits text into lines at LF, dropping a CR before it; a line break at the
// very end does not start another line.
std::vector<std::string> SplitAnswerLines(const std::string& text);

}  // namespace zlt
