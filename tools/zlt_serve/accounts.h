#pragma once
// The schedule server's accounts: a file of logins with a salted slow hash
// of each account's password digest.
//
// The client sends the MD5 of the password (updates/client/
// server_protocol.h), and that digest is all anyone needs to log in, so it
// is as secret as the password: the file never holds it as it stands. Each
// line is
//     LOGIN TAB HASH
// LOGIN in UTF-8 (no tab, CR or LF), HASH libsodium's crypto_pwhash_str of
// the 32 upper-case hex digits (Argon2id, interactive limits: salt and
// parameters inside the text). Empty lines and lines starting with "#" are
// skipped.
//
// Verifying costs a slow hash, so a (login, digest) pair once verified is
// remembered in memory for the server's lifetime; only one slow hash runs at
// a time, so that many first requests at once do not each take the hash's
// memory.
//
// Thread-safety: Verify may be called from any thread.

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>

namespace zlt::serve {

class Accounts {
 public:
  // Reads the file. Throws std::runtime_error when it cannot be read or a
  // line is not LOGIN TAB HASH.
  static std::unique_ptr<Accounts> Load(const std::string& path);

  // Whether `login` (Windows-1251, as the request carries it) has the
  // password whose digest is `digest` (hex; letter case ignored).
  bool Verify(const std::string& login, const std::string& digest);

  size_t size() const { return hashes_.size(); }

 private:
  std::map<std::string, std::string> hashes_;  // CP1251 login -> hash text; constant after Load
  std::mutex cache_mutex_;
  std::set<std::pair<std::string, std::string>> verified_;  // guarded by cache_mutex_
  std::mutex hash_mutex_;  // one slow hash at a time
};

// The HASH of a password (UTF-8, as typed; the client hashes its
// Windows-1251 bytes). Throws std::runtime_error when libsodium fails.
std::string HashPassword(const std::string& password_utf8);

// Writes LOGIN's line into the accounts file (created with mode 0600 when
// missing): replaces the login's line, else appends one. Written whole to
// a temporary file beside it and renamed over it. Throws
// std::runtime_error (a login with a tab, CR or LF, or that is empty; a
// file that cannot be written).
void AddUser(const std::string& path, const std::string& login_utf8, const std::string& password_utf8);

}  // namespace zlt::serve
