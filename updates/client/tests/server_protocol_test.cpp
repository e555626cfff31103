// The schedule server's requests and the channel-list answer: the digest,
// the two addresses with their "&lang=" rules, and every way an answer is
// read or refused.
#include "updates/client/server_protocol.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/cp1251.h"

namespace zlt {
namespace {

// Windows-1251 bytes, the encoding the password digest and the answers use.
std::string W(const char* utf8) { return Utf8ToCp1251(utf8); }

TEST(ServerProtocolTest, PasswordDigestIsUpperHexMd5OfTheBytes) {
  // Digests from md5sum over the password's bytes (the Cyrillic one in
  // Windows-1251).
  EXPECT_EQ(PasswordDigest("secret"), "5EF50BDFAEBA5BE9DABDC9804099A663");
  EXPECT_EQ(PasswordDigest(W("пароль")), "744E0434EAABF4ABF0A49FF1AA7EFC02");
  // An empty password still gets a digest, that of empty input.
  EXPECT_EQ(PasswordDigest(""), "D495655882F9D46F63A4F23FEACB0C09");
}

TEST(ServerProtocolTest, RequestAddresses) {
  // The trailing slash of base is kept and the path follows it directly.
  const std::string base = "http://tv.example/";
  const std::string pwd = "5EF50BDFAEBA5BE9DABDC9804099A663";  // "secret"
  const struct {
    std::string login;
    int language;
    bool lang_checked;
    std::string list, schedule;
  } kCases[] = {
      {"ivan", 1049, false,
       "http://tv.example/cgi-bin/zeltravialite.cgi?func=gettvp&login=ivan&pwd=" + pwd,
       "http://tv.example/cgi-bin/zeltravialite.cgi?func=savetvp&login=ivan&pwd=" + pwd + "&type=2"},
      {"ivan", 1049, true,
       "http://tv.example/cgi-bin/zeltravialite.cgi?func=gettvp&login=ivan&pwd=" + pwd,
       "http://tv.example/cgi-bin/zeltravialite.cgi?func=savetvp&login=ivan&pwd=" + pwd + "&type=2"},
      {"ivan", 1058, false,
       "http://tv.example/cgi-bin/zeltravialite.cgi?func=gettvp&login=ivan&pwd=" + pwd + "&lang=1058",
       "http://tv.example/cgi-bin/zeltravialite.cgi?func=savetvp&login=ivan&pwd=" + pwd + "&type=2"},
      {"ivan", 1058, true,
       "http://tv.example/cgi-bin/zeltravialite.cgi?func=gettvp&login=ivan&pwd=" + pwd + "&lang=1058",
       "http://tv.example/cgi-bin/zeltravialite.cgi?func=savetvp&login=ivan&pwd=" + pwd + "&type=2&lang=1058"},
      // The login URL-encoded byte by byte ("Ив" in Windows-1251 is C8 E2).
      {W("Ив a&b=c+d/e_f.g~h-i%"), 1049, false,
       "http://tv.example/cgi-bin/zeltravialite.cgi?func=gettvp&login=%C8%E2%20a%26b%3Dc%2Bd%2Fe_f.g~h-i%25&pwd=" + pwd,
       "http://tv.example/cgi-bin/zeltravialite.cgi?func=savetvp&login=%C8%E2%20a%26b%3Dc%2Bd%2Fe_f.g~h-i%25&pwd=" +
           pwd + "&type=2"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.login + " " + std::to_string(c.language) + (c.lang_checked ? " checked" : ""));
    // The login is percent-encoded per Windows-1251 byte with upper-case hex and a space as %20,
    // while letters, digits and "_.~-" stay as they are; "%" itself becomes %25.
    EXPECT_EQ(ChannelListUrl(base, c.login, "secret", c.language), c.list);
    EXPECT_EQ(ScheduleUrl(base, c.login, "secret", c.language, c.lang_checked), c.schedule);
  }
}

TEST(ServerProtocolTest, ChannelListAnswers) {
  const std::string wrong = W("Сервер вернул неправильную информацию.");
  const struct {
    const char* name;
    std::string body;
    std::vector<std::string> offers;  // when accepted
    std::optional<std::string> error;
  } kCases[] = {
      {"three lines, no offers", "1\n5\n\n", {}, std::nullopt},
      {"offers after line 3, LF and CR LF, last line without a break",
       "1\r\n5\r\nx\r\nA=2026-12-21a%Ca0123456789a\nno offer\r\nB=2026-12-21b%Cb0123456789b",
       {"A=2026-12-21a%Ca0123456789a", "no offer", "B=2026-12-21b%Cb0123456789b"}, std::nullopt},
      {"blanks around the numbers", " 1 \n\t7\nx\n", {}, std::nullopt},
      {"ERROR: alone", "ERROR:\n", {}, wrong},
      {"error: and a message", W("error: login\nНеверный пароль\nmore\n"), {}, W("Неверный пароль")},
      {"ERROR: and an empty message line", "ERROR:\r\n\r\n", {}, ""},
      {"empty", "", {}, wrong},
      {"two lines", "1\n5\n", {}, wrong},
      {"version 2", "2\n5\n\n", {}, W("Изменился формат данных для обновления телепрограммы. Скачайте новую версию "
                                      "Zeltravia VURE c оффициального сайта программы.")},
      {"version not a number", "one\n5\n\n", {}, wrong},
      {"version with trailing text", "1x\n5\n\n", {}, wrong},
      {"account not a number", "1\nfive\n\n", {}, wrong},
      {"account empty", "1\n\n\n", {}, wrong},
  };
  // Numbers may have blanks around them but no other text; fewer than three lines, an empty answer
  // included, are refused with the general text.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    try {
      // CR before LF is dropped and a last line without a break still counts; "no offer" is passed
      // on, left for the channel list to skip.
      const std::vector<std::string> offers = ParseChannelListAnswer(c.body);
      EXPECT_FALSE(c.error.has_value()) << "accepted";
      EXPECT_EQ(offers, c.offers);
    } catch (const ServerAnswerError& e) {
      // The message is printed in UTF-8 so a wrong refusal is readable.
      ASSERT_TRUE(c.error.has_value()) << "refused with " << Cp1251ToUtf8(e.what());
      EXPECT_EQ(std::string(e.what()), *c.error);
    }
  }
}

}  // namespace
}  // namespace zlt
