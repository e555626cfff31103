/*
 * Builds the two request addresses from one shared prefix (Query) and reads the channel-list
 * answer line by line. Query appends the URL-encoded login and the password's MD5 digest. The two
 * URL builders differ only in func, the fixed "&type=2" and the condition for "&lang=".
 * ParseChannelListAnswer uses SplitAnswerLines and checks the header lines before returning the
 * offers untouched.
 */
#include "updates/client/server_protocol.h"

#include <charconv>
#include <cstdint>

#include "base/cp1251.h"
#include "base/md5.h"

namespace zlt {
namespace {

// Whether `line`, blanks around it aside, is a whole decimal number; its
// value in `value`.
bool ParseWholeNumber(std::string_view line, int64_t& value) {
  // from_chars accepts neither blanks nor a leading '+', hence the trimming; a leading '-' is
  // accepted. Example: " 1\t" gives 1, while "1x" fails because end stops before the x.
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!line.empty() && blank(line.front())) line.remove_prefix(1);
  while (!line.empty() && blank(line.back())) line.remove_suffix(1);
  if (line.empty()) return false;
  const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), value);
  return ec == std::errc() && end == line.data() + line.size();
}

std::string LanguageParameter(int language) {
  char digits[16];
  // Any int, its sign included, fits in sixteen characters. Example: 1058 gives "&lang=1058".
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, language);
  return "&lang=" + std::string(digits, ec == std::errc() ? end : digits);
}

std::string Query(const std::string& base, const char* func, const std::string& login,
                  const std::string& password) {
  return base + kServerScript + "?func=" + func + "&login=" + UrlEncode(login) +
         "&pwd=" + PasswordDigest(password);
}

}  // namespace

std::string PasswordDigest(const std::string& password) { return Md5HexUpper(password); }

std::string UrlEncode(const std::string& bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    // Only URL-unreserved characters pass; every other byte, including Windows-1251 letters above
    // 127, is escaped. Example: a space, 0x20, becomes "%20".
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string ChannelListUrl(const std::string& base, const std::string& login,
                           const std::string& password, int language) {
  std::string url = Query(base, "gettvp", login, password);
  if (language != kDefaultLanguage) url += LanguageParameter(language);
  return url;
}

std::string ScheduleUrl(const std::string& base, const std::string& login,
                        const std::string& password, int language, bool lang_checked) {
  std::string url = Query(base, "savetvp", login, password) + "&type=2";
  if (language != kDefaultLanguage && lang_checked) url += LanguageParameter(language);
  return url;
}

std::string WrongAnswerMessage() {
  static const std::string text = Utf8ToCp1251("Сервер вернул неправильную информацию.");
  return text;
}

std::string FormatChangedMessage() {
  static const std::string text = Utf8ToCp1251(
      "Изменился формат данных для обновления телепрограммы. Скачайте новую версию "
      "Zeltravia VURE c оффициального сайта программы.");
  return text;
}

std::vector<std::string> SplitAnswerLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    // Example: "a\r\n\nb" gives "a", "" and "b"; "a\n" gives only "a", because at then reaches the
    // end; empty text gives no lines.
    size_t end = text.find('\n', at);
    const size_t next = end == std::string::npos ? text.size() : end + 1;
    if (end == std::string::npos) end = text.size();
    size_t stop = end;
    // Only a CR inside this line is dropped: for "\r\n" alone, stop moves back to at and the line
    // is empty.
    if (stop > at && text[stop - 1] == '\r') --stop;
    lines.push_back(text.substr(at, stop - at));
    at = next;
  }
  return lines;
}

std::vector<std::string> ParseChannelListAnswer(const std::string& body) {
  std::vector<std::string> lines = SplitAnswerLines(body);
  // An "ERROR:" text of a single line falls through to the length check and gets the generic
  // message.
  if (!lines.empty() && UpperCase(lines[0]).starts_with("ERROR:") && lines.size() >= 2)
    throw ServerAnswerError(lines[1]);
  if (lines.size() < 3) throw ServerAnswerError(WrongAnswerMessage());
  int64_t version = 0, account = 0;
  if (!ParseWholeNumber(lines[0], version)) throw ServerAnswerError(WrongAnswerMessage());
  if (version != 1) throw ServerAnswerError(FormatChangedMessage());
  if (!ParseWholeNumber(lines[1], account)) throw ServerAnswerError(WrongAnswerMessage());
  // Offers start at index 3, after the version, the account and the unused line.
  return std::vector<std::string>(lines.begin() + 3, lines.end());
}

}  // namespace zlt
