// The service password in tSysInfo: stored protected only when remembered
// and when the protected form fits the field, read back through the store.
#include "shell/logic/service_password.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/cp1251.h"
#include "engine/tests/test_util.h"
#include "shell/logic/secret_store.h"

namespace zlt::test {
namespace {

// Each test gets its own temporary folder, so the key file is created fresh by the first protected
// write.
class ServicePasswordTest : public ::testing::Test {
 protected:
  TempDir tmp_;
  SecretStore store_{tmp_.File("config/zeltravia-vure/secret.key")};
};

TEST_F(ServicePasswordTest, StoredOnlyWhenRememberedAndTheProtectedFormFits) {
  struct Case {
    std::string password;
    bool remember;
    bool stored;  // the field holds the password (protected), else ""
  };
  const std::vector<Case> cases = {
      {"hunter2", true, true},
      {"hunter2", false, false},
      {Utf8ToCp1251("пароль"), true, true},
      {std::string(28, 'a'), true, true},
      {std::string(29, 'a'), true, true},   // 8 + base64(24 + 16 + 29) = 100 bytes
      {std::string(30, 'a'), true, false},  // 104 bytes: kept for this run only
      {std::string(100, 'a'), true, false},
      {std::string(100, 'a'), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password.size());
    const std::string field = StoredServicePassword(c.password, c.remember, store_);
    // Every field, whether stored or not, stays within the limit; a password that would not fit
    // leaves the field empty.
    EXPECT_LE(field.size(), kSysInfoTextLimit);
    if (c.stored) {
      EXPECT_TRUE(SecretStore::IsProtected(field)) << field;
      // The protected field must not contain the plain password.
      EXPECT_EQ(field.find(c.password), std::string::npos);
      EXPECT_EQ(ReadServicePassword(field, store_), c.password);
    } else {
      EXPECT_EQ(field, "");
    }
  }
}

TEST_F(ServicePasswordTest, ReadingAnOldPlainValueAndOneThatDoesNotOpen) {
  // A value without the prefix is returned as it is, and an empty field reads as empty.
  EXPECT_EQ(ReadServicePassword("plain-old", store_), "plain-old");
  EXPECT_EQ(ReadServicePassword("", store_), "");
  TempDir other_dir;
  SecretStore other(other_dir.File("secret.key"));
  const std::string elsewhere = StoredServicePassword("hunter2", true, other);
  ASSERT_TRUE(SecretStore::IsProtected(elsewhere));
  // A value protected under another key file reads back as "", not as its raw text.
  EXPECT_EQ(ReadServicePassword(elsewhere, store_), "");
}

TEST_F(ServicePasswordTest, ThisRunsPasswordWinsOverTheField) {
  // Before Keep, Current opens the field through the store; after Keep it returns the kept
  // password even when the field is "" because the password was too long or not remembered.
  ServicePasswordMemory memory;
  const std::string stored = StoredServicePassword("from-last-run", true, store_);
  EXPECT_FALSE(memory.has_password());
  EXPECT_EQ(memory.Current(stored, store_), "from-last-run");

  const std::string long_password(40, 'z');
  const std::string field = memory.Keep(long_password, true, store_);
  EXPECT_EQ(field, "");
  EXPECT_TRUE(memory.has_password());
  EXPECT_EQ(memory.Current(field, store_), long_password);

  const std::string unremembered = memory.Keep("typed", false, store_);
  EXPECT_EQ(unremembered, "");
  EXPECT_EQ(memory.Current(unremembered, store_), "typed");
}

}  // namespace
}  // namespace zlt::test
