// The protected proxy password: round trips, fresh nonces, plain values
// from old files, values that do not open, and the key file.
#include "shell/logic/secret_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

#include "base/cp1251.h"
#include "engine/tests/test_util.h"
#include "shell/logic/program_folders.h"

namespace zlt::test {
namespace {

// Returns the permission bits of path, or -1 when stat fails, so a missing file cannot be mistaken
// for any real mode.
int Mode(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

class SecretStoreTest : public ::testing::Test {
 protected:
  // Protected wraps Protect and records a failure when no value comes back, then returns "" so the
  // rest of the test still runs.
  std::string Protected(const std::string& plain) {
    const std::optional<std::string> p = store_.Protect(plain);
    EXPECT_TRUE(p.has_value());
    return p.value_or("");
  }

  TempDir tmp_;
  // Neither folder above the key file exists at first, so the first Protect has to create both of
  // them.
  const std::string key_file_ = tmp_.File("config/zeltravia-vure/secret.key");
  SecretStore store_{key_file_};
};

const std::vector<std::string>& Secrets() {
  // The secrets cover an empty value, one byte, CP1251 text, an embedded NUL (hence the explicit
  // length 10), a long value and one that already starts with the protected prefix.
  static const std::vector<std::string> secrets = {
      "", "p", "hunter2", Utf8ToCp1251("Пароль с пробелом и ё"), std::string("nul\0inside", 10),
      std::string(1000, 'x'), "zltsec1:looks protected"};
  return secrets;
}

TEST_F(SecretStoreTest, RoundTripWithoutTheSecretInTheText) {
  for (const std::string& secret : Secrets()) {
    const std::string stored = Protected(secret);
    EXPECT_TRUE(SecretStore::IsProtected(stored)) << stored;
    EXPECT_EQ(stored.rfind("zltsec1:", 0), 0u);
    // Empty and one-byte secrets are not searched for, because they could turn up in the base64
    // text by chance.
    if (secret.size() > 1) {
      EXPECT_EQ(stored.find(secret), std::string::npos) << stored;
    }
    EXPECT_EQ(store_.Unprotect(stored), secret);
    // A second store on the same key file must open the value too, which holds only if the key is
    // read back from the file.
    EXPECT_EQ(SecretStore(key_file_).Unprotect(stored), secret);  // another store, the same key file
  }
}

TEST_F(SecretStoreTest, EveryProtectDrawsAFreshNonce) {
  const std::string a = Protected("hunter2");
  const std::string b = Protected("hunter2");
  EXPECT_NE(a, b);
  // base64 of 24 bytes of nonce, 16 of MAC and 7 of text: 47 bytes -> 64 characters.
  EXPECT_EQ(a.size(), 8u + 64u);
  // Characters 8 to 39 encode the first 24 bytes after the prefix, the nonce, so two different
  // values there show that the nonce itself changed.
  EXPECT_NE(a.substr(8, 32), b.substr(8, 32));
}

TEST_F(SecretStoreTest, PlainValueFromAnOldFileComesBackAsItIs) {
  // Only the exact lower-case prefix with its colon at position 0 counts as protected; a missing
  // colon, a leading blank or upper case all leave a plain value.
  for (const std::string& value : {std::string(""), std::string("hunter2"), std::string("zltsec1"),
                                   std::string(" zltsec1:x"), std::string("ZLTSEC1:x")}) {
    EXPECT_FALSE(SecretStore::IsProtected(value)) << value;
    EXPECT_EQ(store_.Unprotect(value), value);
  }
  EXPECT_FALSE(FileExists(key_file_));  // reading never makes a key
}

TEST_F(SecretStoreTest, ValuesThatDoNotOpenComeBackEmpty) {
  const std::string good = Protected("hunter2");
  auto flipped = [&](size_t at) {
    std::string s = good;
    // Swapping between A and B always changes the character and keeps it valid base64, so each
    // damage case reaches the decryption step.
    s[at] = s[at] == 'A' ? 'B' : 'A';
    return s;
  };
  struct Case {
    const char* what;
    std::string stored;
  } cases[] = {
      {"a nonce character changed", flipped(10)},
      {"a MAC character changed", flipped(8 + 40)},
      {"a text character changed", flipped(good.size() - 6)},
      {"cut short", good.substr(0, good.size() - 4)},
      {"the prefix alone", "zltsec1:"},
      {"not base64", "zltsec1:!!!!"},
      {"characters after it", good + "AAAA"},
      {"blank inside", good.substr(0, 20) + " " + good.substr(20)},
      {"too short for a box", "zltsec1:" + good.substr(8, 40)},
  };
  // Every damaged form comes back as "", never as partial text.
  for (const Case& c : cases) EXPECT_EQ(store_.Unprotect(c.stored), "") << c.what;
  EXPECT_EQ(store_.Unprotect(good), "hunter2");  // the key was not touched
}

TEST_F(SecretStoreTest, AnotherKeyOrNoKeyOpensNothing) {
  const std::string stored = Protected("hunter2");
  // This folder has no key file; Unprotect there must fail and must not create one, and after its
  // own Protect the store holds a different random key.
  const std::string other_file = tmp_.File("other/secret.key");
  SecretStore other(other_file);
  EXPECT_EQ(other.Unprotect(stored), "");  // no key file there
  EXPECT_FALSE(FileExists(other_file));
  ASSERT_TRUE(other.Protect("x").has_value());  // now it has a key of its own
  EXPECT_EQ(other.Unprotect(stored), "");
  EXPECT_NE(ReadFileBytes(other_file), ReadFileBytes(key_file_));
}

TEST_F(SecretStoreTest, KeyFileIsMadeForThisUserOnly) {
  Protected("hunter2");
  // The key is 32 bytes, the file is 0600 and each folder made for it is 0700; the folder holds
  // only secret.key, so nothing else is left behind.
  EXPECT_EQ(FileSize(key_file_), 32u);
  EXPECT_EQ(Mode(key_file_), 0600);
  EXPECT_EQ(Mode(tmp_.File("config/zeltravia-vure")), 0700);
  EXPECT_EQ(Mode(tmp_.File("config")), 0700);
  EXPECT_EQ(FolderEntries(tmp_.File("config/zeltravia-vure")), std::vector<std::string>{"secret.key"});

  const std::string key = ReadFileBytes(key_file_);
  Protected("again");
  EXPECT_EQ(ReadFileBytes(key_file_), key);  // made once, then read
}

// In each round six threads build separate stores on one fresh key file at the same moment; every
// value opens afterwards only if all threads ended up with the same key, and 20 rounds give the
// race more chances to show.
TEST_F(SecretStoreTest, GuidesStartingTogetherAgreeOnOneKey) {
  for (int round = 0; round < 20; ++round) {
    const std::string key_file = tmp_.File("race" + std::to_string(round) + "/secret.key");
    std::vector<std::optional<std::string>> stored(6);
    std::vector<std::thread> guides;
    for (size_t i = 0; i < stored.size(); ++i)
      guides.emplace_back([&, i] { stored[i] = SecretStore(key_file).Protect("pw" + std::to_string(i)); });
    for (std::thread& t : guides) t.join();
    for (size_t i = 0; i < stored.size(); ++i) {
      ASSERT_TRUE(stored[i].has_value()) << round << "/" << i;
      EXPECT_EQ(SecretStore(key_file).Unprotect(*stored[i]), "pw" + std::to_string(i)) << round;
    }
  }
}

TEST_F(SecretStoreTest, AKeyFileThereIsTaken) {
  ASSERT_TRUE(MakeFolders(tmp_.File("config/zeltravia-vure")));
  // A 32-byte key written beforehand is used as it is and is not replaced.
  const std::string key(32, '\x5a');
  WriteFileBytes(key_file_, key);
  const std::string stored = Protected("hunter2");
  EXPECT_EQ(ReadFileBytes(key_file_), key);
  EXPECT_EQ(store_.Unprotect(stored), "hunter2");
}

TEST_F(SecretStoreTest, NoKeyNoProtection) {
  struct Case {
    const char* what;
    std::string key_file;
    std::string content;  // written first unless empty
  } cases[] = {
      {"under a regular file", tmp_.File("plain/secret.key"), ""},
      {"a key file too short", tmp_.File("short.key"), std::string(31, 'k')},
      {"a key file too long", tmp_.File("long.key"), std::string(33, 'k')},
      {"a folder", tmp_.File("folder.key"), ""},
  };
  // The case paths are prepared here: "plain" becomes a regular file so no folder can be made
  // under it, and folder.key becomes a folder; keys of 31 or 33 bytes are refused rather than cut
  // or padded, and any existing content is left as it was.
  WriteFileBytes(tmp_.File("plain"), "x");
  ASSERT_TRUE(MakeFolders(tmp_.File("folder.key")));
  for (const Case& c : cases) {
    if (!c.content.empty()) WriteFileBytes(c.key_file, c.content);
    SecretStore store(c.key_file);
    EXPECT_EQ(store.Protect("hunter2"), std::nullopt) << c.what;
    if (!c.content.empty()) {
      EXPECT_EQ(ReadFileBytes(c.key_file), c.content) << c.what;  // kept
    }
  }
}

TEST(SecretStoreKeyFileTest, DefaultKeyFileIsInTheUsersConfigFolder) {
  TempDir tmp;
  // HOME points at the temporary folder for both checks; a set XDG_CONFIG_HOME wins, and once it
  // is unset the path falls back to HOME/.config.
  ScopedEnv home("HOME", tmp.path().c_str());
  {
    ScopedEnv config("XDG_CONFIG_HOME", tmp.File("conf").c_str());
    EXPECT_EQ(SecretStore::DefaultKeyFile(), tmp.File("conf/zeltravia-vure/secret.key"));
  }
  ScopedEnv config("XDG_CONFIG_HOME", nullptr);
  EXPECT_EQ(SecretStore::DefaultKeyFile(), tmp.File(".config/zeltravia-vure/secret.key"));
}

}  // namespace
}  // namespace zlt::test
