/*
 * Reads, verifies and writes the schedule server's account file. Load parses LOGIN TAB HASH lines
 * into a map keyed by the login converted to Windows-1251, the form a request carries. Verify
 * checks a hex digest against the stored libsodium hash string and caches each success, using one
 * mutex for the cache and another that lets only one slow hash run at a time. HashPassword and
 * AddUser make a line and store it by rewriting the whole file through a temporary file and a
 * rename. Load and HashPassword both initialise libsodium before any hashing.
 */
#include "tools/zlt_serve/accounts.h"

#include <sodium.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "base/cp1251.h"
#include "updates/client/server_protocol.h"

namespace zlt::serve {
namespace {

void InitSodium() {
  // sodium_init returns 1 when libsodium is already initialised, so repeated calls are harmless;
  // only a negative result is a failure.
  if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
}

bool IsLoginText(const std::string& login) {
  // A tab, CR or LF would split the LOGIN TAB HASH line or start a new one.
  return !login.empty() && login.find_first_of("\t\r\n") == std::string::npos;
}

std::vector<std::string> ReadLines(const std::string& path, bool must_exist) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (must_exist) throw std::runtime_error(path + ": cannot read the accounts");
    return {};
  }
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    // Strips a trailing CR, so files with CRLF line endings parse like LF files.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The hash was made from the upper-case digest and verification compares exact bytes, so "ab12…"
// must become "AB12…" first.
std::string UpperHex(std::string hex) {
  for (char& c : hex)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  return hex;
}

}  // namespace

std::unique_ptr<Accounts> Accounts::Load(const std::string& path) {
  InitSodium();
  auto accounts = std::make_unique<Accounts>();
  int number = 0;
  for (const std::string& line : ReadLines(path, true)) {
    // Every line is counted, including skipped ones, so error messages give the real line of the
    // file.
    ++number;
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    // A tab at 0 means an empty login and a tab at the end means an empty hash. When a login
    // appears twice, the later line overwrites the earlier.
    if (tab == std::string::npos || tab == 0 || tab + 1 == line.size())
      throw std::runtime_error(path + ":" + std::to_string(number) + ": not LOGIN TAB HASH");
    accounts->hashes_[Utf8ToCp1251(line.substr(0, tab))] = line.substr(tab + 1);
  }
  return accounts;
}

bool Accounts::Verify(const std::string& login, const std::string& digest) {
  const auto it = hashes_.find(login);
  if (it == hashes_.end()) return false;
  // The key holds the upper-cased digest, so digests that differ only in letter case share one
  // cache entry.
  const auto key = std::make_pair(login, UpperHex(digest));
  {
    std::lock_guard<std::mutex> lock(cache_mutex_);
    if (verified_.count(key)) return true;
  }
  // Only one slow hash runs at a time. Checking the cache again after taking this lock lets a
  // waiting request skip hashing when the request ahead of it verified the same pair. Failures are
  // not cached, so each wrong attempt costs a full hash.
  std::lock_guard<std::mutex> hashing(hash_mutex_);
  {
    std::lock_guard<std::mutex> lock(cache_mutex_);
    if (verified_.count(key)) return true;  // another request verified it meanwhile
  }
  const std::string& hash = it->second;
  if (crypto_pwhash_str_verify(hash.c_str(), key.second.c_str(), key.second.size()) != 0) return false;
  std::lock_guard<std::mutex> lock(cache_mutex_);
  verified_.insert(key);
  return true;
}

std::string HashPassword(const std::string& password_utf8) {
  InitSodium();
  // Hashes the digest of the Windows-1251 bytes, which is what the client sends, not the password
  // itself.
  const std::string digest = PasswordDigest(Utf8ToCp1251(password_utf8));
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(hash, digest.c_str(), digest.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    throw std::runtime_error("libsodium could not hash the password (out of memory?)");
  return hash;
}

void AddUser(const std::string& path, const std::string& login_utf8, const std::string& password_utf8) {
  if (!IsLoginText(login_utf8)) throw std::runtime_error("a login must not be empty nor hold a tab or a line break");
  const std::string entry = login_utf8 + "\t" + HashPassword(password_utf8);
  std::string text;
  bool replaced = false;
  for (const std::string& line : ReadLines(path, false)) {
    // Lines are matched on the UTF-8 login plus a tab. All lines for that login collapse into one
    // new entry at the position of the first.
    if (line.starts_with(login_utf8 + "\t")) {
      if (!replaced) text += entry + "\n";
      replaced = true;
    } else {
      text += line + "\n";
    }
  }
  if (!replaced) text += entry + "\n";
  const std::string temp = path + ".new";
  {
    // With umask 077 a newly created temporary file gets mode 0600. The old mask is restored at
    // once so later file creation is unaffected.
    const mode_t old_mask = ::umask(077);
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    ::umask(old_mask);
    out << text;
    out.close();
    // Checking after close also catches errors that only surface when the buffer is flushed.
    if (!out) throw std::runtime_error(temp + ": cannot write");
  }
  // On POSIX, rename replaces the target in one step, so readers see either the old file or the
  // new one, never a partial file.
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    throw std::runtime_error(path + ": cannot replace");
  }
}

}  // namespace zlt::serve
