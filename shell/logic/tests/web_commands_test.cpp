// The web commands' addresses: the account and news pages, the support
// mail, and the scrambled site address.
#include "shell/logic/web_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

#include "base/cp1251.h"
#include "engine/tests/test_util.h"

namespace zlt {
namespace {

// Every URL case expects this site as its prefix; it ends with '/', since the builders join
// "cgi-bin/..." directly onto it.
constexpr const char* kSite = "https://tv.example.org/";

// False for any blank or control byte, and for any byte 0x7f and above whether char is signed or
// not, so a raw space or unescaped non-ASCII byte fails.
bool IsPureAscii(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

// %XX escapes back to bytes; anything else as it stands.
std::string PercentDecoded(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Needs two characters after the '%'; a '%' among the last two characters is copied as it
    // stands. "%2F" gives '/'.
    if (s[i] == '%' && i + 2 < s.size()) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The cases cover the empty fields, kept unreserved "-._~", reserved '&' and '=' that would
// otherwise start a parameter, a space as %20 rather than '+', and Windows-1251 bytes as
// upper-case escapes.
TEST(WebCommandsTest, AccountPageUrlEncodesLoginAndPassword) {
  struct Case {
    std::string login, password, expected_tail;
  } cases[] = {
      {"", "", "login=&pwd="},
      {"Ivan_Petrov-1.0~", "abcXYZ789", "login=Ivan_Petrov-1.0~&pwd=abcXYZ789"},
      {"a&pwd=x", "p=q&r", "login=a%26pwd%3Dx&pwd=p%3Dq%26r"},
      {"two words", "100%/#?+", "login=two%20words&pwd=100%25%2F%23%3F%2B"},
      {Utf8ToCp1251("Вася"), Utf8ToCp1251("ёЯ"), "login=%C2%E0%F1%FF&pwd=%B8%DF"},  // CP1251 bytes
  };
  for (const Case& c : cases)
    EXPECT_EQ(AccountPageUrl(kSite, c.login, c.password),
              std::string(kSite) + "cgi-bin/zeltravia.cgi?func=login_enter&" + c.expected_tail);
}

TEST(WebCommandsTest, NewsPageUrl) {
  EXPECT_EQ(NewsPageUrl(kSite), "https://tv.example.org/cgi-bin/zeltravia.cgi?func=page_news_zeltravia");
}

TEST(WebCommandsTest, SupportMailUrl) {
  // The fixed prefix each mail URL must start with; the body parameter follows it.
  const std::string start = "mailto:help@tv.example.org?subject=Zeltravia%20VEDE%20v14.02.2007&Body=";
  // What the body decodes to: line breaks are CR LF, and the login and '.' come last.
  const std::string text =
      "Уважаемая служба поддержки Zeltravia VURE!\r\n\r\n"
      "Перед тем как писать Вам я ВНИМАТЕЛЬНО прочел(ла) справку к программе,\r\n"
      "но к сожалению не нашел(ла) там ответ на интересующий меня вопрос.\r\n\r\n\r\n\r\n\r\n"
      "С уважением, пользователь под ником ";
  struct Case {
    std::string login_utf8;
    std::string encoded_login;
  } cases[] = {
      {"", ""},
      {"Ivan_Petrov", "Ivan_Petrov"},
      {"a/b&Body=c d", "a%2Fb%26Body%3Dc%20d"},  // no line break, no new parameter
      {"Вася", "%D0%92%D0%B0%D1%81%D1%8F"},       // the UTF-8 bytes
  };
  for (const Case& c : cases) {
    // The login is passed in Windows-1251, yet it is expected in the body as UTF-8 escapes.
    const std::string url = SupportMailUrl("help@tv.example.org", Utf8ToCp1251(c.login_utf8));
    ASSERT_EQ(url.rfind(start, 0), 0u) << url;
    EXPECT_TRUE(IsPureAscii(url)) << url;
    const std::string body = url.substr(start.size());
    // The three opening letters each take two UTF-8 bytes, so six escapes of three characters each
    // make 18.
    EXPECT_EQ(body.substr(0, 18), "%D0%A3%D0%B2%D0%B0");  // "Ува"
    EXPECT_NE(body.find("Zeltravia%20VURE!%0D%0A%0D%0A%D0%9F"), std::string::npos);
    // Even a login holding "&Body=" leaves no '&' in the body, so no further parameter can begin.
    EXPECT_EQ(body.find('&'), std::string::npos);
    // The tail is the escaped login plus '.', which for the empty login is just ".".
    EXPECT_EQ(body.substr(body.size() - c.encoded_login.size() - 1), c.encoded_login + ".");
    EXPECT_EQ(PercentDecoded(body), text + c.login_utf8 + ".");
  }
}

TEST(WebCommandsTest, ScrambleRoundTrip) {
  // The texts include the empty text, a NUL and high bytes (hence the explicit length 5), and a
  // 300-byte run.
  const std::vector<std::string> texts = {"", "/", "http://guide.example.com/tv/", "aaaaaaaaaaaaaaaa",
                                          std::string("\0\xff\x80 z", 5), std::string(300, '/')};
  for (const std::string& plain : texts) {
    const std::string stored = ScrambleText(plain);
    EXPECT_EQ(stored.size(), plain.size());
    if (!plain.empty()) {
      // Holds for each of these inputs: the scrambled form differs from the plain text.
      EXPECT_NE(stored, plain);
    }
    EXPECT_EQ(UnscrambleText(stored), plain);
  }
  // The key runs on: a repeated byte does not come out as a repeated byte.
  const std::string run = ScrambleText(std::string(16, 'a'));
  // Of the 15 bytes after the first, more than 10 must differ from it.
  EXPECT_GT(std::count_if(run.begin() + 1, run.end(), [&](char c) { return c != run[0]; }), 10);
}

TEST(WebCommandsTest, SiteAddressIsNotInTheProgramAsText) {
  const std::string& site = SiteAddress();
  ASSERT_GT(site.size(), 8u);
  EXPECT_EQ(site.back(), '/');
  EXPECT_EQ(site.rfind("http", 0), 0u) << site;
  EXPECT_EQ(UnscrambleText(ScrambleText(site)), site);

  // Reads the running test program's own bytes through the Linux /proc file system.
  std::ifstream exe("/proc/self/exe", std::ios::binary);
  const std::string program((std::istreambuf_iterator<char>(exe)), std::istreambuf_iterator<char>());
  ASSERT_GT(program.size(), 10000u);
  EXPECT_EQ(program.find(site), std::string::npos);
  // The mailbox is stored as plain text, so finding it shows that the read and the search work.
  EXPECT_NE(program.find(SupportMailbox()), std::string::npos);  // the search itself does find text
}

TEST(WebCommandsTest, UpdateServerAddressFromTheEnvironment) {
  struct Case {
    const char* variable;  // null: unset
    std::string address;
  };
  // Unset and empty both fall back to the site, and a trailing '/' is added when missing.
  const std::vector<Case> cases = {
      {nullptr, SiteAddress()},
      {"", SiteAddress()},
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/"},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080/"},
      {"http://localhost/zlt", "http://localhost/zlt/"},
  };
  for (const Case& c : cases) {
    // For the null case the variable is unset, as the Case comment says.
    test::ScopedEnv env("ZLT_UPDATE_SERVER", c.variable);
    EXPECT_EQ(UpdateServerAddress(), c.address) << (c.variable ? c.variable : "(unset)");
  }
}

}  // namespace
}  // namespace zlt
