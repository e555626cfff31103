// The served folder written from update data and read back, the file-name
// rule, and the accounts file.
#include "tools/zlt_serve/served_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "base/cp1251.h"
#include "base/datetime.h"
#include "engine/tests/test_util.h"
#include "tools/zlt_serve/accounts.h"
#include "updates/blocks.h"
#include "updates/client/server_protocol.h"

namespace zlt::serve {
namespace {

// Turns UTF-8 literals into the CP1251 form used for names, logins and digests below.
std::string W(const char* utf8) { return Utf8ToCp1251(utf8); }

// An update file of `names`, each described and with one programme.
std::string WeekFile(TDateTime monday, const std::vector<std::string>& names) {
  // One header for the week, then for each name a channel block followed by its programme block.
  std::string data = EncodeUpdateHeader(monday, "test");
  for (const std::string& name : names) {
    AppendChannel(data, ChannelRecord{name, "", "", "", ""});
    // A single programme that starts 1.5 and ends 1.6 after monday, inside the week.
    AppendProgrammes(data, name, {ProgrammeRecord{monday + 1.5, monday + 1.6, 1, name + " news", ""}});
  }
  return data;
}

TEST(ServedFolderTest, WrittenWeeksAreServedWithTheirOffers) {
  test::TempDir dir;
  const TDateTime w1 = EncodeDate(2026, 12, 14), w2 = EncodeDate(2026, 12, 21);
  const std::string first = W("Первый"), second = "Second";
  const std::string week1 = WeekFile(w1, {first, second}), week2 = WeekFile(w2, {second});
  std::map<std::string, std::string> stems;
  // Two channels give four blocks and so four files. The second week's single channel gives two.
  EXPECT_EQ(WriteServedWeek(dir.path(), week1, stems), 4u);
  EXPECT_EQ(WriteServedWeek(dir.path(), week2, stems), 2u);
  // Stems are handed out in first-seen order and reused in the second week.
  EXPECT_EQ(stems, (std::map<std::string, std::string>{{first, "ch001"}, {second, "ch002"}}));
  EXPECT_EQ(test::FolderEntries(dir.path()), (std::vector<std::string>{"2026-12-14/", "2026-12-21/"}));
  EXPECT_EQ(test::FolderEntries(dir.File("2026-12-21")),
            (std::vector<std::string>{"2026-12-21_ch002.zlt_l", "ch002.zlt_c"}));
  // A stray top-level file that Load must warn about and skip.
  test::WriteFileBytes(dir.File("notes.txt"), "not served");

  std::vector<std::string> warnings;
  const ServedFolder folder = ServedFolder::Load(dir.path(), &warnings);
  // The only warning is for notes.txt, since every written file fits the layout.
  EXPECT_EQ(warnings.size(), 1u);  // notes.txt
  const std::string* l1 = folder.File("2026-12-14_ch001.zlt_l");
  const std::string* l2 = folder.File("2026-12-14_ch002.zlt_l");
  const std::string* l3 = folder.File("2026-12-21_ch002.zlt_l");
  ASSERT_TRUE(l1 && l2 && l3);
  const auto size = [](const std::string* f) {
    std::string digits = std::to_string(f->size());
    // Pads to ten digits, as the offer's size field does.
    return ":" + std::string(10 - digits.size(), '0') + digits;
  };
  // Offers follow week order, then file-name order within a week, so ch001 comes before ch002.
  EXPECT_EQ(folder.offers(), (std::vector<std::string>{first + "=2026-12-14_ch001%ch001" + size(l1),
                                                       second + "=2026-12-14_ch002%ch002" + size(l2),
                                                       second + "=2026-12-21_ch002%ch002" + size(l3)}));
  // A programme file is its week's block as the update file had it.
  BlockReader reader(week2, kUpdateHeaderSize);
  Block b;
  // WeekFile writes the channel block first.
  ASSERT_TRUE(reader.Next(b));  // the channel description
  EXPECT_EQ(*folder.File("ch002.zlt_c"), week2.substr(b.offset, b.end - b.offset));
  ASSERT_TRUE(reader.Next(b));
  EXPECT_EQ(*l3, week2.substr(b.offset, b.end - b.offset));
  EXPECT_EQ(folder.File("notes.txt"), nullptr);
  // ch001.zlt_c, one ch002.zlt_c (the second week's copy wins) and three programme files.
  EXPECT_EQ(folder.file_count(), 5u);

  // The answer the client reads: three header lines, then the offers.
  EXPECT_EQ(ParseChannelListAnswer(folder.ChannelListAnswer()), folder.offers());
}

TEST(ServedFolderTest, AFolderThatIsNotThereOrAFileOfTheWrongKind) {
  test::TempDir dir;
  EXPECT_THROW(ServedFolder::Load(dir.File("missing")), std::runtime_error);
  std::map<std::string, std::string> stems;
  WriteServedWeek(dir.path(), WeekFile(EncodeDate(2026, 12, 14), {"A"}), stems);
  // A channel file holding a programme block is refused, not served.
  std::rename(dir.File("2026-12-14/2026-12-14_ch001.zlt_l").c_str(), dir.File("2026-12-14/ch009.zlt_c").c_str());
  EXPECT_THROW(ServedFolder::Load(dir.path()), std::runtime_error);
}

TEST(ServedFolderTest, OnlyPlainNamesOfServedKindsAreAskedFor) {
  const struct {
    const char* name;
    bool plain;
  } kCases[] = {
      {"2026-12-14_ch001.zlt_l", true}, {"ch001.zlt_c", true},     {"", false},
      {"../accounts", false},            {"../x.zlt_l", false},     {"a/b.zlt_c", false},
      {"a\\b.zlt_c", false},             {"x..zlt_l", false},       {"ch001.zlt_lx", false},
      {"accounts", false},               {"/etc/passwd", false},
  };
  // Only whether a reason is given matters here. Its wording is not checked.
  for (const auto& c : kCases) EXPECT_EQ(CheckFileName(c.name).empty(), c.plain) << c.name;
}

TEST(AccountsTest, TheFileHoldsASlowHashOfTheDigestAndVerifies) {
  test::TempDir dir;
  const std::string path = dir.File("accounts");
  // AddUser is given the password in UTF-8. The digests checked below are taken of its CP1251
  // form.
  AddUser(path, "ivan", "секрет");
  AddUser(path, "Пётр", "other");
  AddUser(path, "ivan", "новый");  // replaces ivan's line

  const std::string text = test::ReadFileBytes(path);
  // The file keeps neither the digest nor the password itself.
  EXPECT_EQ(text.find(PasswordDigest(W("новый"))), std::string::npos);
  EXPECT_EQ(text.find("новый"), std::string::npos);
  // The hash starts right after the first tab, so a line is the login, a tab, then an argon2id
  // hash.
  EXPECT_EQ(text.find("$argon2id$"), text.find('\t') + 1);
  struct stat st{};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // Only the owner may read or write the accounts file.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  const auto accounts = Accounts::Load(path);
  // Two logins, because ivan's second AddUser replaced his line.
  EXPECT_EQ(accounts->size(), 2u);
  const std::string digest = PasswordDigest(W("новый"));
  std::string lower = digest;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Digest letter case does not matter, login case does, an empty digest never verifies, and a
  // login added in UTF-8 verifies in its CP1251 form.
  const struct {
    std::string login, digest;
    bool ok;
  } kCases[] = {
      {"ivan", digest, true},
      {"ivan", digest, true},  // now from memory
      {"ivan", lower, true},
      {"ivan", PasswordDigest(W("секрет")), false},  // the replaced password
      {"ivan", "", false},
      {"Ivan", digest, false},
      {W("Пётр"), PasswordDigest("other"), true},
      {"nobody", digest, false},
  };
  for (const auto& c : kCases) EXPECT_EQ(accounts->Verify(c.login, c.digest), c.ok) << c.login << " " << c.digest;
}

TEST(AccountsTest, MalformedFilesAndLoginsAreRefused) {
  test::TempDir dir;
  // The comment and blank lines come before the bad line, so only the line without a tab makes the
  // load fail.
  test::WriteFileBytes(dir.File("bad"), "# comment\n\nivan no tab here\n");
  EXPECT_THROW(Accounts::Load(dir.File("bad")), std::runtime_error);
  EXPECT_THROW(Accounts::Load(dir.File("missing")), std::runtime_error);
  // A login containing a tab and an empty login are both refused.
  EXPECT_THROW(AddUser(dir.File("accounts"), "a\tb", "x"), std::runtime_error);
  EXPECT_THROW(AddUser(dir.File("accounts"), "", "x"), std::runtime_error);
}

}  // namespace
}  // namespace zlt::serve
