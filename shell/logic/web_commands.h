#pragma once
// The addresses the guide's web commands open, and the site address kept
// scrambled in the program. Texts are Windows-1251 in, and the addresses
// come out as URL text: pure ASCII, with %XX escapes of the CP1251 bytes,
// except the support mail, whose body the mail program takes as %XX escapes
// of UTF-8.

#include <string>

namespace zlt {

// The service's web site, ending with "/" (a build setting kept scrambled
// in the binary; unscrambled on first use).
const std::string& SiteAddress();
// Where the update wizard sends its requests: $ZLT_UPDATE_SERVER when set
// and not empty (a local schedule server, a test's), with a "/" added when
// it lacks one; else SiteAddress(). Read at each call.
std::string UpdateServerAddress();
// The support mailbox (a build setting).
const std::string& SupportMailbox();

// site + "cgi-bin/zeltravia.cgi?func=login_enter&login=" + login +
// "&pwd=" + password, login and password percent-encoded (every byte but
// the unreserved A-Z a-z 0-9 - . _ ~ as %XX, upper-case hex) so that no
// character of theirs can end the parameter or add another.
std::string AccountPageUrl(const std::string& site, const std::string& login,
                           const std::string& password);
// site + "cgi-bin/zeltravia.cgi?func=page_news_zeltravia".
std::string NewsPageUrl(const std::string& site);
// "mailto:" + mailbox + "?subject=Zeltravia%20VEDE%20v14.02.2007&Body=..."
// with the support text and the login; in that text every space is "%20",
// every "/" is "%0D%0A" (a line break) and every Cyrillic letter the %XX of
// its UTF-8 bytes. The login is converted to UTF-8 and percent-encoded as
// a whole (unreserved ASCII kept), so a "/" or "&" of its own stays a
// character of the login.
std::string SupportMailUrl(const std::string& mailbox, const std::string& login);

// The running-key scrambler of the site address: each byte XOR the key's
// high byte, then key = (key + stored byte) * kMul + kAdd (mod 65536).
// The same length out as in.
std::string ScrambleText(const std::string& plain);
std::string UnscrambleText(const std::string& stored);

}  // namespace zlt
