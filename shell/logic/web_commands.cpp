/*
 * Builds the service's web and mail addresses and keeps the site address only in scrambled form.
 * The ZLT_SITE_ADDRESS build setting is scrambled at compile time by Scrambled and unscrambled on
 * first use by SiteAddress. ScrambleText and UnscrambleText run the same running-key steps at run
 * time. URL parameters are escaped by PercentEncoded, and the support mail body by MailBodyText.
 */
#include "shell/logic/web_commands.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/cp1251.h"

#ifndef ZLT_SITE_ADDRESS
#error "ZLT_SITE_ADDRESS (the service's web site) is a build setting"
#endif
#ifndef ZLT_SUPPORT_MAILBOX
#error "ZLT_SUPPORT_MAILBOX (the support mailbox) is a build setting"
#endif

namespace zlt {
namespace {

// The scrambler's running key: seed, multiplier (odd, so every step is a
// different key for a different byte) and addend.
constexpr uint16_t kSeed = 0xB75E;
constexpr uint16_t kMul = 0x6F4B;
constexpr uint16_t kAdd = 0x3D29;

// The next key depends on the stored byte, never the plain one, so scrambling and unscrambling,
// which both see the stored byte, step through the same keys; the 32-bit result is cut to 16 bits.
constexpr uint16_t NextKey(uint16_t key, unsigned char stored) {
  return uint16_t((uint32_t(key) + stored) * kMul + kAdd);
}

constexpr unsigned char ScrambleByte(unsigned char plain, uint16_t& key) {
  // Only the key's high byte masks the plain byte; with kSeed the first byte is XORed with 0xB7.
  const unsigned char stored = plain ^ (key >> 8);
  key = NextKey(key, stored);
  return stored;
}

constexpr unsigned char UnscrambleByte(unsigned char stored, uint16_t& key) {
  const unsigned char plain = stored ^ (key >> 8);
  // The same key step as ScrambleByte, fed the same stored byte, so the masks match.
  key = NextKey(key, stored);
  return plain;
}

// The literal is only read here, at compile time, so the plain address never
// reaches the object file.
template <size_t N>
consteval std::array<unsigned char, N - 1> Scrambled(const char (&plain)[N]) {
  // N counts the literal's terminating NUL; the array of N - 1 bytes leaves it out.
  std::array<unsigned char, N - 1> out{};
  uint16_t key = kSeed;
  for (size_t i = 0; i + 1 < N; ++i) out[i] = ScrambleByte(static_cast<unsigned char>(plain[i]), key);
  return out;
}

// Index sizeof - 2 is the last character before the NUL; the URL builders append "cgi-bin/..."
// straight after the site.
static_assert(sizeof(ZLT_SITE_ADDRESS) > 1 && ZLT_SITE_ADDRESS[sizeof(ZLT_SITE_ADDRESS) - 2] == '/',
              "the site address ends with '/'");
constexpr auto kScrambledSite = Scrambled(ZLT_SITE_ADDRESS);

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

void AppendEscape(std::string& out, unsigned char c) {
  constexpr char kHex[] = "0123456789ABCDEF";
  out += '%';
  // High nibble first, in upper case; '&' (0x26) becomes "%26".
  out += kHex[c >> 4];
  out += kHex[c & 15];
}

std::string PercentEncoded(std::string_view bytes) {
  std::string out;
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (IsUnreserved(c))
      out += ch;
    else
      AppendEscape(out, c);
  }
  return out;
}

// The support text (UTF-8); each "/" is a line break of the mail.
constexpr std::string_view kSupportText =
    "Уважаемая служба поддержки Zeltravia VURE!//"
    "Перед тем как писать Вам я ВНИМАТЕЛЬНО прочел(ла) справку к программе,/"
    "но к сожалению не нашел(ла) там ответ на интересующий меня вопрос./////"
    "С уважением, пользователь под ником ";

// The support text as mailto body text: blanks and line breaks escaped,
// non-ASCII bytes as %XX, the rest of ASCII as it stands (the text holds no
// '&', '#', '%', '?' or '=').
std::string MailBodyText(std::string_view utf8) {
  std::string out;
  for (char ch : utf8) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == ' ')
      out += "%20";
    else if (c == '/')
      out += "%0D%0A";
    else if (c >= 0x80)
      AppendEscape(out, c);
    else
      out += ch;
  }
  return out;
}

}  // namespace

std::string ScrambleText(const std::string& plain) {
  // The key restarts at kSeed on every call, so each text scrambles and unscrambles on its own,
  // byte for byte and of the same length.
  std::string out(plain.size(), '\0');
  uint16_t key = kSeed;
  for (size_t i = 0; i < plain.size(); ++i)
    out[i] = static_cast<char>(ScrambleByte(static_cast<unsigned char>(plain[i]), key));
  return out;
}

std::string UnscrambleText(const std::string& stored) {
  std::string out(stored.size(), '\0');
  uint16_t key = kSeed;
  for (size_t i = 0; i < stored.size(); ++i)
    out[i] = static_cast<char>(UnscrambleByte(static_cast<unsigned char>(stored[i]), key));
  return out;
}

const std::string& SiteAddress() {
  // Unscrambled once, on the first call; every later call returns the same string.
  static const std::string site =
      UnscrambleText(std::string(kScrambledSite.begin(), kScrambledSite.end()));
  return site;
}

std::string UpdateServerAddress() {
  const char* server = std::getenv("ZLT_UPDATE_SERVER");
  // Both an unset and an empty variable fall back to the site.
  if (server == nullptr || *server == '\0') return SiteAddress();
  std::string address = server;
  // The address is non-empty here, so back() is valid; a missing '/' is added but never doubled.
  if (address.back() != '/') address += '/';
  return address;
}

const std::string& SupportMailbox() {
  static const std::string mailbox = ZLT_SUPPORT_MAILBOX;
  return mailbox;
}

std::string AccountPageUrl(const std::string& site, const std::string& login,
                           const std::string& password) {
  // Login and password are escaped byte by byte with no charset conversion, so Windows-1251
  // letters appear as their single-byte escapes.
  return site + "cgi-bin/zeltravia.cgi?func=login_enter&login=" + PercentEncoded(login) +
         "&pwd=" + PercentEncoded(password);
}

std::string NewsPageUrl(const std::string& site) {
  return site + "cgi-bin/zeltravia.cgi?func=page_news_zeltravia";
}

std::string SupportMailUrl(const std::string& mailbox, const std::string& login) {
  // The login is converted from Windows-1251 to UTF-8 before escaping, matching the UTF-8 body; a
  // closing '.' always follows, even for an empty login.
  return "mailto:" + mailbox + "?subject=Zeltravia%20VEDE%20v14.02.2007&Body=" +
         MailBodyText(kSupportText) + PercentEncoded(Cp1251ToUtf8(login)) + ".";
}

}  // namespace zlt
