#pragma once
// The addresses the guide's web commands open, and the site address kept
// scrambled in the program. Texts are Windows-1251 in, and the addresses
// come out as URL text (ASCII with %XX escapes of the CP1251 bytes, except
// the support mail, whose body the mail program takes as UTF-8 escapes).

#include <string>

namespace zlt {

// The service's web site, ending with "/" (a build setting kept scrambled
// in the binary; unscrambled on first use).
const std::string& SiteAddress();
// The support mailbox (a build setting).
const std::string& SupportMailbox();

// siteAddress + "cgi-bin/zeltravia.cgi?func=login_enter&login=" + login +
// "&pwd=" + password, login and password percent-encoded so that no
// character of theirs can end the parameter or add another.
std::string AccountPageUrl(const std::string& site, const std::string& login,
                           const std::string& password);
// siteAddress + "cgi-bin/zeltravia.cgi?func=page_news_zeltravia".
std::string NewsPageUrl(const std::string& site);
// "mailto:" + mailbox + "?subject=Zeltravia%20VEDE%20v14.02.2007&Body=..."
// with the support text and the login; in that text every space is "%20"
// and every "/" is "%0D%0A"; the login's own characters are
// percent-encoded.
std::string SupportMailUrl(const std::string& mailbox, const std::string& login);

// The running-key scrambler of the site address: each byte XOR the key's
// high byte, then key = (key + stored byte) * kMul + kAdd (mod 65536).
std::string ScrambleText(const std::string& plain);
std::string UnscrambleText(const std::string& stored);

}  // namespace zlt
